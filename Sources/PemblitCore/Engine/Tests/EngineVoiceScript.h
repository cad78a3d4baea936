#pragma once

// A voice client that plays the service's part in the listening tests: segments open and close
// as the engine asks, wait in `pending` until the test answers them, and the start of the
// connection can be held or failed.

#include "EngineTestSupport.h"

#include <optional>
#include <string>

namespace pemblit::testing {

class ScriptedVoice : public FakeVoice {
public:
    using FakeVoice::FakeVoice;

    const std::vector<JSObject>& pending() const override { return waiting; }
    std::optional<JSObject> openSegment() const override { return open; }
    JSPromise<void> start(const JSString& key, const JSString& model) override
    {
        starts.push_back({key, model});
        // Every session numbers its segments from 0.
        nextOrder = 0;
        if (startFailure) return JSPromise<void>::rejected(JSError(*startFailure), loop);
        if (heldStart) return *heldStart;
        return JSPromise<void>::resolved(loop);
    }
    JSPromise<void> prepare(const JSString& key, const JSString& model) override
    {
        if (prepareFailure) throw JSError(*prepareFailure);
        return FakeVoice::prepare(key, model);
    }
    void begin(const JSValue& at) override { open = JSObject{{"start", at}, {"order", nextOrder++}}; }
    void commit(const JSValue& end, const JSValue& lastVoicedAt) override
    {
        if (!open) return;
        JSObject segment = *open;
        segment.set("end", end);
        segment.set("lastVoicedAt", lastVoicedAt);
        waiting.push_back(segment);
        open.reset();
    }

    // The service's transcript of the oldest waiting segment.
    void answer(const std::string& text)
    {
        ASSERT_FALSE(waiting.empty());
        JSObject segment = waiting.front();
        waiting.erase(waiting.begin());
        segment.set("text", JSString(text));
        for (const auto& listener : transcript)
            listener(segment);
    }

    std::vector<std::pair<JSString, JSString>> starts;
    std::optional<JSPromise<void>> heldStart;
    std::optional<std::string> startFailure;
    std::optional<std::string> prepareFailure;
    std::optional<JSObject> open;
    std::vector<JSObject> waiting;
    double nextOrder = 0;
};

// An engine over the scripted voice with one folder project, "site", selected and a key set.
class ListeningFixture : public EngineFixture {
protected:
    ListeningFixture()
    {
        scripted = std::make_shared<ScriptedVoice>(loop);
        voice = scripted;
    }

    void SetUp() override
    {
        make();
        site = addFolderProject("site");
        engine->setKey(JSValue("sk-test"));
        settle();
        events.clear();
    }

    // Counts the events of one kind since the last clear.
    size_t count(EngineEvent::Kind kind) const
    {
        size_t n = 0;
        for (const EngineEvent& event : events)
            n += event.kind == kind;
        return n;
    }

    // The `audioStart`, `audioStop`, `marks` and `marksHeld` events in order, as
    // "start r1", "stop r1", "marks r1 true", "held r1".
    std::vector<std::string> voiceEvents() const
    {
        std::vector<std::string> list;
        for (const EngineEvent& event : events) {
            const std::string id = event.id.jsString().utf8();
            switch (event.kind) {
            case EngineEvent::Kind::audioStart:
                list.push_back("start " + id);
                break;
            case EngineEvent::Kind::audioStop:
                list.push_back("stop " + id);
                break;
            case EngineEvent::Kind::marks:
                list.push_back("marks " + id + (event.committed ? " true" : " false"));
                break;
            case EngineEvent::Kind::marksHeld:
                list.push_back("held " + id);
                break;
            default:
                break;
            }
        }
        return list;
    }

    // Opens a push-to-talk request and lets the connection start.
    void listen(const char* id, bool pushToTalk = true)
    {
        engine->startListening(JSValue(id), pushToTalk);
        settle();
    }

    // One spoken segment of the open request from `from` to `to` (loop times).
    void speak(const char* id, double from, double to)
    {
        engine->beginSpeech(JSValue(from), JSValue(id));
        engine->endSpeech(JSValue(to), JSValue(to - 40), JSValue(id), JSValue(0));
    }

    static Context mark(const char* requestId, double number)
    {
        return Context(
            JSObject{{"kind", "mark"}, {"requestId", requestId}, {"number", number}, {"shape", "strike"}});
    }

    std::vector<std::string> submittedTexts() const
    {
        std::vector<std::string> texts;
        for (const Engine::Ref& task : probe(*engine).tasks)
            texts.push_back((*task)["source"].jsString().utf8());
        return texts;
    }

    std::shared_ptr<ScriptedVoice> scripted;
    Engine::Ref site;
};

} // namespace pemblit::testing
