/*
 * Checks the rules behind the model picker as plain functions, with no widget or event loop. A
 * hand-built PetState, or a single option or choice from it, goes into ModelChoices, and the ids,
 * flags or new AgentChoice that come back are compared with fixed expectations. The functions take
 * the current choice and return a changed one, so the tests chain their results, for example
 * toggling fast twice. The tables list one case per rule and name the failing row in the message.
 */
#include "Pemblit/Workspace/ModelChoices.h"

#include "Support/IdsOf.h"
#include "WorkspaceRig.h"

#include <gtest/gtest.h>

using namespace Pemblit;
using Pemblit::workspacetests::modelOption;
using pemblit::testsupport::idsOf;

namespace {

// Two options for each agent, reached by index in the tests below, so their order matters. Only
// gpt-5 has a fast text, and sonnet offers no efforts and has no default; the cases about dropped
// values rest on these differences.
PetState models()
{
    PetState s;
    s.models = {modelOption("codex", "gpt-5", "GPT-5 Codex", {"low", "medium", "high"}, "medium", "Faster replies"),
                modelOption("codex", "mini", "Codex Mini", {"low"}, "low"),
                modelOption("claude", "opus", "Claude Opus", {"high", "max"}, "high"),
                modelOption("claude", "sonnet", "Sonnet", {}, std::nullopt)};
    // Puts "GPT" into a Claude description, so the search for "gpt" under claude would find sonnet
    // if descriptions were searched.
    s.models[3].description = "Fast GPT-like description";
    return s;
}

} // namespace

TEST(ModelChoices, searchMatchesDisplayNamesOnlyIgnoringCaseAndAsTyped)
{
    const PetState s = models();
    struct Case {
        std::string agent;
        QString search;
        std::vector<std::string> expected;
    };
    // "mini " finds nothing because the name "Codex Mini" ends right after the word, while "gpt-5
    // " fits inside "GPT-5 Codex", where a space follows the 5.
    const std::vector<Case> cases = {
        {"codex", "", {"gpt-5", "mini"}},
        {"codex", "codex", {"gpt-5", "mini"}},
        {"codex", "MINI", {"mini"}},
        {"claude", "opus", {"opus"}},
        // Descriptions and ids are not searched.
        {"claude", "gpt", {}},
        {"codex", "model", {}},
        // The text is used as typed: a trailing space must match too.
        {"codex", "mini ", {}},
        {"codex", "gpt-5 ", {"gpt-5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(ModelChoices::visible(s, c.agent, c.search)), c.expected)
            << c.agent << " / '" << c.search.toStdString() << "'";
}

TEST(ModelChoices, emptyTextOnlyWithoutSearchAndNotForAReadyClaude)
{
    PetState s;
    EXPECT_TRUE(ModelChoices::showsEmptyText(s, "codex", ""));
    EXPECT_FALSE(ModelChoices::showsEmptyText(s, "codex", "x"));
    EXPECT_TRUE(ModelChoices::showsEmptyText(s, "claude", ""));
    // With the model list still empty, readiness alone turns the text off for Claude.
    s.claudeReady = true;
    EXPECT_FALSE(ModelChoices::showsEmptyText(s, "claude", ""));
    s = models();
    EXPECT_FALSE(ModelChoices::showsEmptyText(s, "codex", ""));
}

TEST(ModelChoices, pickingAModelKeepsWhatItOffersAndDropsTheRest)
{
    const PetState s = models();
    const ModelOption& gpt = s.models[0];
    const ModelOption& mini = s.models[1];
    const ModelOption& opus = s.models[2];
    const ModelOption& sonnet = s.models[3];
    struct Case {
        AgentChoice current;
        ModelOption row;
        AgentChoice expected;
    };
    // Opus offers high and max with high as default: a current high is kept, while medium is not
    // offered and becomes high. Sonnet has neither efforts nor a default, so the effort ends up
    // unset.
    const std::vector<Case> cases = {
        // An effort the new model offers stays; another falls back to the model's default.
        {{"codex", "gpt-5", "high", std::nullopt}, opus, {"claude", "opus", "high", std::nullopt}},
        {{"codex", "gpt-5", "medium", std::nullopt}, opus, {"claude", "opus", "high", std::nullopt}},
        {{"codex", "gpt-5", "medium", std::nullopt}, sonnet, {"claude", "sonnet", std::nullopt, std::nullopt}},
        {{"codex", std::nullopt, std::nullopt, std::nullopt}, gpt, {"codex", "gpt-5", "medium", std::nullopt}},
        // Fast survives only on a model with a fast mode.
        {{"codex", "gpt-5", "low", true}, mini, {"codex", "mini", "low", std::nullopt}},
        {{"codex", "mini", "low", true}, gpt, {"codex", "gpt-5", "low", true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelChoices::pickModel(c.current, c.row), c.expected) << c.row.id;
}

TEST(ModelChoices, effortAndFastChangeOnlyTheirOwnField)
{
    // No effort is set here, so selectedEffort below has to fall back to the option's default,
    // medium.
    const AgentChoice base{"codex", "gpt-5", std::nullopt, std::nullopt};
    EXPECT_EQ(ModelChoices::pickEffort(base, "high"), (AgentChoice{"codex", "gpt-5", "high", std::nullopt}));
    const AgentChoice fast = ModelChoices::toggleFast(base);
    EXPECT_EQ(fast.fast, std::optional<bool>(true));
    // Turning it off leaves it out rather than sending false.
    EXPECT_EQ(ModelChoices::toggleFast(fast).fast, std::nullopt);
    EXPECT_EQ(ModelChoices::toggleFast(AgentChoice{"codex", "gpt-5", std::nullopt, false}).fast, std::optional<bool>(true));

    // Copied by value, because models() returns a temporary and a reference into its list would
    // dangle after this line.
    const ModelOption gpt = models().models[0];
    EXPECT_EQ(ModelChoices::selectedEffort(base, gpt), std::optional<std::string>("medium"));
    EXPECT_EQ(ModelChoices::selectedEffort(ModelChoices::pickEffort(base, "low"), gpt), std::optional<std::string>("low"));
    // The model id alone does not select a row: the agent must match too, and a choice without a
    // model selects none.
    EXPECT_FALSE(ModelChoices::rowSelected(AgentChoice{"claude", "gpt-5", {}, {}}, gpt));
    EXPECT_FALSE(ModelChoices::rowSelected(AgentChoice{"codex", std::nullopt, {}, {}}, gpt));
    EXPECT_TRUE(ModelChoices::rowSelected(base, gpt));
}
