/*
 * Compares the error texts of NodeArguments and NodeFS with Node's own. Awkward strings that each
 * hold a NUL are passed as an argument, as a working folder and as a file path, and a Node script
 * is given the same inputs in the same order. The remaining tests cover input that is accepted and
 * the errors of real files, folders and a FIFO.
 */
#include "AgentTestSupport.h"

#include "PemblitCore/Agents/NodeArguments.h"
#include "PemblitCore/Agents/NodeFS.h"
#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

JSString units(std::u16string_view text)
{
    return JSString(text);
}

std::u16string repeated(std::u16string_view piece, size_t count)
{
    std::u16string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Texts that each hold a NUL, chosen for util.inspect's quoting, escaping and cutting.
std::vector<JSString> samples()
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length. A plain literal would end at its first NUL, and the
    // sample would lose the very character under test.
    std::vector<JSString> list = {
        units(u"a\0b"sv),
        units(u"it's\0"sv),
        units(u"it's \"x\"\0"sv),
        units(u"it's \"x\" `y`\0"sv),
        units(u"it's \"x\" ${y}\0"sv),
        units(u"\b\t\n\v\f\r\x1b\x7f\x85\x9f\\\0"sv),
        units(u"\xD83D\xDE00 pair, lone \xD800 and \xDC00\0 end \xD83D"sv),
        units(u"caf\u00e9 \u2028\0"sv),
    };
    // Each generated sample starts with this NUL, which counts towards its length: 25 times "ab\n"
    // makes 76 units, and the "c" in the next one brings it to 77.
    std::u16string base(1, u'\0');
    // Around the 77-unit split and the 128-unit cut, with and without line feeds.
    list.push_back(units(base + repeated(u"ab\n", 25)));
    list.push_back(units(base + repeated(u"ab\n", 25) + u"c"));
    list.push_back(units(base + repeated(u"x", 123)));
    // 1 + 24 * 5 + 3 = 124 units, the same length as the sample of x above but with line feeds;
    // the next one has 125.
    list.push_back(units(base + repeated(u"line\n", 24) + u"abc"));
    list.push_back(units(base + repeated(u"line\n", 24) + u"abcd"));
    list.push_back(units(base + repeated(u"ab\n", 60) + u"\n"));
    list.push_back(units(base + repeated(u"x", 200)));
    // Around the 10000-unit limit.
    list.push_back(units(base + repeated(u"y", 9999)));
    // With the leading NUL this is 10001 units, one past the limit, while the sample before it has
    // exactly 10000.
    list.push_back(units(base + repeated(u"y", 10000)));
    list.push_back(units(base + repeated(u"y", 10001)));
    list.push_back(units(base + repeated(u"a\n", 6000)));
    return list;
}

TEST(NodeArgumentsTest, MessagesMatchNode)
{
    std::vector<JSValue> requests;
    std::vector<JSString> produced;
    // Each sample adds three requests and three messages in step. In a failure "case 7" is thus
    // sample 2 as a working folder, since 7 = 2 * 3 + 1.
    for (const JSString& sample : samples()) {
        // As an argument at index 2, as a working folder, as a file path.
        requests.emplace_back(
            JSObject{{"args", JSValue::array({"a", "b", sample, JSString(std::u16string_view(u"\0x", 2))})},
                     {"cwd", "/"}});
        // The argument at index 3 holds a NUL too, so both sides must also agree on which of the
        // two they report.
        produced.push_back(
            NodeArguments::spawnError({"a", "b", sample, JSString(std::u16string_view(u"\0x", 2))}, "/")
                ->message);
        requests.emplace_back(JSObject{{"args", JSValue::array({"a"})}, {"cwd", sample}});
        ASSERT_TRUE(NodeArguments::spawnError({"a"}, sample));
        produced.push_back(NodeArguments::spawnError({"a"}, sample)->message);
        requests.emplace_back(JSObject{{"path", sample}});
        try {
            NodeFS::readFile(sample);
            // A placeholder keeps the two lists aligned: an unexpected success shows up as one
            // wrong entry and does not shift those after it.
            produced.push_back(JSString("no error"));
        } catch (const JSError& error) {
            produced.push_back(error.message);
        }
    }
    std::string answer =
        runNode(oraclesFolder() + "/spawn_errors.js", JSON::stringifyUTF8(JSValue(requests)));
    if (answer.empty()) GTEST_SKIP() << "node not found";
    JSValue expected = JSON::parse(JSString(answer));
    ASSERT_EQ(expected.arrayValue()->size(), produced.size());
    for (size_t i = 0; i < produced.size(); ++i)
        EXPECT_EQ((*expected.arrayValue())[i], JSValue(produced[i])) << "case " << i;
}

TEST(NodeArgumentsTest, CleanArgumentsPass)
{
    // No error is nullopt, and neither an empty folder nor an empty argument list counts as one.
    EXPECT_EQ(NodeArguments::spawnError({"a", "b"}, ""), std::nullopt);
    EXPECT_EQ(NodeArguments::spawnError({}, "/tmp"), std::nullopt);
}

TEST(NodeFSTest, ReadsFilesAndReportsNodeErrors)
{
    TempFolder folder;
    // The explicit length of 4 keeps the zero byte and the x after it.
    std::string file = folder.write("a.jpg", std::string("\xFF\xD8\0x", 4));
    EXPECT_EQ(NodeFS::readFile(JSString(file)), (std::vector<uint8_t>{0xFF, 0xD8, 0, 'x'}));
    auto failure = [](const std::string& path) {
        try {
            NodeFS::readFile(JSString(path));
        } catch (const JSError& error) {
            return error.description();
        }
        return std::string("no error");
    };
    EXPECT_EQ(failure(folder.path() + "/missing.jpg"),
              "ENOENT: no such file or directory, open '" + folder.path() + "/missing.jpg'");
    // A folder can be opened for reading and fails at the read, so this text names the read and
    // has no path.
    EXPECT_EQ(failure(folder.path()), "EISDIR: illegal operation on a directory, read");
    // The path runs through a regular file as if it were a folder.
    EXPECT_EQ(failure(file + "/x"), "ENOTDIR: not a directory, open '" + file + "/x'");
    // Only regular files are read: a FIFO in an image's place neither blocks nor is read.
    const std::string fifo = folder.path() + "/pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO that has no writer would normally block, so a reader that did not check the
    // file type would hang here.
    EXPECT_EQ(failure(fifo), "EINVAL: invalid argument, read '" + fifo + "'");
    EXPECT_EQ(NodeFS::description(EIO), JSString("input/output error"));
}

} // namespace
