/*
 * Checks the transcript through the text it leaves on disk: the form of a line, the file's mode,
 * what is redacted and what is shortened. The fixture opens a transcript in a temporary folder
 * with a loop whose clock the test sets, so times in the expected lines are exact. Redaction
 * happens when a line is recorded, whereas shortening is a separate step that callers take by
 * passing text through payload first. The error objects at the end are tested without a file,
 * since static functions build them.
 */
#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/Engine/Shell/HelperFiles.h"
#include "PemblitCore/Engine/Shell/HelperTranscript.h"
#include "PemblitCore/Engine/Shell/SHA256Hex.h"
#include "ShellTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

// The fillers used here are letters of the Base64 alphabet, so a run passes for Base64 and only
// its length decides whether it is shortened.
std::string base64Run(size_t length, char filler = 'Q')
{
    std::string text(length, filler);
    return text;
}

class HelperTranscriptTest : public ::testing::Test {
protected:
    // Each call opens the same file again with its own keys and counters. The check reports a
    // failed open here, before a caller uses the pointer.
    std::shared_ptr<HelperTranscript> open(bool full = false)
    {
        auto transcript = HelperTranscript::open(file, full, loop);
        EXPECT_TRUE(transcript);
        return transcript;
    }
    std::string text() const { return readText(file); }

    TempFolder folder;
    std::string file = folder / "transcript.jsonl";
    // Starts at a fraction to show that times are not rounded.
    JSLoop loop{1234.5};
};

TEST_F(HelperTranscriptTest, WritesOneCompactLinePerRecordWithTimeAndKindFirst)
{
    auto transcript = open();
    transcript->record("out", JSObject{{"line", "{\"type\":\"state\"}"}, {"n", 2}});
    loop.setNow(1300);
    transcript->record("exit", JSObject{{"code", 0}, {"k", "payload keys are assigned over"}});
    // The payload's "k" replaces the kind but stays in second place, as merging overwrites a key
    // where it stands. A whole time is written without a decimal point.
    EXPECT_EQ(text(), "{\"t\":1234.5,\"k\":\"out\",\"line\":\"{\\\"type\\\":\\\"state\\\"}\",\"n\":2}\n"
                      "{\"t\":1300,\"k\":\"payload keys are assigned over\",\"code\":0}\n");
    EXPECT_EQ(::access(file.c_str(), F_OK), 0);
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only the owner may read or write the transcript.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HelperTranscriptTest, AppendsToAnExistingFileAndGivesNoObjectWhenItCannotOpen)
{
    std::ofstream(file) << "old\n";
    open()->record("exit", JSObject{{"code", 1}});
    EXPECT_EQ(text(), "old\n{\"t\":1234.5,\"k\":\"exit\",\"code\":1}\n");
    // A missing folder is not created; the caller gets a null pointer and has to run without a
    // transcript.
    EXPECT_EQ(HelperTranscript::open(folder / "missing/transcript.jsonl", false, loop), nullptr);
}

