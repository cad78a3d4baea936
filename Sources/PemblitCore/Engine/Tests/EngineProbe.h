#pragma once

// EngineProbe: the test suites' and benchmarks' way into the engine's state (the fields they
// use), for set-ups and checks that no operation reaches without a whole road (a task in a
// given status, a pending timer, a client swapped mid-run). The screen and mark lists are not
// here as fields: they change only through setContexts/setMarks, which release the captures
// the new list drops; nor is the error text, which only the redacting setter writes.
//
// A few of the engine's own steps are here too, each for the set-up or the rule named beside
// it; everything else goes through the engine's operations.
//
//     probe(engine).tasks.push_back(task);

#include "PemblitCore/Engine/Engine.h"

namespace pemblit {

struct EngineProbe {
    explicit EngineProbe(Engine& e)
        : engine(e),
          previewTitles(e.previewTitles),
          tasks(e.tasks),
          failedMarks(e.failedMarks),
          thoughts(e.thoughts),
          thoughtMarks(e.thoughtMarks),
          awaitingMarks(e.awaitingMarks),
          key(e.key),
          projects(e.projects),
          activeProjectId(e.activeProjectId),
          destinations(e.destinations),
          spare(e.spare),
          review(e.review),
          reviewDelay(e.reviewDelay),
          countdowns(e.countdowns),
          prepared(e.prepared),
          canceled(e.canceled),
          removedCaptures(e.removedCaptures),
          lastFinishedAt(e.lastFinishedAt),
          listening(e.listening),
          connected(e.connected),
          codexStatus(e.codexStatus),
          claudeStatus(e.claudeStatus),
          findSuggestions(e.findSuggestions),
          closing(e.closing),
          active(e.active),
          activeThread(e.activeThread),
          status(e.status),
          routeChain(e.routeChain),
          nextTranscript(e.nextTranscript),
          saving(e.saving),
          saveTimer(e.saveTimer),
          pushToTalk(e.pushToTalk),
          voiceRequest(e.voiceRequest),
          stoppingVoice(e.stoppingVoice),
          voiceWaitsForProject(e.voiceWaitsForProject),
          submitTranscript(e.submitTranscript)
    {
    }

    // The loose lists through their setters, which release what the new list drops.
    void setContexts(std::vector<Context> list) { engine.setContexts(std::move(list)); }
    void setMarks(std::vector<Context> list) { engine.setMarks(std::move(list)); }
    // Any event as the engine raises it: the endpoint's line for every kind without a road to each.
    void emit(const EngineEvent& event) { engine.emit(event); }
    // A task held for review the way a submission leaves it: its countdown and its head start.
    void countDown(const Engine::Ref& task, double delay) { engine.countDown(task, delay); }
    void prepare(const Engine::Ref& task) { engine.prepare(task); }
    // One think-aloud segment handed on without the voice road before it.
    void sendThought(const JSObject& item, const JSValue& projectId, const JSValue& thought)
    {
        engine.sendThought(item, projectId, thought);
    }
    // The mark count rule (failed marks count as arrived) on its own.
    bool missingMarks(const JSValue& requestId, double announced) const
    {
        return engine.missingMarks(requestId, announced);
    }
    // The capture deletion rule (what a task, a list or the undo window keeps) on its own.
    JSPromise<void> deleteCaptures(const std::vector<JSString>& paths) { return engine.deleteCaptures(paths); }

    Engine& engine;
    decltype(Engine::previewTitles)& previewTitles;
    decltype(Engine::tasks)& tasks;
    decltype(Engine::failedMarks)& failedMarks;
    decltype(Engine::thoughts)& thoughts;
    decltype(Engine::thoughtMarks)& thoughtMarks;
    decltype(Engine::awaitingMarks)& awaitingMarks;
    decltype(Engine::key)& key;
    decltype(Engine::projects)& projects;
    decltype(Engine::activeProjectId)& activeProjectId;
    decltype(Engine::destinations)& destinations;
    decltype(Engine::spare)& spare;
    decltype(Engine::review)& review;
    decltype(Engine::reviewDelay)& reviewDelay;
    decltype(Engine::countdowns)& countdowns;
    decltype(Engine::prepared)& prepared;
    decltype(Engine::canceled)& canceled;
    decltype(Engine::removedCaptures)& removedCaptures;
    decltype(Engine::lastFinishedAt)& lastFinishedAt;
    decltype(Engine::listening)& listening;
    decltype(Engine::connected)& connected;
    decltype(Engine::codexStatus)& codexStatus;
    decltype(Engine::claudeStatus)& claudeStatus;
    decltype(Engine::findSuggestions)& findSuggestions;
    decltype(Engine::closing)& closing;
    decltype(Engine::active)& active;
    decltype(Engine::activeThread)& activeThread;
    decltype(Engine::status)& status;
    decltype(Engine::routeChain)& routeChain;
    decltype(Engine::nextTranscript)& nextTranscript;
    decltype(Engine::saving)& saving;
    decltype(Engine::saveTimer)& saveTimer;
    decltype(Engine::pushToTalk)& pushToTalk;
    decltype(Engine::voiceRequest)& voiceRequest;
    decltype(Engine::stoppingVoice)& stoppingVoice;
    decltype(Engine::voiceWaitsForProject)& voiceWaitsForProject;
    decltype(Engine::submitTranscript)& submitTranscript;
};

inline EngineProbe probe(Engine& engine) { return EngineProbe(engine); }

} // namespace pemblit
