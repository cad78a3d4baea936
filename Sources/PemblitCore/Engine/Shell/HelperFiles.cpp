/*
 * Runs file operations as tasks on the loop and words their failures like Node, as a NodeError
 * with a code and a message. Operations that take a path give call two closures: one does the
 * work, the other builds the transcript fields, and call records the outcome before it settles the
 * promise. Operations on an open descriptor, sync and close, post their own tasks and record
 * nothing. Work blocks the loop while it runs, and the tasks posted by call use this object, so it
 * has to outlive them.
 */
#include "PemblitCore/Engine/Shell/HelperFiles.h"

#include "PemblitCore/JS/JSPath.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemblit {

namespace {

using NodeError = HelperFiles::NodeError;

JSString quoted(const JSString& path)
{
    return JSString("'") + path + JSString("'");
}

// Node's rendering of a string inside its argument-validation message, for the characters
// that matter here.
JSString inspected(const JSString& text)
{
    JSStringBuilder out;
    out.append(u'\'');
    for (char16_t unit : text.view()) {
        if (unit == u'\'' || unit == u'\\') {
            out.append(u'\\');
            out.append(unit);
        } else if (unit == u'\n') {
            out.appendASCII("\\n");
        } else if (unit < 0x20 || unit == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out.appendASCII("\\x");
            // Two hex digits are enough, as the units here are below 0x80. For 0x1B, the shift
            // gives 1 and the mask gives 11, so the text is \x1B.
            out.append(static_cast<char16_t>(digits[unit >> 4]));
            out.append(static_cast<char16_t>(digits[unit & 15]));
        } else {
            out.append(unit);
        }
    }
    out.append(u'\'');
    return out.build();
}

// A path for the system calls. A NUL unit would silently shorten the path, so it is
// refused the way Node refuses it.
std::string systemPath(const JSString& path)
{
    if (path.view().find(u'\0') != std::u16string_view::npos) {
        throw NodeError(
            "ERR_INVALID_ARG_VALUE",
            JSString("The argument 'path' must be a string, Uint8Array, or URL without null bytes. "
                     "Received ") +
                inspected(path));
    }
    return path.utf8();
}

JSString utf8Text(const std::vector<uint8_t>& bytes)
{
    return JSString::fromUTF8(bytes.data(), bytes.size());
}

} // namespace

// Gives the code name and the wording for an errno value. Values without a case are reported as
// EIO, so a caller that needs to tell another error apart has to add it here.
std::pair<JSString, JSString> HelperFiles::NodeError::describe(int32_t error)
{
    switch (error) {
    case EPERM:
        return {"EPERM", "operation not permitted"};
    case ENOENT:
        return {"ENOENT", "no such file or directory"};
    case EBADF:
        return {"EBADF", "bad file descriptor"};
    case EACCES:
        return {"EACCES", "permission denied"};
    case EEXIST:
        return {"EEXIST", "file already exists"};
    case EXDEV:
        return {"EXDEV", "cross-device link not permitted"};
    case ENOTDIR:
        return {"ENOTDIR", "not a directory"};
    case EISDIR:
        return {"EISDIR", "illegal operation on a directory"};
    case EINVAL:
        return {"EINVAL", "invalid argument"};
    case ENOSPC:
        return {"ENOSPC", "no space left on device"};
    case EROFS:
        return {"EROFS", "read-only file system"};
    case ELOOP:
        return {"ELOOP", "too many symbolic links encountered"};
    case ENAMETOOLONG:
        return {"ENAMETOOLONG", "name too long"};
    case ENOTEMPTY:
        return {"ENOTEMPTY", "directory not empty"};
    default:
        return {"EIO", "i/o error"};
    }
}

// With ENOENT, "open" and the path /a, the message is "ENOENT: no such file or directory, open
// '/a'".
HelperFiles::NodeError HelperFiles::NodeError::fromErrno(int error, const char* syscall, const JSString& path)
{
    auto [code, text] = describe(error);
    return NodeError(code, code + JSString(": ") + text + JSString(", ") + JSString(syscall) + JSString(" ") +
                               quoted(path));
}

JSValue HelperFiles::NodeError::record() const
{
    return JSObject{{"name", "Error"}, {"message", message}, {"code", code}};
}

