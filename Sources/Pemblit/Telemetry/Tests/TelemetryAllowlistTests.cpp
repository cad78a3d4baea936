/*
 * Checks the allowlist at three levels: one value against one kind, an event with its properties
 * against the event tables, and the tables against a copy typed out below. The tests share no
 * state: they call static functions of TelemetryAllowlist and compare what comes back. Since the
 * vocabulary is repeated here by hand, a new event, property or code in the allowlist needs the
 * same entry in this copy, and the counts need raising as well.
 */
#include "Pemblit/Telemetry/TelemetryAllowlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Pemblit;
using Kind = TelemetryAllowlist::Kind;

namespace {

// The name is printed when a row fails, as the loop below reports from one source line whichever
// row broke.
struct KindCase {
    const char* name;
    Kind kind;
    TelemetryValue value;
    bool accepted;
};

// Values are judged by type as well as content. The text "3" is no number, 1 is no boolean, and
// the boolean true does not match the choice "true".
TEST(TelemetryAllowlist, KindsAcceptExactlyTheirValues)
{
    // JSON can write neither NaN nor the infinities, so a number kind that let them through would
    // accept values with no JSON form.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Sits exactly on the length limit for models: 64 characters pass, and the row that appends
    // one more "a" makes 65 and must fail.
    const std::string id64(64, 'a');
    const KindCase cases[] = {
        {"finite zero", Kind::number(), 0, true},
        {"negative fraction", Kind::number(), -2.5, true},
        {"NaN", Kind::number(), nan, false},
        {"+infinity", Kind::number(), inf, false},
        {"-infinity", Kind::number(), -inf, false},
        {"count as text", Kind::number(), "3", false},
        {"bool", Kind::boolean(), true, true},
        {"one is not a bool", Kind::boolean(), 1, false},
        {"one group", Kind::version(), "7", true},
        {"three groups", Kind::version(), "1.2.3", true},
        {"four groups", Kind::version(), "1.2.3.4", true},
        {"six digits", Kind::version(), "123456.0", true},
        {"five groups", Kind::version(), "1.2.3.4.5", false},
        {"seven digits", Kind::version(), "1234567", false},
        {"leading letter", Kind::version(), "v1.2", false},
        {"trailing dot", Kind::version(), "1.2.", false},
        {"empty version", Kind::version(), "", false},
        {"version with final line feed", Kind::version(), "1.2\n", false},
        {"version as number", Kind::version(), 1.0, false},
        {"64-character model", Kind::model(), id64, true},
        {"65-character model", Kind::model(), id64 + "a", false},
        {"dots and dashes", Kind::model(), "gpt-5.1_mini", true},
        {"upper case", Kind::model(), "GPT-5", false},
        {"leading dot", Kind::model(), ".gpt", false},
        {"leading underscore", Kind::model(), "_gpt", false},
        {"leading hyphen", Kind::model(), "-gpt", false},
        {"empty model", Kind::model(), "", false},
        {"model with final line feed", Kind::model(), "gpt\n", false},
        {"member", Kind::oneOf(TelemetryAllowlist::agents()), "codex", true},
        {"capitalised member", Kind::oneOf(TelemetryAllowlist::agents()), "Codex", false},
        {"pet that cannot be chosen", Kind::oneOf(TelemetryAllowlist::pets()), "robot", false},
        {"member as bool", Kind::oneOf({"true"}), true, false},
    };
    // Comparing with the expected flag makes a value wrongly let in fail just like one wrongly
    // refused, and EXPECT lets the remaining rows run after a failure.
    for (const KindCase& c : cases)
        EXPECT_EQ(TelemetryAllowlist::accepts(c.kind, c.value), c.accepted) << c.name;
}

// The result is an ordered list of messages. An unknown event gives a single message and its
// properties are not looked at; a known event gives one message for each bad property.
TEST(TelemetryAllowlist, ViolationsNameEveryBadPropertyInNameOrder)
{
    struct Case {
        const char* name;
        std::string event;
        TelemetryProperties properties;
        // Empty means the event passes as it is.
        std::vector<std::string> messages;
    };
    // The sorting row writes seconds before mode but expects the message about mode first, so the
    // order comes from the names and not from the caller. reconnect_clicked has no properties of
    // its own, which makes it the plain case for showing that the nine common ones are allowed on
    // an event.
    const Case cases[] = {
        {"unknown event ignores its properties", "app_crashed", {{"zzz", 1}, {"pet", "robot"}},
         {"unknown event app_crashed"}},
        {"no properties", "reconnect_clicked", {}, {}},
        {"only common properties",
         "reconnect_clicked",
         {{"$lib", "pemblit"}, {"$os", "Linux"}, {"$os_version", "6.1.0"}, {"arch", "x86_64"}, {"build", "local"},
          {"pet", "ghost"}, {"review_on", false}, {"$app_version", "1.0"}, {"$app_build", "12"}},
         {}},
        {"another event's property", "app_quit", {{"seconds", 3}}, {"app_quit: unknown property seconds"}},
        {"two bad properties sort by name",
         "listening_ended",
         {{"seconds", "long"}, {"mode", "shouting"}, {"produced_edit", true}},
         {"listening_ended: mode has a value outside its kind", "listening_ended: seconds has a value outside its kind"}},
        {"an event's own review_on wins over the common one", "edit_created", {{"review_on", true}}, {}},
        {"a pet outside the eight", "pet_changed", {{"pet", "robot"}}, {"pet_changed: pet has a value outside its kind"}},
        {"error codes", "error", {{"area", "voice"}, {"code", "claude_error"}}, {}},
        {"unknown error code", "error", {{"area", "voice"}, {"code", "oops"}},
         {"error: code has a value outside its kind"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TelemetryAllowlist::violations(c.event, c.properties), c.messages) << c.name;
}

TEST(TelemetryAllowlist, TablesHoldTheClosedVocabulary)
{
    // Bare counts, separate from the spelled-out lists in the next test: an entry added both to a
    // table and to its copy still fails here until the number is raised too.
    EXPECT_EQ(TelemetryAllowlist::events().size(), 16u);
    EXPECT_EQ(TelemetryAllowlist::errorCodes().size(), 27u);
    EXPECT_EQ(TelemetryAllowlist::common().size(), 9u);
    EXPECT_EQ(TelemetryAllowlist::pets().size(), 8u);
}

// The vocabulary written out by hand from the documented lists, so that a misspelt or missing
// name or value in the tables fails here.
TEST(TelemetryAllowlist, TablesSpellTheDocumentedVocabulary)
{
    using Set = std::set<std::string>;
    // Sets compare by whole content, so an extra name in the allowlist fails as surely as a
    // missing one, and the order of writing does not matter.
    const Set agents{"codex", "claude", "other"};
    const Set efforts{"low", "medium", "high", "xhigh", "max", "ultra", "default", "other"};
    const Set pets{"clover", "flower", "blob", "puddle", "square", "hexagon", "circle", "ghost"};
    const Set modes{"push_to_talk", "continuous"};
    const Set areas{"voice", "agent", "helper", "capture", "app"};
    const Set codes{"no_key", "openai_limit", "openai_key_rejected", "voice_timeout", "voice_connection",
                    "voice_closed", "mic_denied", "no_project", "codex_signed_out", "claude_signed_out",
                    "agent_disconnected", "codex_outdated", "edit_failed", "history_load_failed",
                    "history_backup_failed", "helper_missing", "helper_exited", "state_unreadable",
                    "screen_not_granted", "no_display", "capture_failed", "settings_failed", "codex_not_found",
                    "codex_error", "claude_not_found", "claude_error", "other"};
    EXPECT_EQ(TelemetryAllowlist::agents(), agents);
    EXPECT_EQ(TelemetryAllowlist::efforts(), efforts);
    EXPECT_EQ(TelemetryAllowlist::pets(), pets);
    EXPECT_EQ(TelemetryAllowlist::listeningModes(), modes);
    EXPECT_EQ(TelemetryAllowlist::errorAreas(), areas);
    EXPECT_EQ(TelemetryAllowlist::errorCodes(), codes);

    // The expected kinds are built from the local sets, not from TelemetryAllowlist::pets() and
    // the like; otherwise a misspelt table would be compared with itself and pass.
    const TelemetryAllowlist::Properties common{
        {"$lib", Kind::oneOf({"pemblit"})},         {"$app_version", Kind::version()},
        {"$app_build", Kind::version()},            {"$os", Kind::oneOf({"macOS", "Linux"})},
        {"$os_version", Kind::version()},           {"arch", Kind::oneOf({"arm64", "x86_64", "other"})},
        {"build", Kind::oneOf({"release", "local"})}, {"pet", Kind::oneOf(pets)},
        {"review_on", Kind::boolean()},
    };
    // projects_count is a choice among text ranges and not a number, so three projects are
    // reported as "2-4". The source of an edit lists its values itself because it allows "other"
    // besides the two listening modes.
    const std::map<std::string, TelemetryAllowlist::Properties> events{
        {"app_launched",
         {{"projects_count", Kind::oneOf({"0", "1", "2-4", "5+"})},
          {"agents_available", Kind::oneOf({"none", "codex", "claude", "codex_claude"})},
          {"screen_capture_granted", Kind::boolean()},
          {"mic_granted", Kind::boolean()},
          {"first_launch", Kind::boolean()}}},
        {"app_quit", {{"session_seconds", Kind::number()}}},
        {"project_added", {{"agent", Kind::oneOf(agents)}}},
        {"project_removed", {{"agent", Kind::oneOf(agents)}}},
        {"project_agent_changed",
         {{"agent", Kind::oneOf(agents)}, {"model", Kind::model()}, {"effort", Kind::oneOf(efforts)},
          {"fast", Kind::boolean()}}},
        {"listening_started", {{"mode", Kind::oneOf(modes)}}},
        {"listening_ended",
         {{"mode", Kind::oneOf(modes)}, {"seconds", Kind::number()}, {"produced_edit", Kind::boolean()}}},
        {"edit_created",
         {{"source", Kind::oneOf({"push_to_talk", "continuous", "other"})},
          {"marks_count", Kind::number()},
          {"screenshots_count", Kind::number()},
          {"review_on", Kind::boolean()}}},
        {"edit_review_resolved",
         {{"result", Kind::oneOf({"sent_now", "auto_sent", "canceled", "undo"})},
          {"paused_on_hover", Kind::boolean()}}},
        {"edit_finished",
         {{"outcome", Kind::oneOf({"applied", "no_changes", "needs_attention", "stopped", "failed"})},
          {"agent", Kind::oneOf(agents)},
          {"model", Kind::model()},
          {"seconds_total", Kind::number()},
          {"seconds_to_first_write", Kind::number()},
          {"files_changed", Kind::number()}}},
        {"edit_deleted", {{"count", Kind::number()}}},
        {"edits_cleared", {{"count", Kind::number()}}},
        {"pet_changed", {{"pet", Kind::oneOf(pets)}}},
        {"pen_toggled", {{"on", Kind::boolean()}}},
        {"error", {{"area", Kind::oneOf(areas)}, {"code", Kind::oneOf(codes)}}},
        {"reconnect_clicked", {}},
    };
    // Generic because it serves both the property tables and the event table. The lists it makes
    // compare by position, so both sides have to be walked in the same key order.
    auto names = [](const auto& map) {
        std::vector<std::string> out;
        for (const auto& entry : map)
            out.push_back(entry.first);
        return out;
    };
    // Compares the names first and the kinds after that. The ASSERT returns from this lambda only,
    // not from the test, yet that is enough to keep at(name) from throwing on a property the
    // actual table lacks.
    auto sameKinds = [&](const TelemetryAllowlist::Properties& actual, const TelemetryAllowlist::Properties& expected,
                         const std::string& where) {
        ASSERT_EQ(names(actual), names(expected)) << where;
        for (const auto& [name, kind] : expected)
            EXPECT_TRUE(actual.at(name) == kind) << where << " " << name;
    };
    sameKinds(TelemetryAllowlist::common(), common, "common");
    // This ASSERT stands in the test body and so ends the test: the loop after it may look up each
    // expected event with at() without meeting an absent one.
    ASSERT_EQ(names(TelemetryAllowlist::events()), names(events));
    for (const auto& [event, properties] : events)
        sameKinds(TelemetryAllowlist::events().at(event), properties, event);
}

// The filter drops single properties and keeps the rest. "beta" is no known build and "1.2 beta"
// is no version, so those two go while the three valid ones stay unchanged.
TEST(TelemetryAllowlist, CommonFilterDropsValuesItsKindsReject)
{
    TelemetryProperties kept = TelemetryAllowlist::filterCommon(
        {{"$lib", "pemblit"}, {"build", "beta"}, {"$app_version", "1.2 beta"}, {"$app_build", "42"}, {"arch", "x86_64"}});
    EXPECT_EQ(kept, (TelemetryProperties{{"$lib", "pemblit"}, {"$app_build", "42"}, {"arch", "x86_64"}}));
}

} // namespace
