/*
 * Works out the picker's rows from the state, and the next choice from the current one and a
 * click. The functions keep no state and change nothing they are given by reference, so the caller
 * has to send the returned choice on. The empty test is built on the same filter as the rows,
 * which keeps the two in agreement.
 */
#include "Pemblit/Workspace/ModelChoices.h"

#include <algorithm>

namespace Pemblit {

std::vector<ModelOption> ModelChoices::visible(const PetState& state, const std::string& agent, const QString& search)
{
    std::vector<ModelOption> out;
    for (const ModelOption& m : state.models) {
        if (m.agent != agent)
            continue;
        if (!search.isEmpty() && !QString::fromStdString(m.name).contains(search, Qt::CaseInsensitive))
            continue;
        out.push_back(m);
    }
    return out;
}

bool ModelChoices::showsEmptyText(const PetState& state, const std::string& agent, const QString& search)
{
    // A search without matches shows no text. With an empty search, no visible rows means that the
    // agent has no models at all.
    if (!search.isEmpty() || !visible(state, agent, search).empty())
        return false;
    // A signed-in claude with an empty list gets no text, because the picker's text for that group
    // asks for a sign-in.
    return !(agent == "claude" && state.claudeReady);
}

bool ModelChoices::rowSelected(const AgentChoice& choice, const ModelOption& option)
{
    return choice.agent == option.agent && choice.model && *choice.model == option.id;
}

std::optional<std::string> ModelChoices::selectedEffort(const AgentChoice& choice, const ModelOption& option)
{
    return choice.effort ? choice.effort : option.defaultEffort;
}

AgentChoice ModelChoices::pickModel(const AgentChoice& choice, const ModelOption& option)
{
    AgentChoice next{option.agent, option.id, option.defaultEffort, std::nullopt};
    // With effort "high" and a model that offers "low" and "medium" with default "medium", the
    // result is "medium"; a model that also offers "high" keeps "high".
    if (choice.effort && std::find(option.efforts.begin(), option.efforts.end(), *choice.effort) != option.efforts.end())
        next.effort = choice.effort;
    if (choice.fast.value_or(false) && option.fast)
        next.fast = true;
    return next;
}

AgentChoice ModelChoices::pickEffort(AgentChoice choice, const std::string& effort)
{
    choice.effort = effort;
    return choice;
}

AgentChoice ModelChoices::toggleFast(AgentChoice choice)
{
    if (choice.fast.value_or(false))
        choice.fast.reset();
    else
        choice.fast = true;
    return choice;
}

} // namespace Pemblit
