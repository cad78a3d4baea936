#pragma once

// EngineProbe: the test suites' and benchmarks' way into the engine's state (the fields they
// use), for set-ups and checks that no operation reaches without a whole road (a task in a
// given status, a pending timer, a client swapped mid-run). The screen and mark lists are not
// here: they change only through setContexts/setMarks, which release the captures the new list
// drops; nor is the error text, which only the redacting setter writes.
//
//     probe(engine).tasks.push_back(task);

#include "PemblitCore/Engine/Engine.h"

namespace pemblit {

struct EngineProbe {
    explicit EngineProbe(Engine& e)
        : summarize(e.summarize),
          lookup(e.lookup),
          previewTitles(e.previewTitles),
          tasks(e.tasks),
          failedMarks(e.failedMarks),
          thoughts(e.thoughts),
          thoughtMarks(e.thoughtMarks),
          awaitingMarks(e.awaitingMarks),
          config(e.config),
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
          partial(e.partial),
          status(e.status),
          routeChain(e.routeChain),
          nextTranscript(e.nextTranscript),
          connecting(e.connecting),
          saving(e.saving),
          saveTimer(e.saveTimer),
          pushToTalk(e.pushToTalk),
          voiceRequest(e.voiceRequest),
          stoppingVoice(e.stoppingVoice),
          voiceWaitsForProject(e.voiceWaitsForProject),
          submitTranscript(e.submitTranscript)
    {
    }

    decltype(Engine::summarize)& summarize;
    decltype(Engine::lookup)& lookup;
    decltype(Engine::previewTitles)& previewTitles;
    decltype(Engine::tasks)& tasks;
    decltype(Engine::failedMarks)& failedMarks;
    decltype(Engine::thoughts)& thoughts;
    decltype(Engine::thoughtMarks)& thoughtMarks;
    decltype(Engine::awaitingMarks)& awaitingMarks;
    decltype(Engine::config)& config;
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
    decltype(Engine::partial)& partial;
    decltype(Engine::status)& status;
    decltype(Engine::routeChain)& routeChain;
    decltype(Engine::nextTranscript)& nextTranscript;
    decltype(Engine::connecting)& connecting;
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
