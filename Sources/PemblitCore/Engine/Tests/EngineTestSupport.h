/*
 * EngineFixture::make() joins a real engine to fake Codex, Claude and voice clients, a logging
 * file layer and hooks for lookups and titles. The fakes note each call they record and by default
 * answer with promises already resolved on the shared loop, so engine work goes on when a test
 * runs that loop with settle(), advanceBy() or outcome(). Tests read the results from the recorded
 * lists, the collected events and the probe. Call make() before any helper that uses the engine.
 */
#pragma once

// Shared pieces of the engine tests: fakes of the agent and voice seams that record what
// the engine asks of them, a recorder for file operations, a temporary data folder and a
// fixture that builds an engine on a manual loop.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/EngineRules.h"
#include "PemblitCore/Engine/Tests/EngineProbe.h"
#include "PemblitCore/Engine/Tests/IdleVoice.h"
#include "PemblitCore/JS/JSON.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace pemblit::testing {

// The text of a string value, for comparisons with literals.
inline std::string text(const JSValue& value)
{
    // Expects a value that holds a string, since jsString() is read without a check.
    return value.jsString().utf8();
}

// Records what the engine asks of Codex and answers at once, unless a test has set startResult or
// heldLogin. Thread and turn ids are numbered by call, so tests can predict them.
class FakeCodex : public CodexClient {
public:
    explicit FakeCodex(JSLoop& loop) : loop(loop) {}

    JSValue turn() const override { return currentTurn; }
    void setTurn(JSValue value) override { currentTurn = std::move(value); }
    JSPromise<void> start() override
    {
        ++starts;
        // A test can put a pending or rejected promise here to delay or fail the start; the call
        // is counted either way.
        if (startResult) return *startResult;
        return JSPromise<void>::resolved(loop);
    }
    JSPromise<AgentStatus> loginStatus() override
    {
        ++loginChecks;
        // While set, this promise replaces the ready-made status, so a test can leave a login
        // check open and settle it later.
        if (heldLogin) return *heldLogin;
        return JSPromise<AgentStatus>::resolved(login, loop);
    }
    JSPromise<JSValue> request(const JSString& method, const JSObject&, double) override
    {
        requests.push_back(method);
        // The same reply is given whatever the method, by default an object with an empty data
        // list. The method name is recorded, the parameters are not.
        return JSPromise<JSValue>::resolved(modelList, loop);
    }
    JSPromise<JSValue> open(const JSString& folder, const JSValue&) override
    {
        opened.push_back(folder);
        // The folder is stored before the count is read, so the first call gives "thread-1" and
        // the second "thread-2".
        return JSPromise<JSValue>::resolved(JSValue("thread-" + std::to_string(opened.size())), loop);
    }
    void release(const JSValue& thread) override { released.push_back(thread); }
    JSPromise<JSValue> run(const JSValue& thread, const std::vector<InputItem>& input, const JSString&,
                           const JSObject&) override
    {
        runs.push_back(thread);
        inputs.push_back(input);
        // Counted over all threads, so a second run gives "turn-2" even on a different thread.
        return JSPromise<JSValue>::resolved(JSValue("turn-" + std::to_string(runs.size())), loop);
    }
    void close() override { closed = true; }
    // Holds one listener at a time, and a later registration replaces it. Tests call the stored
    // function to play an event from the agent.
    void onEvent(std::function<void(const CoderEvent&)> listener) override { eventListener = std::move(listener); }
    void onAttention(std::function<void(const JSString&)> listener) override
    {
        attentionListener = std::move(listener);
    }
    void onDisconnected(std::function<void(const JSString&)> listener) override
    {
        disconnectedListener = std::move(listener);
    }

    // Held by reference, so the loop must outlive the fake.
    JSLoop& loop;
    // Stays null until setTurn() is called; run() does not change it.
    JSValue currentTurn = JSValue::null();
    int starts = 0;
    std::optional<JSPromise<void>> startResult;
    AgentStatus login = AgentStatus::ready();
    int loginChecks = 0;
    std::optional<JSPromise<AgentStatus>> heldLogin;
    JSValue modelList = JSObject{{"data", JSArray()}};
    std::vector<JSString> requests;
    std::vector<JSString> opened;
    std::vector<JSValue> released;
    std::vector<JSValue> runs;
    std::vector<std::vector<InputItem>> inputs;
    bool closed = false;
    std::function<void(const CoderEvent&)> eventListener;
    std::function<void(const JSString&)> attentionListener;
    std::function<void(const JSString&)> disconnectedListener;
};

// The Claude counterpart of FakeCodex. Its open() returns the id directly, not through a promise.
class FakeClaude : public ClaudeClient {
public:
    explicit FakeClaude(JSLoop& loop) : loop(loop) {}