TEST_F(HelperTranscriptTest, AnExistingFileIsMadePrivate)
{
    std::ofstream(file) << "old\n";
    // Set explicitly because the mode of a newly created file depends on the umask. Opening the
    // transcript must then narrow it to 0600.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(open());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HelperTranscriptTest, RegisteredKeysAreRedactedInTheirEscapedFormWherever)
{
    auto transcript = open();
    // The quote and the backslash are both escaped in JSON, so the key reads k\"ey\\1 in the
    // finished line. A search for its plain form would miss it there.
    JSString key("k\"ey\\1");
    transcript->addKey(key);
    // Adding a key twice must not change the result, and an empty key must be ignored because it
    // would match at every position.
    transcript->addKey(key);
    transcript->addKey("");
    transcript->addKey("plain-key");
    transcript->record("http", JSObject{{"body", JSString("{\"auth\":\"") + key + JSString("\"}")},
                                        {key, "as a key too"},
                                        {"other", "x plain-key y plain-key"}});
    // Property names are redacted like values, and a key that occurs twice in one text is replaced
    // both times.
    EXPECT_EQ(text(), "{\"t\":1234.5,\"k\":\"http\",\"body\":\"{\\\"auth\\\":\\\"[redacted]\\\"}\","
                      "\"[redacted]\":\"as a key too\",\"other\":\"x [redacted] y [redacted]\"}\n");
}

TEST_F(HelperTranscriptTest, IncomingSetKeyIsRedactedFromItsFirstLineOn)
{
    auto transcript = open();
    // The key has to be registered before this very line is written, or its first appearance would
    // be recorded in full. The expected text has lost the space after the comma, as the message is
    // serialised again.
    transcript->recordIncoming(R"({"type":"setKey", "key":"my key","extra":1})");
    // An empty key is written as it is, and the key registered before stays in force for the lines
    // that follow.
    transcript->recordIncoming(R"({"type":"setKey","key":""})");
    transcript->recordIncoming("not json");
    transcript->recordIncoming(R"({"type":"listen","note":"said my key aloud"})");
    transcript->record("http", JSObject{{"body", "Bearer my key"}});
    // Incoming messages keep their text under "line" and the http record under "body", so the kind
    // decides which one is collected.
    std::vector<std::string> recorded;
    for (const JSValue& line : readLines(file))
        recorded.push_back(line[line["k"] == JSValue("in") ? "line" : "body"].jsString().utf8());
    EXPECT_EQ(recorded, (std::vector<std::string>{
                            R"({"type":"setKey","key":"[redacted]","extra":1})",
                            R"({"type":"setKey","key":""})",
                            "not json",
                            R"({"type":"listen","note":"said [redacted] aloud"})",
                            "Bearer [redacted]",
                        }));
}

TEST_F(HelperTranscriptTest, KeyShapedTextIsRedactedEvenUnregistered)
{
    auto transcript = open();
    struct Case {
        const char* input;
        const char* written;
    };
    // The prefix must be followed by at least eight letters, digits, hyphens or underscores. The
    // match takes in as many as follow and ends at the first other character, which is why "!rest"
    // survives.
    std::vector<Case> cases = {
        {"Bearer sk-abcDEF12", "Bearer [redacted]"},
        {"sk-proj_a-b_c-d_e!rest", "[redacted]!rest"},
        {"sk-abcdefg", "sk-abcdefg"},    // seven characters are not enough
        {"SK-abcdefgh", "SK-abcdefgh"},  // case-sensitive prefix
        {"xsk-abcdefgh", "x[redacted]"}, // no anchors
    };
    for (const Case& c : cases)
        transcript->record("in", JSObject{{"line", c.input}});
    std::vector<JSValue> lines = readLines(file);
    // Stops the test on a missing line, since the loop below indexes both lists together.
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[i]["line"], JSValue(cases[i].written)) << cases[i].input;
}

