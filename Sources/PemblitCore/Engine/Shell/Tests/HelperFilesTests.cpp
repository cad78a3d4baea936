/*
 * Checks the file operations against a real temporary folder, together with the lines they record
 * and the errors they report, and then the Base64 helper. The fixture ties the operations to a
 * loop the test drives and to a recorder that keeps lines in memory. A test starts an operation,
 * settles the loop through run or failure, and then looks at the result, the disk and the last
 * line. One test takes its expected errors from Node.js itself and is skipped where that is not
 * available.
 */
#include "PemblitCore/Engine/Shell/HelperFiles.h"
#include "PemblitCore/Engine/Shell/NodeBase64.h"
#include "ShellTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemblit;
using namespace pemblit::testing;
namespace fs = std::filesystem;

namespace {

// Keeps the recorded lines in memory in the order they arrive, with the kind first under "k", so
// tests can compare them without a transcript file.
class Sink : public HelperRecorder {
public:
    void record(const JSString& kind, const JSObject& payload) override
    {
        lines.push_back(JSObject{{"k", kind}}.merging(payload));
    }
    std::vector<JSObject> lines;
};

class HelperFilesTest : public ::testing::Test {
protected:
    // Lays out one entry for each kind of failure the tests need: a regular file, an empty
    // directory, a directory that is not empty, and a link to itself that can never be resolved.
    HelperFilesTest() : files(driven.loop, sink)
    {
        std::ofstream(folder / "file") << "hello";
        fs::create_directory(folder / "dir");
        fs::create_directory(folder / "full");
        std::ofstream(folder / "full/inside") << "x";
        fs::create_symlink(folder / "loop", folder / "loop");
    }

    JSString at(const std::string& name) const { return JSString(folder / name); }

    // Settles one operation and returns its result. The first check makes each test that uses it
    // also prove that the operation did not finish inside the call.
    template <class T> typename JSPromise<T>::Result run(const JSPromise<T>& promise)
    {
        EXPECT_TRUE(promise.isPending());
        driven.settle();
        EXPECT_FALSE(promise.isPending());
        return *promise.settled();
    }

    // Expects the operation to fail with a NodeError and returns that error. Success or another
    // exception type marks the test as failed; the empty error returned then only lets the caller
    // go on.
    template <class T> HelperFiles::NodeError failure(const JSPromise<T>& promise)
    {
        auto result = run(promise);
        try {
            result.get();
        } catch (const HelperFiles::NodeError& error) {
            return error;
        } catch (...) {
            ADD_FAILURE() << "not a NodeError";
        }
        ADD_FAILURE() << "did not fail";
        return HelperFiles::NodeError("", "");
    }

    // Gives an empty string when nothing has been recorded, so a comparison fails cleanly instead
    // of reading past the list.
    std::string lastLine() const { return sink->lines.empty() ? "" : compact(sink->lines.back()); }

