/*
 * Feeds JSON text to the PetState and AgentReadiness decoders and checks what is accepted, what is
 * read and what is written back. Many cases start from one valid state: a helper replaces or
 * removes one top-level member, and the result goes through PetState::fromJSON. Rejection means a
 * DecodeError, and a fault deep inside a task, model or project rejects the whole state. Later
 * tests compare written JSON as text, so key names and key order count too. Text conversion is
 * checked separately with generated strings, using the string class's own UTF-8 output as the
 * reference.
 */
#include "Pemblit/State/AgentReadiness.h"
#include "Pemblit/State/PetState.h"
#include "Pemblit/State/RecordReader.h"
#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

using namespace Pemblit;

namespace {

// A minimal valid state; each case edits one member of it.
const char* baseState = R"({"tasks":[{"id":"t1","title":"Title","status":"done"}],"projects":[],
  "models":[],"claudeReady":false,"config":{"cwd":"/p","codingModel":"m"},"listening":false,
  "connected":true,"partial":"","status":"Ready","error":"","hasKey":true})";

// A null pointer for json removes the member, while the text "null" stores a JSON null; the cases
// rely on that difference. The base is parsed afresh on each call, so one case's edit cannot reach
// another.
std::string edited(const std::string& key, const char* json)
{
    pemblit::JSValue v = pemblit::JSON::parse(std::string_view(baseState));
    pemblit::JSObject o = *v.objectValue();
    if (json)
        o.set(key, pemblit::JSON::parse(std::string_view(json)));
    else
        o.remove(key);
    return pemblit::JSON::stringifyUTF8(o);
}

// Replaces the whole task list with this one task. The joined string is a temporary, but it lives
// until edited() returns, so the pointer from c_str() stays valid for the call.
std::string withTask(const char* taskJSON) { return edited("tasks", (std::string("[") + taskJSON + "]").c_str()); }

// The JSON is held as a std::string because the helpers return temporaries; a plain pointer into
// one would dangle once the table was built.
struct Case {
    const char* name;
    std::string json;
    bool accepted;
};

} // namespace

TEST(PetStateDecoding, AcceptsAndRejectsWholeValues)
{
    // Missing and null are tested apart. An optional member may be either: activeProjectId is
    // accepted as null and partialVoiceRequestId when absent. A required one may not: claudeReady
    // is rejected as null and hasKey when absent. An empty config object passes although leaving
    // config out does not, and a number such as 1 does not stand in for a flag.
    const Case cases[] = {
        {"base", baseState, true},
        {"no partial request id", edited("partialVoiceRequestId", nullptr), true},
        {"null active project", edited("activeProjectId", "null"), true},
        {"review delay and canceled", edited("canceled", R"({"id":"x","until":5.5})"), true},
        {"no partial", edited("partial", nullptr), false},
        {"no error", edited("error", nullptr), false},
        {"no hasKey", edited("hasKey", nullptr), false},
        {"null claudeReady", edited("claudeReady", "null"), false},
        {"flag given as number", edited("listening", "1"), false},
        {"status as number", edited("status", "3"), false},
        {"empty config", edited("config", "{}"), true},
        {"config missing", edited("config", nullptr), false},
        {"config cwd of wrong type", edited("config", R"({"cwd":4})"), false},
        {"canceled without until", edited("canceled", R"({"id":"x"})"), false},
        {"reviewDelay as text", edited("reviewDelay", R"("3000")"), false},
        {"whole references", withTask(R"({"id":"a","title":"t","status":"s","references":3})"), true},
        {"fractional references", withTask(R"({"id":"a","title":"t","status":"s","references":2.5})"), false},
        {"hasPrompt as number", withTask(R"({"id":"a","title":"t","status":"s","hasPrompt":1})"), false},
        {"task without title", withTask(R"({"id":"a","status":"s"})"), false},
        {"null optional field", withTask(R"({"id":"a","title":"t","status":"s","diff":null})"), true},
        {"changed files with a number", withTask(R"({"id":"a","title":"t","status":"s","changedFiles":["a",1]})"), false},
        {"latency with text", withTask(R"({"id":"a","title":"t","status":"s","latency":{"queuedAt":"x"}})"), false},
        {"agent without name", withTask(R"({"id":"a","title":"t","status":"s","agent":{"model":"m"}})"), false},
        {"mark with fractional number",
         withTask(R"({"id":"a","title":"t","status":"s","review":{"screenshots":1,"marks":[{"number":1.5,"shape":"loop","heading":"h"}]}})"),
         false},
        {"model without efforts",
         edited("models", R"([{"agent":"codex","id":"m","name":"M","description":"d"}])"), false},
        {"project agent as text", edited("projects", R"([{"id":"p","cwd":"/p","name":"P","agent":"codex"}])"), false},
        {"not an object", "[]", false},
        {"not JSON", "{", false},
    };
    for (const Case& c : cases) {
        bool accepted = true;
        // Only DecodeError counts as a rejection. Any other exception leaves the loop and fails
        // the test, so the broken text "{" must also surface as a DecodeError and not as a
        // parser's own error type.
        try {
            PetState::fromJSON(c.json);
        } catch (const DecodeError&) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.name;
    }
}