TEST_F(HelperTranscriptTest, PayloadShortensLongBase64Texts)
{
    auto transcript = open();
    // One character over the limit: 512 are kept, 513 are replaced. The marker holds the length
    // and the first 12 digits of the hash, so equal payloads can still be recognised.
    std::string long513 = base64Run(513);
    std::string marker = "<base64 513 " + SHA256Hex::digest(long513).substr(0, 12) + ">";
    // Line breaks and padding do not stop a text from counting as Base64, but they are part of the
    // length and the hash: 300 + 1 + 300 + 2 + 1 = 604.
    std::string withBreaks = base64Run(300) + "\n" + base64Run(300, 'w') + "\r\n=";
    struct Case {
        std::string input;
        std::string output;
    };
    // The texts with '-' or '_' are 600 characters long and still kept, since only the standard
    // alphabet counts. A text that parses as JSON is written anew even if nothing is shortened, so
    // 1.50 becomes 1.5 and " 10 " loses its spaces. Two objects on separate lines are not one JSON
    // text and stay as they are.
    std::vector<Case> cases = {
        {base64Run(512), base64Run(512)},
        {long513, marker},
        {base64Run(300) + "-" + base64Run(299), base64Run(300) + "-" + base64Run(299)},
        {base64Run(300) + "_" + base64Run(299), base64Run(300) + "_" + base64Run(299)},
        {withBreaks, "<base64 " + std::to_string(withBreaks.size()) + " " +
                         SHA256Hex::digest(withBreaks).substr(0, 12) + ">"},
        // JSON texts come back re-serialised, each string elided on its own.
        {"{ \"audio\" : \"" + long513 + "\", \"n\": 1.50, \"list\": [\"" + long513 + "\", true, null] }",
         "{\"audio\":\"" + marker + "\",\"n\":1.5,\"list\":[\"" + marker + "\",true,null]}"},
        {"\"" + long513 + "\"", "\"" + marker + "\""},
        {" 10 ", "10"},
        // Not JSON: one string, kept when it is not Base64.
        {"{\"a\":1}\n{\"b\":2}\n", "{\"a\":1}\n{\"b\":2}\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transcript->payload(JSString(c.input)).utf8(), c.output) << c.input.substr(0, 40);

    // Full mode returns each input unchanged, without even the rewriting of JSON.
    auto full = HelperTranscript::open(folder / "full.jsonl", true, loop);
    for (const Case& c : cases)
        EXPECT_EQ(full->payload(JSString(c.input)).utf8(), c.input);
}

TEST_F(HelperTranscriptTest, FullModeStillRedactsKeys)
{
    // Full mode turns off the shortening only; keys are still replaced when the line is recorded.
    auto transcript = open(true);
    transcript->addKey("secret-value");
    transcript->record("wsSend", JSObject{{"w", 1}, {"data", transcript->payload("a secret-value b")}});
    EXPECT_EQ(text(), "{\"t\":1234.5,\"k\":\"wsSend\",\"w\":1,\"data\":\"a [redacted] b\"}\n");
}

TEST_F(HelperTranscriptTest, ElisionHashMatchesNode)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    // Lengths around the 55/56 and 64-byte block edges, and multi-byte text.
    std::string script =
        "const c=require('crypto');const out=[];"
        "for(let n=0;n<=130;n++)out.push(c.createHash('sha256').update('a'.repeat(n)).digest('hex'));"
        "out.push(c.createHash('sha256').update('h\\u00e9llo \\u{1F600}','utf8').digest('hex'));"
        "process.stdout.write(out.join('\\n'))";
    // Node.js hashes the same texts, so the expected digests come from a separate implementation.
    std::string expected = testsupport::NodeOracle::run({"-e", script}).output;
    std::string ours;
    // Padding takes at least nine bytes: 55 + 9 = 64 still fills one block, while 56 needs a
    // second. The same edge returns at 119 and 120, so going up to 130 covers it twice.
    for (size_t n = 0; n <= 130; ++n)
        ours += SHA256Hex::digest(std::string(n, 'a')) + "\n";
    // These bytes are the UTF-8 form of the script's text. No newline follows, because the script
    // joins its digests without a final one.
    ours += SHA256Hex::digest("h\xC3\xA9llo \xF0\x9F\x98\x80");
    EXPECT_EQ(ours, expected);
}

TEST_F(HelperTranscriptTest, CountersAreSeparateSeriesFromOne)
{
    // The calls are mixed on purpose: the last nextProcess must give 3 although requests and
    // sockets were counted in between.
    auto transcript = open();
    EXPECT_EQ(transcript->nextProcess(), 1);
    EXPECT_EQ(transcript->nextProcess(), 2);
    EXPECT_EQ(transcript->nextRequest(), 1);
    EXPECT_EQ(transcript->nextSocket(), 1);
    EXPECT_EQ(transcript->nextSocket(), 2);
    EXPECT_EQ(transcript->nextProcess(), 3);
}

TEST_F(HelperTranscriptTest, EnvironmentChoosesFileAndFullMode)
{
    struct Case {
        const char* record;
        const char* full;
        bool exists;
        bool fullMode;
    };
    std::string path = folder / "env.jsonl";
    // A null pointer leaves the variable unset, which differs from setting it to an empty string.
    // An empty file name gives no transcript, even with full mode requested. Full mode needs
    // exactly "1"; "01" and "yes" leave it off.
    std::vector<Case> cases = {
        {nullptr, nullptr, false, false},     {"", "1", false, false},
        {path.c_str(), nullptr, true, false}, {path.c_str(), "1", true, true},
        {path.c_str(), "01", true, false},    {path.c_str(), "yes", true, false},
    };
    for (const Case& c : cases) {
        std::map<JSString, JSString> environment;
        if (c.record) environment[JSString("PEMBLIT_RECORD")] = JSString(c.record);
        if (c.full) environment[JSString("PEMBLIT_RECORD_FULL")] = JSString(c.full);
        auto transcript = HelperTranscript::fromEnvironment(environment, loop);
        EXPECT_EQ(transcript != nullptr, c.exists) << (c.record ? c.record : "(unset)");
        if (transcript) {
            EXPECT_EQ(transcript->full(), c.fullMode) << (c.full ? c.full : "(unset)");
        }
    }
}

TEST(HelperTranscriptErrorsTest, ErrorObjects)
{
    // A code that is undefined, 0 or an empty string is left out of the object instead of being
    // written as an empty field.
    EXPECT_EQ(compact(HelperTranscript::failure("Error", "m", JSValue())),
              R"({"error":{"name":"Error","message":"m"}})");
    EXPECT_EQ(compact(HelperTranscript::failure("Error", "m", 0)),
              R"({"error":{"name":"Error","message":"m"}})");
    EXPECT_EQ(compact(HelperTranscript::failure("Error", "m", "")),
              R"({"error":{"name":"Error","message":"m"}})");
    // From an exception the name, message and code are read according to its type. The timeout
    // carries a numeric code, a NodeError a text code, and a plain JSError none.
    EXPECT_EQ(compact(HelperTranscript::failure(std::make_exception_ptr(FetchError::timeout()))),
              R"({"error":{"name":"TimeoutError",)"
              R"("message":"The operation was aborted due to timeout","code":23}})");
    EXPECT_EQ(
        compact(HelperTranscript::failure(std::make_exception_ptr(FetchError("TypeError", "fetch failed")))),
        R"({"error":{"name":"TypeError","message":"fetch failed"}})");
    EXPECT_EQ(compact(HelperTranscript::failure(
                  std::make_exception_ptr(HelperFiles::NodeError::fromErrno(ENOENT, "open", "/x")))),
              R"({"error":{"name":"Error",)"
              R"("message":"ENOENT: no such file or directory, open '/x'","code":"ENOENT"}})");
    EXPECT_EQ(compact(HelperTranscript::failure(std::make_exception_ptr(JSError("Coding session stopped")))),
              R"({"error":{"name":"Error","message":"Coding session stopped"}})");

    struct Case {
        const char* message;
        const char* line;
    };
    // The code is read from the end of the message and must be an E followed by capital letters
    // only. A trailing space or the digit in "E2BIG" prevents the match, and the object then has
    // just a name and message.
    for (const Case& c : std::vector<Case>{
             {"spawn /usr/bin/git ENOENT",
              R"({"name":"Error","message":"spawn /usr/bin/git ENOENT","code":"ENOENT"})"},
             {"spawn codex EACCES", R"({"name":"Error","message":"spawn codex EACCES","code":"EACCES"})"},
             {"spawn codex ENOENT ", R"({"name":"Error","message":"spawn codex ENOENT "})"},
             {"spawn codex E2BIG", R"({"name":"Error","message":"spawn codex E2BIG"})"},
             {"", R"({"name":"Error","message":""})"},
         }) {
        EXPECT_EQ(compact(HelperTranscript::spawnFailure(JSError(c.message))["error"]), c.line) << c.message;
    }
}

} // namespace
