#include "PemblitCore/Agents/NodeFS.h"

#include "PemblitCore/Agents/NodeArguments.h"
#include "PemblitCore/Agents/PosixChild.h"
#include "PemblitCore/Saving/FileIO.h"

#include <cerrno>
#include <cstring>

namespace pemblit {

JSString NodeFS::description(int32_t error)
{
    switch (error) {
    case EPERM:
        return JSString("operation not permitted");
    case ENOENT:
        return JSString("no such file or directory");
    case EACCES:
        return JSString("permission denied");
    case ENOTDIR:
        return JSString("not a directory");
    case ENFILE:
        return JSString("file table overflow");
    case EMFILE:
        return JSString("too many open files");
    case ELOOP:
        return JSString("too many symbolic links encountered");
    case ENAMETOOLONG:
        return JSString("name too long");
    default:
        break;
    }
    return JSString(std::strerror(error)).toLowerCase();
}

std::vector<uint8_t> NodeFS::readFile(const JSString& path)
{
    if (path.view().find(u'\0') != std::u16string_view::npos)
        throw JSError(JSString("The argument 'path' must be a string, Uint8Array, or URL without null bytes. "
                               "Received ") +
                      NodeArguments::inspected(path));
    try {
        return FileIO::read(path);
    } catch (const FileError& failure) {
        if (failure.code == EISDIR) throw JSError("EISDIR: illegal operation on a directory, read");
        throw JSError(PosixChild::errnoName(failure.code) + JSString(": ") + description(failure.code) +
                      JSString(", ") + failure.call + JSString(" '") + path + JSString("'"));
    }
}

} // namespace pemblit
