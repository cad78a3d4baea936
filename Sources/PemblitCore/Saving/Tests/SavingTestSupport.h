#pragma once

// Shared pieces of the saving tests: a scratch folder, a transcript sink, fixed time and ids,
// a file-size limit that makes writes fail part-way, and the load against a scratch data folder.

#include "PemblitCore/Engine/Shell/HelperFiles.h"
#include "PemblitCore/Engine/Shell/HelperRecorder.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/Saving/SessionStore.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace pemblit::saving {

using ScratchFolder = testsupport::TemporaryFolder;

inline std::string fixture(const std::string& name)
{
    return testsupport::FileContents::read(std::string(PEMBLIT_SOURCE_DIR) +
                                           "/Sources/PemblitCore/Saving/Tests/fixtures/" + name);
}

class Sink : public HelperRecorder {
public:
    void record(const JSString& kind, const JSObject& payload) override
    {
        lines.push_back(JSObject{{"kind", kind}}.merging(payload));
    }
    std::vector<JSObject> lines;
};

// Fixed clock and numbered ids while alive; the runtime's own sources come back afterwards.
class FixedRuntime {
public:
    explicit FixedRuntime(double start = 1700000000000)
        : m_now(JSRuntime::now), m_uuid(JSRuntime::uuid), time(start)
    {
        JSRuntime::now = [this] { return times.empty() ? time : next(); };
        JSRuntime::uuid = [this] { return JSString("uuid-" + std::to_string(++ids)); };
    }
    ~FixedRuntime()
    {
        JSRuntime::now = m_now;
        JSRuntime::uuid = m_uuid;
    }
    FixedRuntime(const FixedRuntime&) = delete;
    FixedRuntime& operator=(const FixedRuntime&) = delete;

    // Times handed out one per read, then `time` for ever after.
    std::vector<double> times;

private:
    double next()
    {
        time = times.front();
        times.erase(times.begin());
        return time;
    }
    std::function<double()> m_now;
    std::function<JSString()> m_uuid;

public:
    double time;
    int ids = 0;
};

// Writes past `bytes` fail with EFBIG while alive (the signal that would come with it is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int);
};

// The load of a scratch data folder's session.json, with the transcript's "fs" notes collected, on a
// clock that starts at `start`.
class SessionFolderTest : public ::testing::Test {
protected:
    explicit SessionFolderTest(double start)
        : runtime(start), sink(std::make_shared<Sink>()), files(loop, sink), store(JSString(folder.path()))
    {
    }

    // `config` is the engine's config as it starts the load.
    SessionState load(const std::string& content, JSObject config = {})
    {
        folder.write("session.json", content);
        return loadAgain(std::move(config));
    }
    SessionState loadAgain(JSObject config = {})
    {
        SessionState state;
        state.config = Config(std::move(config));
        store.migrate(state, &files);
        return state;
    }
    // The files beside session.json: its backups.
    std::vector<std::string> copies() const
    {
        std::vector<std::string> found;
        for (const std::string& name : folder.names())
            if (name != "session.json") found.push_back(name);
        return found;
    }

    FixedRuntime runtime;
    ScratchFolder folder;
    JSLoop loop{0};
    std::shared_ptr<Sink> sink;
    HelperFiles files;
    SessionStore store;
};

} // namespace pemblit::saving