    TempFolder folder;
    DrivenLoop driven;
    std::shared_ptr<Sink> sink = std::make_shared<Sink>();
    // Declared last because its constructor takes driven.loop and sink, and members are built in
    // declaration order.
    HelperFiles files;
};

TEST_F(HelperFilesTest, FailuresMatchNode)
{
    PEMBLIT_SKIP_WITHOUT_NODE();
    // The script gets the same folder as the operations below, so the paths inside the messages
    // can be compared as they stand.
    std::string script =
        std::string(PEMBLIT_SOURCE_DIR) + "/Sources/PemblitCore/Engine/Shell/Tests/oracles/files.js";
    JSValue expected =
        JSON::parse(JSString(testsupport::NodeOracle::run({script, folder.path()}).output));
    // Has to stop the test here, because check dereferences the object.
    ASSERT_TRUE(expected.isObject());

    // The length is given because the text contains a NUL, which would otherwise end the literal
    // after "/a". The four units are '/', 'a', NUL and 'b'.
    JSString nul = JSString(folder.path()) + JSString(std::u16string_view(u"/a\0b", 4));
    // Generic because the promises carry different result types. The name picks the expected entry
    // in the script's output.
    auto check = [&](const char* name, auto promise) {
        HelperFiles::NodeError error = failure(promise);
        JSValue want = (*expected.objectValue())[name];
        EXPECT_EQ(compact(JSObject{{"code", error.code}, {"message", error.message}}), compact(want)) << name;
    };
    check("openMissing", files.openForReading(at("missing/x")));
    check("openLoop", files.openForReading(at("loop")));
    check("mkdirNotDir", files.mkdir(at("file/a/b"), 0700));
    check("mkdirOnFile", files.mkdir(at("file"), 0700));
    check("mkdirNul", files.mkdir(nul, 0700));
    check("renameMissing", files.rename(at("nope"), at("b")));
    check("renameNotEmpty", files.rename(at("dir"), at("full")));
    check("renameDirOverFile", files.rename(at("dir"), at("file")));
    check("statMissing", files.isDirectory(at("nope")));
    check("statNotDir", files.isDirectory(at("file/x")));
    // 300 characters exceed the 255 bytes that common file systems allow for one name.
    check("statTooLong", files.isDirectory(at(std::string(300, 'a'))));
    check("realpathMissing", files.realpath(at("nope")));
    check("lstatMissing", files.removeCapture(at("nope"), JSString(folder.path())));
    check("writeDir", files.writeFile(at("dir"), {'x'}, 0600));
    check("writeMissingParent", files.writeFile(at("missing/x"), {'x'}, 0600));
    EXPECT_TRUE(fs::is_directory(folder / "dir")) << "failed operations change nothing";
}

TEST_F(HelperFilesTest, EveryOperationSettlesInALaterTask)
{
    // Even a failure known at once is reported only after the calling task.
    JSPromise<bool> missing = files.isDirectory(at("nope"));
    // No open file has the descriptor -1, so this operation can only fail.
    JSPromise<void> closing = files.close(-1);
    EXPECT_TRUE(missing.isPending());
    EXPECT_TRUE(closing.isPending());
    // The recorder, too, sees nothing during the calling task.
    EXPECT_TRUE(sink->lines.empty());
    driven.settle();
    EXPECT_FALSE(missing.isPending());
    EXPECT_FALSE(closing.isPending());
}

TEST_F(HelperFilesTest, SuccessfulOperationsAndTheirLines)
{
    EXPECT_TRUE(run(files.isDirectory(at("dir"))).value());
    EXPECT_EQ(lastLine(), R"({"k":"fs","op":"stat","path":")" + folder / "dir" + R"(","directory":true})");
    // A path that exists but is no directory is an answer of false, not a failure.
    EXPECT_FALSE(run(files.isDirectory(at("file"))).value());
    fs::create_directory_symlink(folder / "dir", folder / "dirlink");
    EXPECT_TRUE(run(files.isDirectory(at("dirlink"))).value()) << "stat follows links";

    // The directory already exists, and a recursive mkdir accepts that. The line gives the mode in
    // decimal: 0700 is 448.
    run(files.mkdir(at("dir"), 0700));
    EXPECT_EQ(lastLine(),
              R"({"k":"fs","op":"mkdir","path":")" + folder / "dir" + R"(","recursive":true,"mode":448})");
    run(files.mkdir(at("new/deeper/deepest"), 0700));
    EXPECT_TRUE(fs::is_directory(folder / "new/deeper/deepest"));
    // The directories made on the way get the requested mode as well, not just the last one.
    EXPECT_EQ(fs::status(folder / "new/deeper").permissions(), fs::perms::owner_all);

    // The link is followed before ".." is applied: dirlink leads to dir, whose parent is the
    // folder, so the result is the folder's "file". The comparison needs a temporary folder whose
    // own path contains no links.
    EXPECT_EQ(run(files.realpath(at("dirlink/../file"))).value(), at("file"));
    EXPECT_EQ(lastLine(), R"({"k":"fs","op":"realpath","path":")" + folder / "dirlink/../file" +
                              R"(","result":")" + folder / "file" + R"("})");

    // Comes after the checks that need "file" under its old name.
    run(files.rename(at("file"), at("moved")));
    EXPECT_EQ(lastLine(), R"({"k":"fs","op":"rename","from":")" + folder / "file" + R"(","to":")" +
                              folder / "moved" + R"("})");
    EXPECT_EQ(readText(folder / "moved"), "hello");

    // A directory can be opened for reading too, which gives sync a directory descriptor to work
    // on.
    int32_t fd = run(files.openForReading(at("dir"))).value();
    EXPECT_EQ(lastLine(), R"({"k":"fs","op":"open","path":")" + folder / "dir" + R"(","flags":"r"})");
    size_t recorded = sink->lines.size();
    EXPECT_TRUE(run(files.sync(fd)).ok());
    EXPECT_TRUE(run(files.close(fd)).ok());
    EXPECT_EQ(sink->lines.size(), recorded) << "sync and close are not recorded";
    // F_GETFD returns the descriptor's flags, or -1 once the number is no longer open.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is closed";
}

