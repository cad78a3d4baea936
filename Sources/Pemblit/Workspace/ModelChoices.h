#pragma once

#include "Pemblit/State/PetState.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace Pemblit {

// What the model picker lists and what each of its clicks chooses. Every choice is complete:
// the project's agent, model, effort and fast mode at once.
class ModelChoices {
public:
    ModelChoices() = delete;
    // The models of one agent, in the helper's order, whose display name contains `search`
    // (ignoring case; the text as typed).
    static std::vector<ModelOption> visible(const PetState& state, const std::string& agent, const QString& search);
    // Whether a group shows its "no models" text.
    static bool showsEmptyText(const PetState& state, const std::string& agent, const QString& search);

    static bool rowSelected(const AgentChoice& choice, const ModelOption& option);
    // The effort shown as chosen: the choice's, else the model's default.
    static std::optional<std::string> selectedEffort(const AgentChoice& choice, const ModelOption& option);

    // A model row: its agent and model; the current effort when the model offers it, else the
    // model's default; fast kept only when the model has a fast mode.
    static AgentChoice pickModel(const AgentChoice& choice, const ModelOption& option);
    static AgentChoice pickEffort(AgentChoice choice, const std::string& effort);
    // Fast is never sent as false: off leaves it out.
    static AgentChoice toggleFast(AgentChoice choice);
};

} // namespace Pemblit
