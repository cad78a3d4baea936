/*
 * Checks the error messages OpenAIClient::json gives for broken JSON, first against a fixed table
 * and then against what Node reports. The table's inputs are used twice: with their full expected
 * messages, and again beside generated mutations in the Node comparison. Both routes go through
 * one helper that turns a parse into its error text. Further tests cover the byte order mark and
 * very deep nesting.
 */
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/OpenAI/OpenAIClient.h"
#include "PemblitCore/OpenAI/V8JSON.h"

#include "Support/NodeOracle.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace pemblit;

namespace {

// Gives the error's message, or "<parsed>" when the text is accepted, so a case that wrongly
// parses shows up as a plain mismatch. Only JSError is caught; any other exception escapes to the
// test.
std::string readError(const std::string& text)
{
    try {
        OpenAIClient::json(std::vector<uint8_t>(text.begin(), text.end()));
    } catch (const JSError& error) {
        return error.message.utf8();
    }
    return "<parsed>";
}

struct Row {
    std::string input;
    std::string message;
};

const std::vector<Row>& wordedCases()
{
    static const std::vector<Row> rows = {
        {"", "Unexpected end of JSON input"},
        {"   ", "Unexpected end of JSON input"},
        {"[", "Unexpected end of JSON input"},
        {"tru", "Unexpected end of JSON input"},
        {"{\"a\":\"b\\", "Unexpected end of JSON input"},
        {"{", "Expected property name or '}' in JSON at position 1 (line 1 column 2)"},
        {"{1:2}", "Expected property name or '}' in JSON at position 1 (line 1 column 2)"},
        {"[1,]", "Unexpected token ']', \"[1,]\" is not valid JSON"},
        {"{\"a\":1,}", "Expected double-quoted property name in JSON at position 7 (line 1 column 8)"},
        {"{\"a\" 1}", "Expected ':' after property name in JSON at position 5 (line 1 column 6)"},
        {"[1 2]", "Expected ',' or ']' after array element in JSON at position 3 (line 1 column 4)"},
        {"{\"a\":1 \"b\":2}", "Expected ',' or '}' after property value in JSON at position 7 (line 1 column 8)"},
        {"01", "Unexpected number in JSON at position 1 (line 1 column 2)"},
        {"t\"", "Unexpected string in JSON at position 1 (line 1 column 2)"},
        {"-", "No number after minus sign in JSON at position 1 (line 1 column 2)"},
        {"1.", "Unterminated fractional number in JSON at position 2 (line 1 column 3)"},
        {"1e+", "Exponent part is missing a number in JSON at position 3 (line 1 column 4)"},
        {"\"abc", "Unterminated string in JSON at position 4 (line 1 column 5)"},
        {"\"\t\"", "Bad control character in string literal in JSON at position 1 (line 1 column 2)"},
        {"\"\\x\"", "Bad escaped character in JSON at position 2 (line 1 column 3)"},
        {"\"\\u12\"", "Bad Unicode escape in JSON at position 5 (line 1 column 6)"},
        {"undefined", "\"undefined\" is not valid JSON"},
        {"NaN", "\"NaN\" is not valid JSON"},
        {"True", "Unexpected token 'T', \"True\" is not valid JSON"},
        {"{} x", "Unexpected non-whitespace character after JSON at position 3 (line 1 column 4)"},
        {"[1,\r\n2 3]", "Expected ',' or ']' after array element in JSON at position 7 (line 2 column 3)"},
        {"[1,\r2 3]", "Expected ',' or ']' after array element in JSON at position 6 (line 2 column 3)"},
        {"[\n\n1 2]", "Expected ',' or ']' after array element in JSON at position 5 (line 3 column 3)"},
        {"{\"x\":1,\"y\"", "Unexpected end of JSON input"},
        {"{\"a\" : 1 , \"b\" 2}", "Unexpected number in JSON at position 15 (line 1 column 16)"},
        {"abcdefghijklmnopqrstuvwxyz", "Unexpected token 'a', \"abcdefghij\"... is not valid JSON"},
        {"{\"name\": \"value\", \"list\": [1, 2, x, 4, 5, 6, 7]}",
         "Unexpected token 'x', ...\"\": [1, 2, x, 4, 5, 6\"... is not valid JSON"},
        {"{\"output\": [1, 2, 3, 4, 5, 6, 7, x]}", "Unexpected token 'x', ...\" 5, 6, 7, x]}\" is not valid JSON"},
        {"nul", "Unexpected end of JSON input"},
        {"nulL", "Unexpected token 'L', \"nulL\" is not valid JSON"},
        {"fals1", "Unexpected number in JSON at position 4 (line 1 column 5)"},
        {"\"\\u00e", "Bad Unicode escape in JSON at position 6 (line 1 column 7)"},
        {"[1,2", "Expected ',' or ']' after array element in JSON at position 4 (line 1 column 5)"},
        {"{\"a\"", "Expected ':' after property name in JSON at position 4 (line 1 column 5)"},
        {"-x", "No number after minus sign in JSON at position 1 (line 1 column 2)"},
    };
    return rows;
}

// Texts the differential run adds: mutations of a valid document, fixed seed.
std::vector<std::string> mutatedCases()
{
    const std::string valid = "{\"output\": [{\"content\": [{\"type\": \"output_text\", \"text\": \"Hi\\n\"}]}], "
                              "\"n\": -1.5e+3, \"ok\": true, \"none\": null, \"list\": [0, false, \"\\u00e9\"]}";
    const std::string alphabet = "{}[]:,\"\\-+.eE0123456789tfnrlsua \t\r\nxT/";
    // The generator's sequence is fixed by the C++ standard, so this seed yields the same texts on
    // each run and a failure can be repeated.
    std::mt19937 random(20240601);
    std::vector<std::string> out;
    for (int i = 0; i < 400; ++i) {
        std::string text = valid;
        // One to three edits, each of which replaces a character, erases up to four, or cuts off
        // the rest of the text.
        int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random() % 4); break;
            default: text = text.substr(0, at); break;
            }
            // An edit at index 0 can leave nothing, and another round would then take a remainder
            // by a size of zero.
            if (text.empty()) break;
        }
        out.push_back(text);
    }
    return out;
}