// Content is recorded for session.json and session.json.next, but not for the captures, even when
// it is passed in. Flush appears in the line only when it is true.
TEST_F(HelperFilesTest, WriteFileRecordsFlushAndSessionContentOnlyWhenAsked)
{
    struct Case {
        std::string name;
        bool flush;
        std::optional<JSString> content;
        std::string fields;
    };
    // Mode 384 is 0600 in decimal. Without given content the bytes are decoded for the line, and
    // the invalid 0xFF becomes U+FFFD, written EF BF BD. The literal is split before "b" because b
    // is a hexadecimal digit and would be read as part of the escape.
    std::vector<Case> cases = {
        {"capture.png", false, std::nullopt, R"("bytes":3,"mode":384})"},
        {"capture2.png", true, JSString("ignored"), R"("bytes":3,"mode":384,"flush":true})"},
        {"session.json.next", true, std::nullopt,
         "\"bytes\":3,\"mode\":384,\"flush\":true,\"content\":\"a\xEF\xBF\xBD"
         "b\"}"},
        {"session.json", false, JSString("given"), R"("bytes":3,"mode":384,"content":"given"})"},
    };
    for (const Case& c : cases) {
        run(files.writeFile(at(c.name), {'a', 0xFF, 'b'}, 0600, c.flush, c.content));
        EXPECT_EQ(lastLine(), R"({"k":"fs","op":"writeFile","path":")" + folder / c.name + "\"," + c.fields)
            << c.name;
        // The file holds the raw bytes, including the 0xFF that the line could only show as a
        // replacement character.
        EXPECT_EQ(readText(folder / c.name), "a\xFF"
                                             "b");
        EXPECT_EQ(fs::status(folder / c.name).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    // An existing file is replaced, not appended to.
    run(files.writeFile(at("capture.png"), {'z'}, 0600));
    EXPECT_EQ(readText(folder / "capture.png"), "z");
}

TEST_F(HelperFilesTest, WriteFileNeverWritesThroughALinkAndAlwaysGivesItsOwnMode)
{
    // A link planted where the file goes, and a stale file with a wider mode.
    testsupport::FileContents::write(folder / "target", "precious");
    fs::create_symlink(folder / "target", folder / "session.json.next");
    testsupport::FileContents::write(folder / "stale", "old");
    fs::permissions(folder / "stale", fs::perms::all);
    for (const char* name : {"session.json.next", "stale"}) {
        // Both names exist already, so each write has to put a new file in place of what is there.
        run(files.writeFile(at(name), {'n', 'e', 'w'}, 0600));
        EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
        EXPECT_EQ(readText(folder / name), "new") << name;
        // The system applies a creation mode only to a file it creates, so emptying and reusing
        // the stale file would have left it open to everyone.
        EXPECT_EQ(fs::status(folder / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
    }
    // Would read "new" had the write followed the link.
    EXPECT_EQ(readText(folder / "target"), "precious");
}

TEST_F(HelperFilesTest, FailureLinesCarryThePathAndError)
{
    // The failed line names only the source, under "path", where a successful rename has "from"
    // and "to". The target still appears in the message.
    failure(files.rename(at("nope"), at("b")));
    EXPECT_EQ(lastLine(),
              R"({"k":"fs","op":"rename","path":")" + folder / "nope" +
                  R"(","error":{"name":"Error","message":"ENOENT: no such file or directory, rename ')" +
                  folder / "nope" + "' -> '" + folder / "b" + R"('","code":"ENOENT"}})");
}

TEST_F(HelperFilesTest, RemoveCaptureOnlyDeletesRegularFilesDirectlyInTheFolder)
{
    fs::create_directory(folder / "captures");
    fs::create_directory(folder / "captures/sub");
    std::ofstream(folder / "captures/shot.png") << "png";
    std::ofstream(folder / "captures/sub/deeper.png") << "png";
    fs::create_symlink(folder / "file", folder / "captures/link.png");
    JSString captures = at("captures");

    // Each entry breaks one condition: a link is not a regular file, deeper.png lies one level too
    // far down, sub is a directory, and "file" is outside the folder. All are refused with the
    // same code.
    for (std::string refused : {"captures/link.png", "captures/sub/deeper.png", "captures/sub", "file"}) {
        HelperFiles::NodeError error = failure(files.removeCapture(at(refused), captures));
        EXPECT_EQ(error.code, JSString("EPERM")) << refused;
        EXPECT_EQ(error.message,
                  JSString("EPERM: operation not permitted, unlink '") + at(refused) + JSString("'"));
    }
    EXPECT_TRUE(fs::exists(folder / "file"));
    EXPECT_TRUE(fs::exists(folder / "captures/sub/deeper.png"));
    // The link itself must survive as well as the file it points to.
    EXPECT_TRUE(fs::is_symlink(folder / "captures/link.png"));

    // Through a linked folder the file still lies in the resolved folder.
    fs::create_directory_symlink(folder / "captures", folder / "alias");
    // The parent is compared after resolving links, so alias counts as captures. The line keeps
    // the path as it was passed in, not the resolved one.
    run(files.removeCapture(at("alias/shot.png"), captures));
    EXPECT_FALSE(fs::exists(folder / "captures/shot.png"));
    EXPECT_EQ(lastLine(), R"({"k":"fs","op":"unlink","path":")" + folder / "alias/shot.png" + R"("})");
}

TEST_F(HelperFilesTest, SyncOfABadDescriptorEndsWithAnEmptyQuotedPath)
{
    // The number is far above what a test process normally has open. The error has only a
    // descriptor to go on, so the path between the quotes is empty.
    HelperFiles::NodeError error = failure(files.sync(987654));
    EXPECT_EQ(error.code, JSString("EBADF"));
    EXPECT_EQ(error.message, JSString("EBADF: bad file descriptor, fsync ''"));
    EXPECT_TRUE(sink->lines.empty());
}

TEST_F(HelperFilesTest, WithoutRecorderNothingIsRecordedAndResultsAreTheSame)
{
    // The recorder can be taken away after construction. The operations and note have to check for
    // it each time they record.
    files.recorder = nullptr;
    EXPECT_TRUE(run(files.isDirectory(at("dir"))).value());
    EXPECT_EQ(failure(files.isDirectory(at("nope"))).code, JSString("ENOENT"));
    files.note("copy", JSObject{{"from", "a"}});
    EXPECT_TRUE(sink->lines.empty());
}

TEST_F(HelperFilesTest, NoteRecordsTheOpFirst)
{
    files.note("copy", JSObject{{"from", "a"}, {"op", "ignored"}, {"to", "b"}});
    // The caller's "op" replaces the value "copy" but keeps its place. Merging overwrites a key
    // where it stands, so "op" stays ahead of "from" although the payload lists it second.
    EXPECT_EQ(lastLine(), R"({"k":"fs","op":"ignored","from":"a","to":"b"})");
}

TEST(NodeErrorTest, DescribeMapsKnownErrnoValuesAndFallsBackToEIO)
{
    struct Case {
        int error;
        const char* code;
        const char* text;
    };
    // The last two rows are values outside the mapping, among them 0, which is no error at all.
    // Both give EIO, so a code and text always come back for them.
    for (const Case& c : std::vector<Case>{{EPERM, "EPERM", "operation not permitted"},
                                           {EXDEV, "EXDEV", "cross-device link not permitted"},
                                           {ENOSPC, "ENOSPC", "no space left on device"},
                                           {EROFS, "EROFS", "read-only file system"},
                                           {ENOTEMPTY, "ENOTEMPTY", "directory not empty"},
                                           {EINVAL, "EINVAL", "invalid argument"},
                                           {ETIMEDOUT, "EIO", "i/o error"},
                                           {0, "EIO", "i/o error"}}) {
        auto [code, text] = HelperFiles::NodeError::describe(c.error);
        EXPECT_EQ(code, JSString(c.code)) << c.error;
        EXPECT_EQ(text, JSString(c.text)) << c.error;
    }
    // The message is built as code, text, operation and then the quoted path.
    HelperFiles::NodeError error = HelperFiles::NodeError::fromErrno(ENOENT, "open", "/x");
    EXPECT_STREQ(error.what(), "ENOENT: no such file or directory, open '/x'");
    EXPECT_EQ(compact(error.record()),
              R"({"name":"Error","message":"ENOENT: no such file or directory, open '/x'","code":"ENOENT"})");
}

TEST(NodeBase64Test, EncodesTheStandardVectorsAndRoundTrips)
{
    // The vectors cover each padding length. The last one needs its explicit size because it ends
    // in a NUL byte: FF FE 00 splits into the values 63, 63, 56 and 0, which are "//4A".
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [plain, encoded] : vectors) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(plain.data());
        EXPECT_EQ(NodeBase64::encode(bytes, plain.size()), encoded) << encoded;
        const std::vector<uint8_t> back = NodeBase64::decode(JSString(encoded));
        EXPECT_EQ(std::string(back.begin(), back.end()), plain) << encoded;
    }
}

TEST(NodeBase64Test, DecodesLeniently)
{
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // White space is skipped, while '=' or any other foreign character ends the decoding. Whole
    // bytes read so far are kept and leftover bits dropped: "QUI" has 18 bits and gives "AB", "QU"
    // before the accented letter has 12 and gives "A", and "Q" with 6 gives nothing. Both
    // alphabets are accepted, so '-' equals '+' and '_' equals '/'.
    std::vector<Case> cases = {
        {u"QUJD", "ABC"},
        {u"QQ==", "A"},
        {u"QUI", "AB"},
        {u"Q", ""},
        {u"", ""},
        {u"Q UJ\nD", "ABC"},
        {u"QUJD\r\n \t", "ABC"},
        {u"QUJD!QUJD", "ABC"},
        {u"QUJD=QUJD", "ABC"},
        {u"-_-_", "\xFB\xFF\xBF"},
        {u"+/+/", "\xFB\xFF\xBF"},
        {u"QU\u00e9JD", "A"},
        {u"\u000bQ\u000cUJD", "ABC"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> decoded = NodeBase64::decode(JSString(c.text));
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.bytes) << JSString(c.text);
    }
}

} // namespace