TEST(PetStateDecoding, ReadsFieldsAndRoundTrips)
{
    PetState s = PetState::fromJSON(edited("tasks", R"([{"id":"a","title":"t","status":"editing","references":3,
        "latency":{"queuedAt":1.5},"agent":{"agent":"claude","fast":true},"createdAt":12.25}])"));
    // ASSERT ends the test here on a wrong count, so tasks[0] below is not read from an empty
    // list.
    ASSERT_EQ(s.tasks.size(), 1u);
    EXPECT_EQ(s.tasks[0].references, 3);
    EXPECT_EQ(s.tasks[0].latency->at("queuedAt"), 1.5);
    // The two empty values are model and effort: members left out of the JSON stay unset and are
    // not filled with a default.
    EXPECT_EQ(s.tasks[0].agent, (AgentChoice{"claude", std::nullopt, std::nullopt, true}));
    EXPECT_EQ(s.config, (ProjectConfig{"/p", "m"}));
    // The base state has no activeProjectId, and its absence reads as no value.
    EXPECT_FALSE(s.activeProjectId);

    // Decoding the written value and writing it again must give the same text, which covers the
    // members not compared one by one above.
    PetState again = PetState::decode(s.toJSON());
    EXPECT_EQ(pemblit::JSON::stringifyUTF8(again.toJSON()), pemblit::JSON::stringifyUTF8(s.toJSON()));
    // Unset optionals are left out and not written as null, whereas the two config strings checked
    // next are written even when empty.
    EXPECT_EQ(pemblit::JSON::stringifyUTF8(AgentChoice{"codex", "m", std::nullopt, std::nullopt}.toJSON()),
              R"({"agent":"codex","model":"m"})");
    EXPECT_EQ(pemblit::JSON::stringifyUTF8(ProjectConfig{}.toJSON()), R"({"cwd":"","codingModel":""})");
}

TEST(PetStateDecoding, EveryMemberIsWrittenUnderTheKeyItIsReadFrom)
{
    // Every member of every record present, in the order the records write them.
    const std::string full = R"({"tasks":[{"id":"a","title":"t","instruction":"i","status":"editing","source":"s",)"
        R"("sourceKind":"pushToTalk","result":"r","resultTitle":"rt","previewTitle":"pt","diff":"d","references":3,)"
        R"("hasPrompt":true,"outcome":"applied","changedFiles":["x.c","y.c"],"createdAt":1.5,"projectId":"p",)"
        R"("agent":{"agent":"codex","model":"m","effort":"high","fast":false},"startedAt":2,"finishedAt":3,)"
        R"("appliedAt":4,"latency":{"queuedAt":0.5},"sendsAt":5,"review":{"marks":[{"number":1,"shape":"loop",)"
        R"("heading":"h","imagePath":"/m.png"}],"screenshots":2},"paused":false,"sendsIn":6}],)"
        R"("projects":[{"id":"p","cwd":"/p","name":"P","agent":{"agent":"claude"}}],"activeProjectId":"p",)"
        R"("models":[{"agent":"codex","id":"m","name":"M","description":"D","efforts":["low","high"],)"
        R"("defaultEffort":"low","fast":"f","isDefault":true}],"claudeReady":true,)"
        R"("config":{"cwd":"/p","codingModel":"m"},"listening":true,"connected":false,"partial":"pa",)"
        R"("partialVoiceRequestId":"v","status":"Ready","error":"e","hasKey":true,"reviewDelay":3000,)"
        R"("canceled":{"id":"c","until":7.5}})";
    // Exact text equality catches a member that is dropped, renamed or written in another place. A
    // new member is covered here only once it is added to the text above, at the position where
    // its record writes it. Neighbouring times differ (startedAt 2, finishedAt 3, appliedAt 4), so
    // swapping two of them shows as well.
    EXPECT_EQ(pemblit::JSON::stringifyUTF8(PetState::fromJSON(full).toJSON()), full);
}