std::string withoutLocation(const std::string& message)
{
    size_t at = message.find(" (line ");
    return at == std::string::npos ? message : message.substr(0, at);
}

} // namespace

TEST(V8JSONWording, MatchesTheV8Messages)
{
    for (const Row& row : wordedCases())
        EXPECT_EQ(readError(row.input), row.message) << "input: " << row.input;
}

TEST(V8JSONWording, ReadsValidBodiesWithTheRuntimeParser)
{
    // The body starts with a UTF-8 byte order mark, which must not reach the parser.
    std::string body = "\xEF\xBB\xBF{\"a\":[1,2]}";
    JSValue value = OpenAIClient::json(std::vector<uint8_t>(body.begin(), body.end()));
    EXPECT_EQ(value, JSON::parse(std::string_view("{\"a\":[1,2]}")));
    // The mark is dropped once only; a second one is text the parser refuses.
    std::string twice = "\xEF\xBB\xBF\xEF\xBB\xBF{}";
    EXPECT_EQ(readError(twice), "Unexpected token '\xEF\xBB\xBF', \"\xEF\xBB\xBF{}\" is not valid JSON");
}

TEST(V8JSONWording, DeepNestingIsValidatedWithoutRecursion)
{
    // Deeper than the runtime reader accepts: its own message is the answer, as the
    // validator finds nothing wrong.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    // Searching backwards from index 0 can only match at the start, so this tests the prefix and
    // leaves the exact position open.
    EXPECT_EQ(readError(deep).rfind("Invalid JSON at position ", 0), 0u);
    // Nothing is closed here, so the validator does find a mistake, at the very end, with every
    // bracket still open.
    std::string broken(100000, '[');
    EXPECT_EQ(readError(broken), "Unexpected end of JSON input");
}

TEST(V8JSONWording, AgreesWithNodeOnTheMessagePrefix)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    std::vector<std::string> texts;
    // The order matters from here on: the answer at an index belongs to the text at that index.
    for (const Row& row : wordedCases())
        texts.push_back(row.input);
    for (const std::string& text : mutatedCases())
        texts.push_back(text);

    JSArray list;
    for (const std::string& text : texts)
        list.push_back(JSString(text));
    testsupport::TemporaryFolder folder("pemblit-json-cases");
    const std::string path = folder.write("cases.json", JSON::stringifyUTF8(JSValue(list)));

    const auto run = testsupport::NodeOracle::run(
        {testsupport::NodeOracle::source("Sources/PemblitCore/OpenAI/Tests/oracles/json_parse_errors.js"), path});
    // A failed run must end the test before its output is parsed as JSON.
    ASSERT_TRUE(run.ok());
    const std::string& output = run.output;

    JSValue messages = JSON::parse(std::string_view(output));
    ASSERT_TRUE(messages.isArray());
    // The loop below indexes both lists with one counter, so their sizes must agree first.
    ASSERT_EQ(messages.arrayValue()->size(), texts.size());
    int compared = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const JSValue& expected = (*messages.arrayValue())[i];
        if (expected.isNull()) continue; // still valid after mutation
        ++compared;
        // Node's list is compared without line and column, so those are checked by the table
        // alone.
        EXPECT_EQ(withoutLocation(readError(texts[i])), expected.jsString().utf8()) << "input: " << texts[i];
    }
    // Mutations that leave valid JSON are skipped above. This bound fails the test if so many were
    // skipped that little was compared.
    EXPECT_GT(compared, 300);
}
