#pragma once

// The helper's published state, mirrored as typed records. Summary for readers:
//   PetState::decode(json) / fromJSON(text)  strict decoding; throws DecodeError, keeps nothing partial
//   PetState::initial()                      the value before the first "state" event
//   activeProject(), choice(for), option(for), label(for), liveTranscript(id),
//   editsRunning(), activeTasksNewestFirst(), petTasksNewestFirst(leaving)

#include "Pemblit/State/AgentChoice.h"
#include "Pemblit/State/CanceledEdit.h"
#include "Pemblit/State/CardExit.h"
#include "Pemblit/State/ModelOption.h"
#include "Pemblit/State/PetTask.h"
#include "Pemblit/State/Project.h"
#include "Pemblit/State/ProjectConfig.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pemblit {

struct PetState {
    std::vector<PetTask> tasks;
    std::vector<Project> projects;
    std::optional<std::string> activeProjectId;
    std::vector<ModelOption> models;
    bool claudeReady = false;
    ProjectConfig config;
    bool listening = false;
    bool connected = false;
    std::string partial;
    std::optional<std::string> partialVoiceRequestId;
    std::string status = "Getting ready…";
    std::string error;
    bool hasKey = false;
    std::optional<double> reviewDelay;
    std::optional<CanceledEdit> canceled;

    static PetState initial() { return PetState{}; }
    static PetState decode(const pemblit::JSValue& value);
    // Parses and decodes JSON text; a syntax error is a DecodeError too.
    static PetState fromJSON(std::string_view utf8);
    pemblit::JSValue toJSON() const;

    std::optional<Project> activeProject() const;
    const Project* findProject(const std::string& id) const;
    const PetTask* findTask(const std::string& id) const;
    AgentChoice choice(const Project& project) const;
    std::optional<ModelOption> option(const AgentChoice& choice) const;
    std::string label(const AgentChoice& choice) const;
    std::optional<std::string> liveTranscript(const std::optional<std::string>& requestId) const;
    bool editsRunning() const;
    std::vector<PetTask> activeTasksNewestFirst() const;
    std::vector<PetTask> petTasksNewestFirst(const CardExit::Phases& leaving) const;
};

} // namespace Pemblit
