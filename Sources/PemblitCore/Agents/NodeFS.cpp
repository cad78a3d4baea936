/*
 * Reads a whole file and turns a failure into the one-line message of Node.js's fs module. A path
 * holding a NUL is refused first; otherwise FileIO::read does the work, and its FileError supplies
 * the errno and call name that go into the text.
 */
#include "PemblitCore/Agents/NodeFS.h"

#include "PemblitCore/Agents/NodeArguments.h"
#include "PemblitCore/Agents/PosixChild.h"
#include "PemblitCore/Saving/FileIO.h"

#include <cerrno>
#include <cstring>

namespace pemblit {

namespace {

struct ErrorText {
    int32_t error;
    const char* text;
};

// Where libuv's wording differs from the C library's.
constexpr ErrorText libuvTexts[] = {
    {EPERM, "operation not permitted"},
    {ENOENT, "no such file or directory"},
    {EACCES, "permission denied"},
    {ENOTDIR, "not a directory"},
    {ENFILE, "file table overflow"},
    {EMFILE, "too many open files"},
    {ELOOP, "too many symbolic links encountered"},
    {ENAMETOOLONG, "name too long"},
};

} // namespace

JSString NodeFS::description(int32_t error)
{
    for (const ErrorText& known : libuvTexts)
        if (known.error == error) return JSString(known.text);
    // Lower case matches the table's style: "File exists" becomes "file exists".
    return JSString(std::strerror(error)).toLowerCase();
}

std::vector<uint8_t> NodeFS::readFile(const JSString& path)
{
    // System calls take C strings, which end at the first NUL, so such a path could not reach them
    // whole.
    if (path.view().find(u'\0') != std::u16string_view::npos)
        throw JSError(JSString("The argument 'path' must be a string, Uint8Array, or URL without null bytes. "
                               "Received ") +
                      NodeArguments::inspected(path));
    try {
        return FileIO::read(path);
    } catch (const FileError& failure) {
        // Node.js meets a directory only when reading from the open descriptor, so this text names
        // no path.
        if (failure.code == EISDIR) throw JSError("EISDIR: illegal operation on a directory, read");
        throw JSError(PosixChild::errnoName(failure.code) + JSString(": ") + description(failure.code) +
                      JSString(", ") + failure.call + JSString(" '") + path + JSString("'"));
    }
}

} // namespace pemblit
