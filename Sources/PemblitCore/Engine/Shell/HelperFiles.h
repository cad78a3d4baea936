#pragma once

// HelperFiles: the engine's few file operations, as promises on the helper's loop, failing
// the way Node's fs words it ("ENOENT: no such file or directory, open '/x'").
//
// Every operation returns a pending promise and does its system calls in a later loop task,
// so callers see the completion order of Node's asynchronous fs calls. The work is small
// (the session file, screen captures) and runs on the loop's thread. With a recorder set,
// each operation (but sync and close) leaves one "fs" line, written before the promise
// settles. The object must outlive the operations it has started.

#include "PemblitCore/Engine/Shell/HelperRecorder.h"
#include "PemblitCore/JS/JSPromise.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pemblit {

class HelperFiles {
public:
    using Bytes = std::vector<uint8_t>;

    // A failed file operation with Node's code and message.
    class NodeError : public std::exception {
    public:
        NodeError(JSString code, JSString message) : code(std::move(code)), message(std::move(message))
        {
            m_what = this->message.utf8();
        }
        // From an errno value: "CODE: text, syscall 'path'".
        static NodeError fromErrno(int error, const char* syscall, const JSString& path);

        // The Node code and lower-case text of an errno value; EIO for anything unknown.
        static std::pair<JSString, JSString> describe(int32_t error);

        // {"name": "Error", "message", "code"}, as written into transcript lines.
        JSValue record() const;

        const char* what() const noexcept override { return m_what.c_str(); }

        JSString code;
        JSString message;

    private:
        std::string m_what;
    };

    explicit HelperFiles(JSLoop& loop, std::shared_ptr<HelperRecorder> recorder = nullptr)
        : recorder(std::move(recorder)), m_loop(loop)
    {}

    JSLoop& loop() const { return m_loop; }

    // Creates the folder and its missing parents; an existing folder keeps its mode.
    JSPromise<void> mkdir(const JSString& path, uint16_t mode);
    // Follows links; a missing path rejects (ENOENT, stat) rather than resolving false.
    JSPromise<bool> isDirectory(const JSString& path);
    JSPromise<JSString> realpath(const JSString& path);
    // Writes the whole file (created with `mode`, truncated otherwise), fsyncs when `flush`.
    // `content` is the text recorded for session files in place of the decoded bytes.
    JSPromise<void> writeFile(const JSString& path, Bytes bytes, uint16_t mode, bool flush = false,
                              std::optional<JSString> content = std::nullopt);
    JSPromise<void> rename(const JSString& from, const JSString& to);
    // The descriptor belongs to the caller until close().
    JSPromise<int32_t> openForReading(const JSString& path);
    // Deletes a regular file lying directly in `folder`; anything else fails with EPERM.
    JSPromise<void> removeCapture(const JSString& path, const JSString& folder);
    JSPromise<void> sync(int32_t descriptor);
    JSPromise<void> close(int32_t descriptor);

    // Records an "fs" line {"op", ...fields} for work done by somebody else.
    void note(const JSString& op, const JSObject& fields);

    // Where "fs" lines go; read when each operation finishes.
    std::shared_ptr<HelperRecorder> recorder;

private:
    template <class T, class Work, class Fields>
    JSPromise<T> call(const JSString& op, const JSString& path, Work work, Fields fields);

    JSLoop& m_loop;
};

} // namespace pemblit
