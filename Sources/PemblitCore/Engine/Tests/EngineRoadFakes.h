/*
 * Provides an engine whose Codex, Claude and voice fakes record what they are given. The
 * RoadFixture constructor creates them, joins them to one shared call list and hands them to the
 * base fixture, and SetUp() then calls make(). A test steers Codex by filling heldOpen, heldRun or
 * runFailure before the engine acts, and reads the recorded inputs, folders and options
 * afterwards. Helpers build contexts for tasks and turn collected events into short strings that
 * can be compared as a list.
 */
#pragma once

// Agent fakes for the review, turn and closing tests: they keep everything a turn hands over
// and let a test hold the opening of a conversation or fail the start of a run.

#include "EngineTestSupport.h"

#include <optional>

namespace pemblit::testing {

// Behaves like FakeCodex until one of the optional fields is set. A set field stays in force for
// later calls until the test clears it.
class TurnCodex : public FakeCodex {
public:
    using FakeCodex::FakeCodex;

    JSPromise<JSValue> open(const JSString& folder, const JSValue& model) override
    {
        if (!heldOpen) return FakeCodex::open(folder, model);
        // The base records the folder in its own open(), which is bypassed here, so it has to be
        // noted by hand.
        opened.push_back(folder);
        return *heldOpen;
    }
    JSPromise<JSValue> run(const JSValue& thread, const std::vector<InputItem>& input, const JSString& folder,
                           const JSObject& options) override
    {
        // Recorded before the branches, so that failed and held runs are included.
        folders.push_back(folder);
        runOptions.push_back(options);
        // A failure wins over a held run when both are set. The base is skipped in both cases, so
        // runs and inputs are filled here. In the ordinary case the base does that, and adding
        // them here as well would count a run twice.
        if (runFailure) {
            runs.push_back(thread);
            inputs.push_back(input);
            // The failure arrives as a rejected promise and not as an exception thrown by the
            // call.
            return JSPromise<JSValue>::rejected(JSError(*runFailure), loop);
        }
        if (heldRun) {
            runs.push_back(thread);
            inputs.push_back(input);
            return *heldRun;
        }
        return FakeCodex::run(thread, input, folder, options);
    }

    void close() override
    {
        FakeCodex::close();
        if (calls) calls->push_back("codex");
    }

    // Points into the fixture's list without owning it. The fixture sets it to null on its way
    // out, because its own members are destroyed before those of its base, and a later close()
    // would write to a list that is gone.
    std::vector<std::string>* calls = nullptr;
    std::optional<JSPromise<JSValue>> heldOpen;
    std::optional<JSPromise<JSValue>> heldRun;
    std::optional<JSString> runFailure;
    std::vector<JSString> folders;
    std::vector<JSObject> runOptions;
};

class TurnClaude : public FakeClaude {
public:
    using FakeClaude::FakeClaude;

    JSPromise<JSValue> run(const JSString& id, const std::vector<InputItem>& input,
                           const std::optional<JSString>& folder,
                           const std::optional<JSObject>& options) override
    {
        inputs.push_back(input);
        folders.push_back(folder);
        runOptions.push_back(options);
        return FakeClaude::run(id, input, folder, options);
    }

    void close() override
    {
        FakeClaude::close();
        if (calls) calls->push_back("claude");
    }

    std::vector<std::string>* calls = nullptr;
    // Hides the list of the same name in FakeClaude, so code going through the base type reads
    // that one and code going through turnClaude reads this one.
    std::vector<std::vector<InputItem>> inputs;
    std::vector<std::optional<JSString>> folders;
    std::vector<std::optional<JSObject>> runOptions;
};

class RoadVoice : public FakeVoice {
public:
    using FakeVoice::FakeVoice;

    void stop() override
    {
        FakeVoice::stop();
        if (calls) calls->push_back("voice");
    }

    std::vector<std::string>* calls = nullptr;
};

// An engine over the fakes above with one folder project, "site".
class RoadFixture : public EngineFixture {
protected:
    RoadFixture()
    {
        turnCodex = std::make_shared<TurnCodex>(loop);
        turnClaude = std::make_shared<TurnClaude>(loop);
        roadVoice = std::make_shared<RoadVoice>(loop);
        // All three write to one list, which is what makes the order between different clients
        // visible.
        turnCodex->calls = turnClaude->calls = roadVoice->calls = &calls;
        codex = turnCodex;
        claude = turnClaude;
        voice = roadVoice;
    }

    // The log dies before the engine does.
    ~RoadFixture() override { turnCodex->calls = turnClaude->calls = roadVoice->calls = nullptr; }

    void SetUp() override
    {
        make();
        site = addFolderProject("site");
        settle();
        // Drops the events of the setup, so that a test sees just what it causes itself.
        events.clear();
    }

    // Creates a real file, with its name as the content, and returns the path for use as an
    // imagePath.
    std::string capture(const std::string& name)
    {
        const std::string path = data / ("captures/" + name + ".jpg");
        writeText(path, name);
        return path;
    }

    static JSObject mark(const char* requestId, double number, const std::string& image = {})
    {
        JSObject object{{"kind", "mark"}, {"requestId", requestId}, {"number", number}, {"shape", "strike"}};
        // Without an image the field is left out altogether instead of being set to an empty path.
        if (!image.empty()) object.set("imagePath", JSString(image));
        return object;
    }

    static JSObject screen(const std::string& image)
    {
        return JSObject{{"kind", "screen"}, {"imagePath", JSString(image)}};
    }

    // The ids of the `marks` and `marksHeld` events since the last clear, as "r1+", "r1-", "r1~".
    std::vector<std::string> markEvents() const
    {
        std::vector<std::string> list;
        for (const EngineEvent& event : events) {
            // A plus stands for a committed request and a minus for a withdrawn one. Each event
            // adds its own entry, so a request committed twice would show up twice.
            if (event.kind == EngineEvent::Kind::marks)
                list.push_back(event.id.jsString().utf8() + (event.committed ? "+" : "-"));
            else if (event.kind == EngineEvent::Kind::marksHeld)
                list.push_back(event.id.jsString().utf8() + "~");
        }
        return list;
    }

    // The ids of the tasks in the last published state.
    std::vector<std::string> publishedIds() const
    {
        std::vector<std::string> ids;
        const std::vector<JSObject> all = states();
        // Before the first publication there is no last state, and back() on an empty list would
        // be undefined.
        if (all.empty()) return ids;
        // Kept in a variable so that the array outlives the loop below, which walks through it by
        // reference.
        const JSValue shown = all.back()["tasks"];
        for (const JSValue& task : *shown.arrayValue())
            ids.push_back(task["id"].jsString().utf8());
        return ids;
    }

    // The same objects as codex, claude and voice in the base, kept under their own types so that
    // tests can reach the added fields.
    std::shared_ptr<TurnCodex> turnCodex;
    std::shared_ptr<TurnClaude> turnClaude;
    std::shared_ptr<RoadVoice> roadVoice;
    // The order in which the clients were stopped and closed.
    std::vector<std::string> calls;
    Engine::Ref site;
};

} // namespace pemblit::testing