    JSPromise<AgentStatus> status() override
    {
        ++statusChecks;
        return JSPromise<AgentStatus>::resolved(readiness, loop);
    }
    JSString open(const JSString& folder, const JSObject& options) override
    {
        opened.push_back(folder);
        openOptions.push_back(options);
        // Numbered like the Codex threads, starting with "session-1".
        return JSString("session-" + std::to_string(opened.size()));
    }
    JSPromise<JSValue> run(const JSString& id, const std::vector<InputItem>& input,
                           const std::optional<JSString>&, const std::optional<JSObject>&) override
    {
        runs.push_back(id);
        inputs.push_back(input);
        // The turn id is the same for every run, so tests tell runs apart by the recorded session
        // ids and inputs.
        return JSPromise<JSValue>::resolved(JSValue("claude-turn"), loop);
    }
    void release(const JSString& id) override { released.push_back(id); }
    void close() override { closed = true; }
    void onEvent(std::function<void(const CoderEvent&)> listener) override { eventListener = std::move(listener); }

    JSLoop& loop;
    // Starts as not found while FakeCodex starts as ready, so by default a test has one usable
    // agent.
    AgentStatus readiness = AgentStatus::notFound();
    int statusChecks = 0;
    std::vector<JSString> opened;
    std::vector<JSObject> openOptions;
    std::vector<JSString> runs;
    std::vector<std::vector<InputItem>> inputs;
    std::vector<JSString> released;
    bool closed = false;
    std::function<void(const CoderEvent&)> eventListener;
};

// Adds recording to IdleVoice. Unlike the agent fakes it keeps every listener registered, in
// order, so a test can call them all.
class FakeVoice : public IdleVoice {
public:
    using IdleVoice::IdleVoice;

    JSPromise<void> prepare(const JSString& key, const JSString& model) override
    {
        prepared.push_back({key, model});
        // The key and model are noted first, then the base class supplies the promise.
        return IdleVoice::prepare(key, model);
    }
    // Counts the call without passing it on to IdleVoice.
    void stop() override { ++stops; }
    void onPartial(std::function<void(const JSValue&)> listener) override { partial.push_back(std::move(listener)); }
    void onTranscript(std::function<void(const JSObject&)> listener) override
    {
        transcript.push_back(std::move(listener));
    }
    void onError(std::function<void(const JSError&)> listener) override { error.push_back(std::move(listener)); }
    void onClosed(std::function<void()> listener) override { closed.push_back(std::move(listener)); }

    std::vector<std::pair<JSString, JSString>> prepared;
    int stops = 0;
    std::vector<std::function<void(const JSValue&)>> partial;
    std::vector<std::function<void(const JSObject&)>> transcript;
    std::vector<std::function<void(const JSError&)>> error;
    std::vector<std::function<void()>> closed;
};

// Keeps every "fs" line with the loop time it was written at.
class FileLog : public HelperRecorder {
public:
    explicit FileLog(JSLoop& loop) : loop(loop) {}
    void record(const JSString& kind, const JSObject& payload) override
    {
        // Other kinds of record are ignored, so indexes into lines count file operations alone.
        if (kind == JSString("fs")) lines.push_back({loop.now(), payload});
    }
    // Times of the session writes.
    std::vector<double> sessionWrites() const
    {
        std::vector<double> times;
        // Matches the temporary name session.json.next, the file a save writes first, so these are
        // the times at which session data was written.
        for (const auto& [at, line] : lines)
            if (line["op"].jsString() == JSString("writeFile") && line["path"].jsString().endsWith("session.json.next"))
                times.push_back(at);
        return times;
    }
    JSLoop& loop;
    std::vector<std::pair<double, JSObject>> lines;
};

using TempDir = testsupport::TemporaryFolder;

inline void writeText(const std::string& path, const std::string& text)
{
    // Creates missing parent folders first, so a test can write to captures/ without setting it
    // up.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testsupport::FileContents::write(path, text);
}

inline std::string readText(const std::string& path) { return testsupport::FileContents::read(path); }

// True for directories as well as files.
inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The engine's required parts as the tests use them: a summarizer that titles nothing, a
// lookup that finds nothing, the given file layer and the drivers' own tables.
inline Engine::Options testOptions(JSLoop& loop, std::shared_ptr<HelperFiles> files)
{
    Engine::Options options;
    // Both default hooks capture the loop by reference, so it has to outlive any engine built from
    // these options.
    options.summarize = [&loop](const JSString&, const JSValue&, const JSValue&, const std::vector<Context>&) {
        return JSPromise<JSString>::resolved(JSString(), loop);
    };
    options.lookup = [&loop](const JSString&, const std::vector<Context>&) {
        return JSPromise<Engine::Excerpts>::resolved(Engine::Excerpts(), loop);
    };
    // Passing a null pointer gives a plain file layer without a recorder.
    options.files = files ? std::move(files) : std::make_shared<HelperFiles>(loop);
    options.agents = AgentDefaults::drivers();
    return options;
}

