/*
 * Models a task as one object whose members are reached through typed accessors. Contexts, agent
 * choice, prompt images and latency are models in their own right, nested under their keys.
 * Countdown, turn and result members sit side by side, so which of them are present depends on how
 * far the task has come.
 */
#pragma once

// One edit task, from the spoken request through the agent's turn to its result.

#include "PemblitCore/Models/AgentChoice.h"
#include "PemblitCore/Models/Context.h"
#include "PemblitCore/Models/Latency.h"
#include "PemblitCore/Models/ObjectModel.h"
#include "PemblitCore/Models/Outcome.h"
#include "PemblitCore/Models/PromptImage.h"
#include "PemblitCore/Models/SourceKind.h"
#include "PemblitCore/Models/TaskStatus.h"

namespace pemblit {

// Status, source kind and outcome are each declared twice over the same key: once as text with a
// setter, once as a case of their enum. The setters take text, so code that holds a case passes
// its `rawValue`, as AgentChoice does for its agent.
class EditTask : public ObjectModel<EditTask> {
public:
    using ObjectModel::ObjectModel;

    // The first argument is the type read, the second the key, the third the setter.
    PEMBLIT_MEMBER(JSString, id, setId)
    PEMBLIT_MEMBER(JSString, title, setTitle)
    PEMBLIT_MEMBER(JSString, instruction, setInstruction)
    PEMBLIT_MEMBER(JSString, status, setStatus)
    PEMBLIT_MEMBER(std::vector<Context>, contexts, setContexts)
    PEMBLIT_MEMBER(JSString, source, setSource)
    PEMBLIT_MEMBER(JSString, sourceKind, setSourceKind)
    PEMBLIT_MEMBER(double, createdAt, setCreatedAt)
    PEMBLIT_MEMBER(double, sendsAt, setSendsAt)
    PEMBLIT_MEMBER(bool, paused, setPaused)
    // Milliseconds left on the countdown when it was paused.
    PEMBLIT_MEMBER(double, sendsIn, setSendsIn)
    PEMBLIT_MEMBER(JSString, log, setLog)
    PEMBLIT_MEMBER(JSString, diff, setDiff)
    PEMBLIT_MEMBER(JSString, result, setResult)
    PEMBLIT_MEMBER(JSString, projectId, setProjectId)
    PEMBLIT_MEMBER(JSString, projectFolder, setProjectFolder)
    PEMBLIT_MEMBER(double, startedAt, setStartedAt)
    PEMBLIT_MEMBER(double, finishedAt, setFinishedAt)
    PEMBLIT_MEMBER(double, appliedAt, setAppliedAt)
    PEMBLIT_MEMBER(JSString, outcome, setOutcome)
    PEMBLIT_MEMBER(JSString, resultTitle, setResultTitle)
    PEMBLIT_MEMBER(AgentChoice, agent, setAgent)
    PEMBLIT_MEMBER(JSString, turnId, setTurnId)
    PEMBLIT_MEMBER(JSString, prompt, setPrompt)
    PEMBLIT_MEMBER(std::vector<PromptImage>, promptImages, setPromptImages)
    PEMBLIT_MEMBER(Latency, latency, setLatency)
    PEMBLIT_MEMBER(std::vector<JSString>, agentFiles, setAgentFiles)
    PEMBLIT_MEMBER(std::vector<JSString>, changedFiles, setChangedFiles)

    PEMBLIT_CASE_MEMBER(TaskStatus, status, knownStatus)
    PEMBLIT_CASE_MEMBER(SourceKind, sourceKind, knownSourceKind)
    PEMBLIT_CASE_MEMBER(Outcome, outcome, knownOutcome)
};

} // namespace pemblit