// Returns a pending promise at once; the work starts later, in a posted task. Failures in work
// must be thrown as NodeError, the one type caught here and turned into a rejection. The fields
// closure runs only on success and only with a recorder, and it receives the result unless T is
// void.
template <class T, class Work, class Fields>
JSPromise<T> HelperFiles::call(const JSString& op, const JSString& path, Work work, Fields fields)
{
    JSPromise<T> promise(m_loop);
    m_loop.post([this, promise, op, path, work = std::move(work), fields = std::move(fields)]() mutable {
        std::optional<typename JSPromise<T>::Value> result;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                result.emplace();
            } else {
                result.emplace(work());
            }
        } catch (const NodeError& error) {
            // Recorded before the promise is rejected, so this record comes ahead of those that
            // the promise's reactions write. Success keeps the same order.
            if (recorder)
                recorder->record("fs", JSObject{{"op", op}, {"path", path}, {"error", error.record()}});
            promise.reject(error);
            return;
        }
        if (recorder) {
            JSObject line{{"op", op}};
            if constexpr (std::is_void_v<T>)
                recorder->record("fs", line.merging(fields()));
            else
                recorder->record("fs", line.merging(fields(*result)));
        }
        // The result is moved out last because the record above still reads it.
        if constexpr (std::is_void_v<T>)
            promise.resolve();
        else
            promise.resolve(std::move(*result));
    });
    return promise;
}

// Creates missing parents too. For "/a//b" the empty pieces are skipped and the calls are for "/a"
// and "/a/b"; for "a/b" they are for "a" and "a/b". The mode is passed for each folder created,
// while folders that exist keep theirs.
JSPromise<void> HelperFiles::mkdir(const JSString& path, uint16_t mode)
{
    auto work = [path, mode] {
        std::string full = systemPath(path);
        std::string prefix;
        bool first = true;
        for (const JSString& piece : path.split("/")) {
            if (piece.isEmpty()) continue;
            // Relative paths are walked from the working folder, absolute ones from the root.
            if (!first || path.startsWith("/")) prefix += '/';
            first = false;
            prefix += piece.utf8();
            // An existing entry is accepted at this point, whatever it is. A file in the middle of
            // the path makes the next mkdir fail, and one at the end is caught by the check after
            // the loop.
            if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
                throw NodeError::fromErrno(errno, "mkdir", path);
        }
        struct stat info;
        // stat follows links, so a link to a folder counts as a folder.
        if (::stat(full.c_str(), &info) != 0) throw NodeError::fromErrno(errno, "mkdir", path);
        if (!S_ISDIR(info.st_mode))
            throw NodeError("EEXIST", JSString("EEXIST: file already exists, mkdir ") + quoted(path));
    };
    return call<void>("mkdir", path, work, [path, mode] {
        return JSObject{{"path", path}, {"recursive", true}, {"mode", static_cast<double>(mode)}};
    });
}

// False means that the path exists but is something else; a missing path rejects with ENOENT.
// Links are followed.
JSPromise<bool> HelperFiles::isDirectory(const JSString& path)
{
    auto work = [path] {
        struct stat info;
        if (::stat(systemPath(path).c_str(), &info) != 0) throw NodeError::fromErrno(errno, "stat", path);
        return S_ISDIR(info.st_mode);
    };
    return call<bool>("stat", path, work, [path](bool directory) {
        return JSObject{{"path", path}, {"directory", directory}};
    });
}

JSPromise<JSString> HelperFiles::realpath(const JSString& path)
{
    auto work = [path] {
        // Given a null buffer, realpath allocates the result, which has to be freed once the
        // string is built.
        char* resolved = ::realpath(systemPath(path).c_str(), nullptr);
        if (!resolved) throw NodeError::fromErrno(errno, "realpath", path);
        JSString result(resolved);
        std::free(resolved);
        return result;
    };
    return call<JSString>("realpath", path, work, [path](const JSString& result) {
        return JSObject{{"path", path}, {"result", result}};
    });
}

JSPromise<void> HelperFiles::writeFile(const JSString& path, Bytes bytes, uint16_t mode, bool flush,
                                       std::optional<JSString> content)
{
    // Shared because both closures need the bytes: one writes them, the other reports their size
    // and sometimes their text.
    auto shared = std::make_shared<const Bytes>(std::move(bytes));
    auto work = [path, shared, mode, flush] {
        // Always a new file of our own: a stale one (or a link planted in its place) is removed first,
        // and the create is exclusive, so nothing is written through a link and the mode is ours.
        const std::string target = systemPath(path);
        // A failure here is the open failing, as Node words it for a write.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT) throw NodeError::fromErrno(errno, "open", path);
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) throw NodeError::fromErrno(errno, "open", path);
        const uint8_t* next = shared->data();
        size_t left = shared->size();
        // write may take fewer bytes than asked. If it takes 4 of 10, the next round starts 4
        // bytes further with 6 left. A call interrupted by a signal is repeated from the same
        // place.
        while (left > 0) {
            ssize_t written = ::write(fd, next, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                // Saved before close, which may set errno itself.
                int error = errno;
                ::close(fd);
                throw NodeError::fromErrno(error, "write", path);
            }
            next += written;
            left -= static_cast<size_t>(written);
        }
        // fsync needs the open descriptor, so it comes before close, and the promise resolves only
        // after it succeeds.
        if (flush && ::fsync(fd) != 0) {
            int error = errno;
            ::close(fd);
            throw NodeError::fromErrno(error, "fsync", path);
        }
        ::close(fd);
    };
    return call<void>("writeFile", path, work, [path, shared, mode, flush, content] {
        JSObject fields{{"path", path}, {"bytes", static_cast<double>(shared->size())}, {"mode", mode}};
        if (flush) fields.set("flush", true);
        // Only paths that contain "session.json" have their text recorded; other writes show just
        // the size. The caller's content is used when given, which saves decoding the bytes.
        if (path.includes("session.json")) fields.set("content", content ? *content : utf8Text(*shared));
        return fields;
    });
}