// An engine on a manual loop over fakes, with its data folder in a temporary directory.
class EngineFixture : public ::testing::Test {
protected:
    // The loop is declared ahead of the fakes and the log, so it exists when they take their
    // reference to it.
    EngineFixture()
        : loop(1000), codex(std::make_shared<FakeCodex>(loop)), claude(std::make_shared<FakeClaude>(loop)),
          voice(std::make_shared<FakeVoice>(loop)), log(std::make_shared<FileLog>(loop))
    {}

    // The data folder is `data` unless another one is given.
    Engine& make(const std::string& directory = "")
    {
        // File operations go through the log, which is how tests can count unlinks and session
        // writes.
        Engine::Options options = testOptions(loop, std::make_shared<HelperFiles>(loop, log));
        // The hook reads heldLookup and excerpts at the time of the call, so a test may change
        // them after make().
        options.lookup = [this](const JSString& root, const std::vector<Context>&) {
            lookups.push_back(root);
            if (heldLookup) return *heldLookup;
            return JSPromise<Engine::Excerpts>::resolved(excerpts, loop);
        };
        options.summarize = [this](const JSString& key, const JSValue& model, const JSValue& source,
                                   const std::vector<Context>& contexts) {
            // An empty titles function means no test client was set, and the reply is then an
            // empty title.
            if (titles) return titles(key, model, source, contexts);
            return JSPromise<JSString>::resolved(JSString(), loop);
        };
        // A second call builds the new engine before the old one is destroyed, and events already
        // collected are kept.
        engine = std::make_unique<Engine>(JSString(directory.empty() ? data.path() : directory), loop, codex,
                                          claude, voice, options);
        // The listener is attached after construction, so anything emitted inside the constructor
        // is not in events.
        engine->on([this](const EngineEvent& event) { events.push_back(event); });
        return *engine;
    }

    ~EngineFixture() override
    {
        // Pending work runs while the engine still exists, then whatever its destruction leaves on
        // the loop runs while the fakes and the data folder are still there.
        settle();
        engine.reset();
        settle();
    }

    void settle() { loop.runUntilIdle(); }
    // The loop takes an absolute time, so the step is added to now: from 1000, advanceBy(500) asks
    // for 1500.
    void advanceBy(double ms) { loop.advance(loop.now() + ms); }

    // Runs the promise to its end on the loop; the error's text, or "" on success.
    template <class T> std::string outcome(const JSPromise<T>& promise)
    {
        settle();
        auto result = promise.settled();
        // A promise still open after the loop has run gives "pending", so a comparison with ""
        // also catches work that never ends.
        if (!result) return "pending";
        return result->ok() ? "" : Engine::message(result->error()).utf8();
    }

    std::vector<JSObject> states() const
    {
        std::vector<JSObject> list;
        for (const EngineEvent& event : events)
            if (event.kind == EngineEvent::Kind::state) list.push_back(event.object);
        // Keeps the order of publication, so the first entry is the oldest state since events was
        // last cleared.
        return list;
    }

    // A finished or waiting task of a project, added straight to the list.
    Engine::Ref addTask(const JSString& id, const JSValue& projectId, const char* status, JSObject extra = {})
    {
        // The title is simply the id; extra supplies further fields, such as contexts with an
        // image path.
        JSObject object{{"id", id}, {"projectId", projectId}, {"status", status}, {"title", id}};
        object = object.merging(extra);
        Engine::Ref task = JSRef::make(object);
        // Skips the engine's own path for new tasks, so the duplicate check and title request do
        // not run.
        probe(*engine).tasks.push_back(task);
        return task;
    }

    Engine::Ref addFolderProject(const std::string& name)
    {
        const std::string folder = data / name;
        // The folder is made on disk before the engine is asked to add it as a project.
        std::filesystem::create_directories(folder);
        auto promise = engine->addProject(JSValue(folder));
        settle();
        // The result is read directly, so adding the project must succeed within the one run of
        // the loop above.
        return promise.settled()->value();
    }

    // Declared first and so destroyed last: the folder outlasts the engine and everything that may
    // still write to it.
    TempDir data;
    JSLoop loop;
    std::shared_ptr<FakeCodex> codex;
    std::shared_ptr<FakeClaude> claude;
    std::shared_ptr<FakeVoice> voice;
    std::shared_ptr<FileLog> log;
    std::unique_ptr<Engine> engine;
    // Grows over the whole test; clear it to look at the events of one step alone.
    std::vector<EngineEvent> events;
    std::vector<JSString> lookups;
    // What every source lookup finds, unless a lookup is held (pending or failed).
    Engine::Excerpts excerpts;
    std::optional<JSPromise<Engine::Excerpts>> heldLookup;
    // The card-title client; none titles nothing.
    Engine::Summarizer titles;
};

} // namespace pemblit::testing
