/*
 * Lets a locator test build its input and inspect what git was asked. TempProject supplies files,
 * texts with mark or screen builds the contexts, and RecordingObserver keeps the arguments and
 * outcome of each run, from which searchedTexts picks the searched strings. LocaleScope changes
 * the environment of the whole process, so it belongs in a local variable with a short life. The
 * free functions are inline because several test sources include them.
 */
#pragma once

// Shared helpers of the locator tests: a temporary project folder, contexts, and a recording
// git observer.

#include "PemblitCore/Engine/Shell/GitObserver.h"
#include "PemblitCore/Locator/GitSearch.h"
#include "PemblitCore/Models/Context.h"
#include "Support/PlainText.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace pemblit::testing {

// A fresh folder under the temporary directory, removed at the end of the test.
class TempProject {
public:
    TempProject() : m_folder("pemblit-locator"), m_root(m_folder.path()) {}
    TempProject(const TempProject&) = delete;
    TempProject& operator=(const TempProject&) = delete;

    const std::filesystem::path& path() const { return m_root; }
    JSString root() const { return JSString(m_root.string()); }

    void write(const std::string& relative, const std::string& content) const
    {
        m_folder.write(relative, content);
    }
    // Creates the parent folders first. The target is stored as given and need not exist or lie in
    // the project; a relative one is resolved from the folder of the link.
    void link(const std::string& relative, const std::filesystem::path& target) const
    {
        const std::filesystem::path file = m_root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(target, file);
    }
    // git init with a local identity, and one commit of everything written so far.
    void commitAll() const
    {
        // The identity is set in the repository because a commit needs one and the machine may
        // have none. The steps are chained, so any failing step makes run report a failure.
        run("git init -q && git config user.name Tester && git config user.email tester@example.com && "
            "git add -A && git commit -q -m init");
    }
    void run(const std::string& command) const
    {
        // Quotes keep a root with spaces in one piece.
        const std::string line = "cd '" + m_root.string() + "' && " + command + " >/dev/null 2>&1";
        // A failed ASSERT leaves this helper only. The test is marked as failed but carries on
        // after the call.
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }

private:
    // Must stay ahead of m_root, which is initialised from it; members are set up in the order of
    // their declaration.
    testsupport::TemporaryFolder m_folder;
    std::filesystem::path m_root;
};

// Sets the locale variables for one scope and puts the old values back.
class LocaleScope {
public:
    // Clears all three variables before setting LANG, because LC_ALL and LC_CTYPE take precedence
    // and would hide it. A null lang leaves all three unset.
    explicit LocaleScope(const char* lang)
    {
        for (size_t i = 0; i < 3; ++i) {
            const char* value = ::getenv(m_names[i]);
            // Copies the value before the variable is removed, as the pointer from getenv may not
            // survive the change. An empty optional means the variable was not set, which differs
            // from being set to an empty string.
            m_saved[i] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(m_names[i]);
        }
        if (lang) ::setenv("LANG", lang, 1);
    }
    ~LocaleScope()
    {
        // Goes through all three again, so a variable that was unset before is removed and not
        // left with the value of this scope.
        for (size_t i = 0; i < 3; ++i) {
            if (m_saved[i])
                ::setenv(m_names[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(m_names[i]);
        }
    }
    // A copy would restore the old values a second time, possibly in the middle of another scope.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    const char* m_names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<std::string> m_saved[3];
};

inline bool hasGit()
{
    return std::filesystem::exists("/usr/bin/git");
}

inline JSValue texts(std::initializer_list<const char*> items)
{
    std::vector<JSValue> values;
    for (const char* item : items)
        values.emplace_back(JSString(item));
    return JSValue(std::move(values));
}

// The number is a JSValue so that a test can pass it as a string too, and nearby so that it can be
// something other than an array. lineText is set even when lines is left out.
inline Context mark(JSValue number, JSValue nearby, JSValue lines = JSValue())
{
    Context context;
    context.set("kind", JSString("mark"));
    context.set("number", std::move(number));
    context.set("nearbyText", std::move(nearby));
    context.set("lineText", std::move(lines));
    return context;
}

inline Context screen(JSValue nearby)
{
    Context context;
    context.set("kind", JSString("screen"));
    context.set("nearbyText", std::move(nearby));
    return context;
}

// Records every git run: arguments at spawn, then what happened to it.
class RecordingObserver : public GitObserver {
public:
    // What is known at spawn needs no lock, since it is filled in before the run is shared. The
    // outcome fields are written under the lock because the callbacks may come from another
    // thread.
    struct Run : GitRun {
        std::vector<JSString> args;
        double timeout = 0;
        std::mutex lock;
        bool wasKilled = false;
        bool wasFailed = false;
        bool wasClosed = false;
        std::optional<int32_t> code;
        std::optional<JSString> signal;
        void killed() override
        {
            std::lock_guard<std::mutex> hold(lock);
            wasKilled = true;
        }
        void failed() override
        {
            std::lock_guard<std::mutex> hold(lock);
            wasFailed = true;
        }
        // Ignores the output and keeps how the process ended. Exit code and signal are both
        // optional, so a test can tell an exit from a kill.
        void closed(const std::vector<uint8_t>&, std::optional<int32_t> exitCode,
                    std::optional<JSString> exitSignal) override
        {
            std::lock_guard<std::mutex> hold(lock);
            wasClosed = true;
            code = exitCode;
            signal = exitSignal;
        }
    };

    std::shared_ptr<GitRun> spawned(const JSString&, const std::vector<JSString>& args, const JSString&,
                                    double timeout) override
    {
        auto run = std::make_shared<Run>();
        run->args = args;
        run->timeout = timeout;
        std::lock_guard<std::mutex> hold(m_lock);
        // The list and the caller share one object, so what happens to the run later shows up in
        // the recorded entry.
        m_runs.push_back(run);
        return run;
    }
    // Returns a copy of the list, so walking it needs no lock while further runs are added. The
    // entries themselves are shared and keep changing.
    std::vector<std::shared_ptr<Run>> runs()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_runs;
    }

private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<Run>> m_runs;
};

// The "-e" texts of a git grep argument list.
inline std::vector<std::string> searchedTexts(const std::vector<JSString>& args)
{
    std::vector<std::string> out;
    // Written as i + 1 < size so that an empty list does not wrap around and a final "-e" with
    // nothing after it is not followed.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == JSString("-e")) out.push_back(args[i + 1].utf8());
    return out;
}

using testsupport::utf8;

} // namespace pemblit::testing