TEST(PetStateDecoding, TextKeepsEveryCharacter)
{
    // ASCII runs of every length around the four-unit blocks, two- three- and four-byte forms,
    // and a lone surrogate, which cannot be UTF-8 and becomes U+FFFD.
    PetState s = PetState::fromJSON(edited("status", R"("abcdefg é東京🙂xyz\ud800!")"));
    EXPECT_EQ(s.status, "abcdefg \u00e9\u6771\u4eac\U0001F642xyz\uFFFD!");
    EXPECT_EQ(PetState::fromJSON(edited("status", R"("abc")")).status, "abc");
}

// Texts of every length around the eight-unit blocks and the stack buffer's size, built from
// pieces of each UTF-8 length (and lone surrogates), against the helper's own conversion.
TEST(PetStateDecoding, TextConversionMatchesTheHelpers)
{
    const std::u16string pieces[] = {u"a", u"bcdefgh", u"\u00e9", u"\u6771\u4eac", u"\U0001F642", u"\xD800",
                                     u"\xDC00", u"\x7F", u"\x80", u"\u07FF", u"\u0800", u"\uFFFF"};
    // A fixed seed gives the same texts on every run, so a reported length and variant can be
    // reproduced. The sequence runs on across lengths, so changing the list of lengths changes the
    // texts after that point.
    uint32_t seed = 7;
    // Takes the upper bits of the generator's state, since the low bits of such a generator repeat
    // after short periods. The unsigned multiplication wraps by definition.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (size_t target : {0, 1, 7, 8, 9, 15, 16, 17, 31, 100, 4095, 4096, 4097, 20000}) {
        for (int variant = 0; variant < 6; ++variant) {
            std::u16string units;
            while (units.size() < target) {
                // Mostly ASCII, as diffs are; variant 0 is ASCII only.
                size_t pick = next() % 16;
                // There are 12 pieces, so draws 12 to 15 add a plain x.
                units += variant == 0 || pick >= std::size(pieces) ? u"x" : pieces[pick];
            }
            // A longer piece can overshoot: with a target of 8, seven units plus "bcdefgh" make
            // 14, cut back to 8 here. The cut may also split a surrogate pair and leave half of it
            // at the end, which is one more case to convert.
            units.resize(target);
            pemblit::JSString s{std::u16string_view(units)};
            EXPECT_EQ(RecordReader::textOf(pemblit::JSValue(s), "t", "k"), s.utf8())
                << "length " << target << " variant " << variant;
        }
    }
}

TEST(PetStateDecoding, InitialValue)
{
    PetState s = PetState::initial();
    EXPECT_TRUE(s.tasks.empty());
    EXPECT_EQ(s.status, "Getting ready…");
    EXPECT_FALSE(s.hasKey);
    // An unset reviewDelay stays distinguishable from a delay of zero.
    EXPECT_FALSE(s.reviewDelay);
}

TEST(AgentReadinessDecoding, MapIsOneValue)
{
    auto map = AgentReadiness::decodeMap(pemblit::JSON::parse(std::string_view(
        R"({"codex":{"status":"ready"},"claude":{"status":"signed_out","code":"E1"}})")));
    EXPECT_EQ(map.at("claude"), (AgentReadiness{"signed_out", "E1"}));
    // The codex entry is valid, yet the claude entry without a status makes the whole map fail; no
    // partial map is returned.
    EXPECT_THROW(AgentReadiness::decodeMap(pemblit::JSON::parse(std::string_view(
                     R"({"codex":{"status":"ready"},"claude":{"code":"E1"}})"))),
                 DecodeError);
}
