/*
 * Pins down strict decoding of edit details, the caption rules for images and attachments, the
 * agent setup texts, and the limits of countdowns and short paths. The tests work on values built
 * in place and share no state, so they can run in any order. Several use tables of inputs with
 * expected texts, where a new case is one more row.
 */
#include "Pemblit/State/AgentSetup.h"
#include "Pemblit/State/Countdown.h"
#include "Pemblit/State/EditDetails.h"
#include "Pemblit/State/ProjectSuggestion.h"
#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

using namespace Pemblit;

TEST(EditDetails, DecodesStrictly)
{
    // Parses with JSON::parse directly, so broken JSON would raise a JSError instead; the
    // DecodeErrors expected below come from decoding.
    auto parse = [](const char* s) { return EditDetails::decode(pemblit::JSON::parse(std::string_view(s))); };
    EditDetails d = parse(R"({"id":"t","attachments":[{"index":0,"kind":"mark","number":2}],"images":[{"label":"L"}]})");
    EXPECT_EQ(d.attachments[0].number, 2);
    EXPECT_EQ(d.images->size(), 1u);
    // A missing attachments list fails, whereas the empty list in the last case is accepted and
    // the image is at fault.
    EXPECT_THROW(parse(R"({"id":"t"})"), DecodeError);
    // The index is the text "0", which is refused and not converted to a number.
    EXPECT_THROW(parse(R"({"id":"t","attachments":[{"index":"0"}]})"), DecodeError);
    // This image has a path but lacks the required label.
    EXPECT_THROW(parse(R"({"id":"t","attachments":[],"images":[{"imagePath":"/x"}]})"), DecodeError);
}

TEST(EditDetails, ImageCaptions)
{
    struct Row {
        std::string label;
        std::optional<std::string> group, role;
        const char* caption;
    };
    // The rows cover a known role beating the label, an unknown role falling back to it, the same
    // label with and without a group, a reference without digits that stays, and a first letter of
    // two bytes.
    const Row rows[] = {
        {"anything", std::nullopt, "closeUp", "Close-up"},
        {"anything", "g", "withoutInk", "Close-up without ink"},
        {"Start shot (reference 12).", std::nullopt, "unknown", "Start shot"},
        {"Mark 2: close-up of request screenshot (reference 3).", std::nullopt, std::nullopt,
         "Mark 2: close-up of request screenshot"},
        {"Mark 2: close-up of request screenshot (reference 3).", "g", std::nullopt, "Close-up of request"},
        {"ende.", "g", std::nullopt, "Ende"},
        {"é (reference x).", std::nullopt, std::nullopt, "é (reference x)"},
        {"é", "g", std::nullopt, "É"},
    };
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. The label is printed on failure to identify the row.
    for (const Row& r : rows)
        EXPECT_EQ((PromptImage{r.label, std::nullopt, r.group, r.role}.caption()), r.caption) << r.label;
}

TEST(EditDetails, AttachmentCaptions)
{
    std::vector<EditAttachment> list = {
        {0, "T0", std::nullopt, "mark", 3}, {1, "first", std::nullopt, std::nullopt, std::nullopt},
        {2, "middle", std::nullopt, "screen", std::nullopt}, {3, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {4, "last", std::nullopt, std::nullopt, std::nullopt}, {5, std::nullopt, std::nullopt, "mark", std::nullopt},
    };
    // A mark's number beats its label, and a mark without one reads "Mark 1". The first and last
    // entries that are not marks become start and end, even with a mark behind the last. Between
    // them the label is used, or "Screenshot" without one.
    const char* expected[] = {"Mark 3", "Start of request", "middle", "Screenshot", "End of request", "Mark 1"};
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].caption(list), expected[i]) << i;
    // A lone entry is both first and last, and start wins.
    std::vector<EditAttachment> single = {list[1]};
    EXPECT_EQ(single[0].caption(single), "Start of request");
}

TEST(AgentSetupTexts, ByReadiness)
{
    AgentSetup missing{"claude", {"not_found", std::nullopt}, std::nullopt};
    EXPECT_EQ(missing.title(), "Install Claude Code");
    EXPECT_EQ(missing.detail(), "Pemblit edits with Claude Code. Run this in Terminal, then check again.");
    EXPECT_EQ(missing.command(), std::string("curl -fsSL ") + AgentSetup::claudeInstallScript + " | bash");

    AgentSetup signedOut{"codex", {"signed_out", "x"}, std::nullopt};
    EXPECT_EQ(signedOut.title(), "Sign in to Codex");
    EXPECT_EQ(signedOut.command(), "codex login");
    EXPECT_EQ((AgentSetup{"claude", {"signed_out", std::nullopt}, std::nullopt}.command()), "claude auth login");

    // Both statuses must give the same failure texts, "ready" included.
    for (const char* status : {"ready", "E42"}) {
        AgentSetup failing{"codex", {status, std::nullopt}, std::nullopt};
        EXPECT_EQ(failing.errorCode(), "error");
        EXPECT_EQ(failing.title(), "Codex didn't start");
        EXPECT_EQ(failing.detail(), "Error: unknown. Reinstall it in Terminal, then check again.");
        EXPECT_EQ(failing.command(), std::string("curl -fsSL ") + AgentSetup::codexInstallScript + " | sh");
    }
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(std::string(AgentSetup::claudeInstallScript).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(AgentSetup::codexInstallScript).rfind("https://", 0), 0u);
}

TEST(CountdownAndPaths, Values)
{
    // 2001 of 3000 leaves a fraction of 0.667, and the seconds are rounded up to 3.
    Countdown c(2001, 3000, false);
    EXPECT_EQ(c.seconds, 3);
    EXPECT_NEAR(c.fraction, 0.667, 0.001);
    // A negative remainder must equal zero in the whole object, not just in its fraction.
    EXPECT_EQ(Countdown(-5, 3000, true), (Countdown(0, 3000, true)));
    EXPECT_EQ(Countdown(-5, 3000, true).fraction, 0);
    // A total of zero must give 0, not the result of a division by zero.
    EXPECT_EQ(Countdown(500, 0, false).fraction, 0);
    // More time left than the total is capped at 1.
    EXPECT_EQ(Countdown(9000, 3000, false).fraction, 1);

    EXPECT_EQ(ProjectSuggestion::shortPath("/home/me", "/home/me"), "/home/me");
    EXPECT_EQ(ProjectSuggestion::shortPath("/home/me/code/x", "/home/me"), "~/code/x");
    // Shares its first characters with the home folder but is a different folder.
    EXPECT_EQ(ProjectSuggestion::shortPath("/home/meadow/x", "/home/me"), "/home/meadow/x");
    EXPECT_EQ(ProjectSuggestion::shortPath("/srv/x", "/"), "/srv/x");
    EXPECT_EQ(ProjectSuggestion::shortPath("/srv/x", ""), "/srv/x");
}
