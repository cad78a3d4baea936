/*
 * Feeds byte chunks to LineReader and checks the lines that come out, above all where a line break
 * or a UTF-8 character is cut between chunks. One table of cases goes both through the reader and,
 * as JSON, through a Node script whose answer is the expected result. Two further tests state the
 * key rules directly and so run without Node as well.
 */
#include "AgentTestSupport.h"

#include "PemblitCore/Agents/LineReader.h"
#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

using Chunks = std::vector<std::vector<uint8_t>>;

std::vector<uint8_t> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Every line the reader gives for the chunks, the unfinished rest last.
std::vector<JSString> readAll(const Chunks& chunks)
{
    LineReader reader;
    std::vector<JSString> lines;
    // feed() returns its lines by chunk; end() then gives the rest, or nothing if the input
    // stopped at a line break.
    for (const auto& chunk : chunks)
        for (JSString& line : reader.feed(chunk))
            lines.push_back(std::move(line));
    if (auto rest = reader.end()) lines.push_back(*rest);
    return lines;
}

struct Case {
    const char* name;
    Chunks chunks;
};

// Both passes over the table use the same order, so a case's index links its lines to Node's
// answer.
const std::vector<Case>& cases()
{
    // The literals with separators are broken up after each hex escape because a following b or c
    // would be read as one more hex digit.
    static const std::vector<Case> list = {
        {"crlf in one chunk", {bytes("a\r\nb\n")}},
        {"cr then lf in the next chunk", {bytes("a\r"), bytes("\nb\n")}},
        {"cr cr lf", {bytes("\r\r\n")}},
        {"lf lf", {bytes("a\n\n")}},
        {"lone cr ends a line", {bytes("a\rb\rc")}},
        {"euro split across chunks", {{'x', 0xE2, 0x82}, {0xAC, '\n'}}},
        {"four-byte character split three ways", {{0xF0, 0x9F}, {0x98}, {0x80, '!', '\n'}}},
        {"complete four-byte character at the end", {{'a', 0xF0, 0x9F, 0x98, 0x80}, {'\n'}}},
        {"invalid start is replaced at once", {{'a', 0xE0, 0x80}, {'b', '\n'}}},
        {"stray continuation bytes", {{0x80, 0x80, 0x80}, {0x80, '\n'}}},
        {"lead without continuation", {{'a', 0xC3}, {'b', '\n'}}},
        {"line separators inside a JSON line",
         {bytes("{\"t\":\"a\xE2\x80\xA8"
                "b\xE2\x80\xA9"
                "c\"}\n")}},
        {"line separator split across chunks", {{'a', 0xE2, 0x80}, {0xA8, 'b', '\n'}}},
        {"held back until a separator", {bytes("ab"), bytes("cd"), bytes("e\nf")}},
        {"unfinished last line", {bytes("abc")}},
        {"empty chunks", {{}, bytes("a"), {}, bytes("\n")}},
        {"bom kept", {{0xEF, 0xBB, 0xBF, 'a', '\n'}}},
        {"cr at end of input", {bytes("a\r")}},
    };
    return list;
}

TEST(LineReaderTest, SplitsLikeNodeReadline)
{
    // Builds an array of cases, each an array of chunks, each an array of byte values. The second
    // case becomes [[97,13],[10,98,10]]. Numbers are used because a chunk may hold half a
    // character, which JSON text could not carry.
    std::string request = "[";
    for (size_t i = 0; i < cases().size(); ++i) {
        request += i ? ",[" : "[";
        for (size_t j = 0; j < cases()[i].chunks.size(); ++j) {
            request += j ? ",[" : "[";
            for (size_t k = 0; k < cases()[i].chunks[j].size(); ++k)
                request += (k ? "," : "") + std::to_string(cases()[i].chunks[j][k]);
            request += "]";
        }
        request += "]";
    }
    request += "]";
    std::string answer = runNode(oraclesFolder() + "/readline.js", request);
    if (answer.empty()) GTEST_SKIP() << "node not found";
    JSValue expected = JSON::parse(JSString(answer));
    ASSERT_TRUE(expected.isArray());
    ASSERT_EQ(expected.arrayValue()->size(), cases().size());
    for (size_t i = 0; i < cases().size(); ++i) {
        std::vector<JSValue> lines;
        for (const JSString& line : readAll(cases()[i].chunks))
            lines.emplace_back(line);
        EXPECT_EQ(JSValue(lines), (*expected.arrayValue())[i]) << cases()[i].name;
    }
}

TEST(LineReaderTest, KeepsTheUnfinishedLineAcrossChunks)
{
    LineReader reader;
    // A CR ends the line at once, without waiting to see whether an LF follows.
    EXPECT_TRUE(reader.feed(bytes("a\r")).size() == 1);
    // The LF belongs to the CR before it: no empty line.
    EXPECT_EQ(reader.feed(bytes("\nb\n")), std::vector<JSString>{JSString("b")});
    EXPECT_EQ(reader.end(), std::nullopt);
    EXPECT_TRUE(reader.feed(bytes("abc")).empty());
    EXPECT_EQ(reader.end(), JSString("abc"));
    // end() hands the rest out once; a second call finds nothing.
    EXPECT_EQ(reader.end(), std::nullopt);
}

TEST(LineReaderTest, LineAndParagraphSeparatorsStayInTheLine)
{
    LineReader reader;
    std::vector<JSString> lines = reader.feed(bytes("{\"t\":\"a\xE2\x80\xA8"
                                                    "b\"}\n"));
    // JSON allows these two characters unescaped inside a string. Splitting at them would cut one
    // message into two pieces that do not parse.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(JSON::parse(lines[0])["t"], JSValue(JSString(u"a\u2028b")));
}

} // namespace
