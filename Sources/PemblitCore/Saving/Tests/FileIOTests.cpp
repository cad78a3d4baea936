/*
 * Checks the file operations against real files in a scratch folder, one fresh folder per test.
 * Failures are caught by a helper and compared as whole FileError values, so the code, the step
 * and the path must all match. The copy tests also list the folder afterwards, which shows that
 * neither a partial destination nor a temporary sibling stays behind.
 */
#include "PemblitCore/Saving/FileIO.h"
#include "SavingTestSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pemblit;
using namespace pemblit::saving;

namespace {

// Runs the work and hands back the FileError it throws. Another exception type passes through to
// the test framework.
FileError failure(const std::function<void()>& work)
{
    try {
        work();
    } catch (const FileError& error) {
        return error;
    }
    // Marks the test as failed but does not stop it, so a placeholder error has to be returned.
    ADD_FAILURE() << "no FileError";
    return FileError(0, "", "");
}

TEST(FileIORead, MissingFileFailsAtOpen)
{
    ScratchFolder folder;
    const JSString path(folder / "absent");
    const FileError error = failure([&] { FileIO::read(path); });
    EXPECT_EQ(error, FileError(ENOENT, "open", path));
    EXPECT_TRUE(error.isNotFound());
    EXPECT_FALSE(error.isExisting());
    // `/` binds tighter than `+`, so the path is joined first and then placed in the text.
    EXPECT_EQ(error.description(), "open " + folder / "absent" + ": " + std::strerror(ENOENT));
}

TEST(FileIORead, DirectoryFailsAtRead)
{
    ScratchFolder folder;
    const FileError error = failure([&] { FileIO::read(JSString(folder.path())); });
    // A directory can be opened for reading, so the failure is expected at the read step.
    EXPECT_EQ(error, FileError(EISDIR, "read", JSString(folder.path())));
    EXPECT_TRUE(error.description().ends_with(std::strerror(EISDIR)));
}

TEST(FileIORead, OnlyRegularFilesAreRead)
{
    // A FIFO would block the open and /dev/zero never ends: both fail at once instead.
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder / "zero").c_str()), 0);
    for (const char* name : {"fifo", "zero"}) {
        const JSString path(folder / name);
        EXPECT_EQ(failure([&] { FileIO::read(path); }), FileError(EINVAL, "read", path)) << name;
    }
}

TEST(FileIORead, PathWithNulIsRefused)
{
    ScratchFolder folder;
    folder.write("a", "x");
    // The explicit length keeps the NUL and the "b" after it. File "a" exists, so a path cut at
    // the NUL would be read without any error.
    const JSString path = JSString(folder / "a") + JSString(std::u16string_view(u"\0b", 2));
    EXPECT_EQ(failure([&] { FileIO::read(path); }).code, EINVAL);
}

TEST(FileIORead, ReadsEmptyAndMultiChunkFilesWhole)
{
    ScratchFolder folder;
    folder.write("empty", "");
    EXPECT_TRUE(FileIO::read(JSString(folder / "empty")).empty());

    // 196625 bytes: three blocks of 65536 and a tail of 17, so the size is no multiple of a block.
    std::string big(3 * 65536 + 17, '\0');
    // 31 is odd, so the low byte runs through all 256 values, zero included.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31);
    folder.write("big", big);
    const FileIO::Bytes bytes = FileIO::read(JSString(folder / "big"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);
}

TEST(FileIOWriteAll, WritesEverythingAndNamesThePathOnFailure)
{
    ScratchFolder folder;
    const int fd = ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    FileIO::writeAll(fd, FileIO::Bytes{'a', 'b', 'c'}, "out");
    // An empty write is valid and adds nothing; the descriptor is still open from the call before.
    FileIO::writeAll(fd, {}, "out");
    ::close(fd);
    EXPECT_EQ(folder.read("out"), "abc");
    // The path serves the error only: "named" is no file here, and the failure comes from the
    // descriptor.
    EXPECT_EQ(failure([] { FileIO::writeAll(-1, FileIO::Bytes{'a'}, "named"); }),
              FileError(EBADF, "write", "named"));
}

TEST(FileIOCopyExclusive, ExistingDestinationIsLeftUntouched)
{
    ScratchFolder folder;
    folder.write("from", "new");
    folder.write("to", "old");
    const JSString to(folder / "to");
    const FileError error = failure([&] { FileIO::copyExclusive(JSString(folder / "from"), to); });
    EXPECT_EQ(error, FileError(EEXIST, "copyfile", to));
    EXPECT_TRUE(error.isExisting());
    EXPECT_EQ(folder.read("to"), "old");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"from", "to"}));
}

TEST(FileIOCopyExclusive, MissingSourceFailsAtOpenAndCreatesNothing)
{
    ScratchFolder folder;
    const JSString from(folder / "absent");
    EXPECT_EQ(failure([&] { FileIO::copyExclusive(from, JSString(folder / "to")); }),
              FileError(ENOENT, "open", from));
    EXPECT_TRUE(folder.names().empty());
}

TEST(FileIOCopyExclusive, CopyKeepsTheSourceModeWhateverTheMask)
{
    ScratchFolder folder;
    for (mode_t mode : {mode_t(0600), mode_t(0640)}) {
        // The numbers print in decimal: mode 0600 gives "from384", and its copy under mask 077 is
        // "from384-mask63".
        const std::string name = "from" + std::to_string(mode);
        folder.write(name, "secret");
        ::chmod((folder / name).c_str(), mode);
        for (mode_t mask : {mode_t(0), mode_t(077), mode_t(0777)}) {
            const std::string copy = name + "-mask" + std::to_string(mask);
            // The mask belongs to the whole process, so it is put back before the checks. Mask
            // 0777 strips every bit at creation, so the copy can match only if its mode is set
            // afterwards.
            const mode_t saved = ::umask(mask);
            FileIO::copyExclusive(JSString(folder / name), JSString(folder / copy));
            ::umask(saved);
            EXPECT_EQ(testsupport::FileContents::mode(folder / copy), int(mode)) << copy;
            EXPECT_EQ(folder.read(copy), "secret");
        }
    }
    // Only the copies: no private sibling is left behind.
    EXPECT_EQ(folder.names().size(), 8u);
}

TEST(FileIOCopyExclusive, FailedWriteLeavesNoPartialCopy)
{
    ScratchFolder folder;
    folder.write("from", std::string(4096, 'x'));
    const JSString to(folder / "to");
    // Declared outside the block so that the limit is lifted before the checks run.
    FileError error(0, "", "");
    {
        // 100 bytes against a source of 4096, so the write cannot finish.
        FileSizeLimit limit(100);
        error = failure([&] { FileIO::copyExclusive(JSString(folder / "from"), to); });
    }
    // The error names the requested destination, not the sibling that was being written.
    EXPECT_EQ(error, FileError(EFBIG, "write", to));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"from"}));
}

} // namespace
