#pragma once

// Shared pieces of the shell tests: a manual loop that can wait for
// work handed back from side threads, and transcript reading.

#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSPromise.h"
#include "Support/FileContents.h"
#include "Support/JSONLog.h"
#include "Support/NodeOracle.h"
#include "Support/TemporaryFolder.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace pemblit::testing {

using TempFolder = testsupport::TemporaryFolder;

// A manual loop whose driver can wait for results that side threads post back.
class DrivenLoop {
public:
    explicit DrivenLoop(double start = 1000) : loop(start) {
        loop.onPost = [this] {
            std::lock_guard<std::mutex> guard(m_lock);
            m_posted = true;
            m_wake.notify_all();
        };
    }

    // Runs tasks until nothing is queued and no side work is outstanding.
    void settle() {
        for (;;) {
            loop.runUntilIdle();
            if (loop.isIdle()) return;
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait_for(guard, std::chrono::seconds(10), [this] { return m_posted; });
            m_posted = false;
        }
    }

    JSLoop loop;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_posted = false;
};

inline std::vector<JSValue> readLines(const std::string& path) {
    return testsupport::JSONLog::read(path);
}

inline std::string readText(const std::string& path) {
    return testsupport::FileContents::read(path);
}

inline std::string compact(const JSValue& value) {
    return JSON::stringify(value)->utf8();
}

// The error a settled promise failed with.
template <class T> std::exception_ptr failureOf(const JSPromise<T>& promise) {
    auto settled = promise.settled();
    return settled && !settled->ok() ? settled->error() : nullptr;
}

} // namespace pemblit::testing