// The message is built here because fromErrno has room for one path only: a failure reads "...,
// rename 'a' -> 'b'". A failure is recorded under the source path, a success with both. An
// existing target file is replaced.
JSPromise<void> HelperFiles::rename(const JSString& from, const JSString& to)
{
    auto work = [from, to] {
        std::string source = systemPath(from);
        std::string target = systemPath(to);
        if (::rename(source.c_str(), target.c_str()) != 0) {
            auto [code, text] = NodeError::describe(errno);
            throw NodeError(code, code + JSString(": ") + text + JSString(", rename ") + quoted(from) +
                                      JSString(" -> ") + quoted(to));
        }
    };
    return call<void>("rename", from, work, [from, to] { return JSObject{{"from", from}, {"to", to}}; });
}

// The caller owns the descriptor it receives and has to pass it to close. The record leaves the
// number out.
JSPromise<int32_t> HelperFiles::openForReading(const JSString& path)
{
    auto work = [path] {
        int fd = ::open(systemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw NodeError::fromErrno(errno, "open", path);
        return static_cast<int32_t>(fd);
    };
    return call<int32_t>("open", path, work, [path](int32_t) {
        return JSObject{{"path", path}, {"flags", "r"}};
    });
}

// Deletes a regular file only if it lies directly in folder; anything else is refused with EPERM.
JSPromise<void> HelperFiles::removeCapture(const JSString& path, const JSString& folder)
{
    auto work = [path, folder] {
        std::string target = systemPath(path);
        struct stat info;
        // lstat looks at the entry itself, so a link fails the regular-file check even when it
        // points to a regular file.
        if (::lstat(target.c_str(), &info) != 0) throw NodeError::fromErrno(errno, "lstat", path);
        NodeError refused("EPERM", JSString("EPERM: operation not permitted, unlink ") + quoted(path));
        if (!S_ISREG(info.st_mode)) throw refused;
        std::string place = systemPath(folder);
        char* resolvedPath = ::realpath(target.c_str(), nullptr);
        char* resolvedFolder = ::realpath(place.c_str(), nullptr);
        // Both sides are resolved, so a folder reached through a link still matches. With folder
        // "/c", the path "/c/x/../a.png" passes, because its resolved parent is "/c", but
        // "/c/x/a.png" does not. A path that cannot be resolved counts as outside.
        bool inside = resolvedPath && resolvedFolder &&
                      JSPath::dirname(JSString(resolvedPath)) == JSString(resolvedFolder);
        // Either pointer may be null here, which free accepts.
        std::free(resolvedPath);
        std::free(resolvedFolder);
        if (!inside) throw refused;
        if (::unlink(target.c_str()) != 0) throw NodeError::fromErrno(errno, "unlink", path);
    };
    return call<void>("unlink", path, work, [path] { return JSObject{{"path", path}}; });
}

// Only the descriptor is known here, so the error message carries an empty path.
JSPromise<void> HelperFiles::sync(int32_t descriptor)
{
    JSPromise<void> promise(m_loop);
    m_loop.post([promise, descriptor] {
        if (::fsync(descriptor) != 0)
            promise.reject(NodeError::fromErrno(errno, "fsync", JSString()));
        else
            promise.resolve();
    });
    return promise;
}

// Posted like sync, so a sync requested earlier on the same descriptor runs before it is closed.
// This promise is not rejected.
JSPromise<void> HelperFiles::close(int32_t descriptor)
{
    JSPromise<void> promise(m_loop);
    m_loop.post([promise, descriptor] {
        ::close(descriptor);
        promise.resolve();
    });
    return promise;
}

// Lets a caller add an "fs" record of its own, with "op" ahead of the given fields. It is written
// at once and not posted.
void HelperFiles::note(const JSString& op, const JSObject& fields)
{
    if (recorder) recorder->record("fs", JSObject{{"op", op}}.merging(fields));
}

} // namespace pemblit
