#pragma once

// HelperTranscript: the diagnostic transcript kept when PEMBLIT_RECORD names a file. One
// compact JSON object per line ({"t": loop time, "k": kind, ...payload}) for everything that
// crosses the helper's edges. Every line is redacted before it is written: each registered
// key (in its JSON-escaped form) and anything shaped like an OpenAI secret key become
// "[redacted]". Unless full mode is on, long Base64 texts in payload fields are shortened
// to "<base64 LENGTH HASH12>".
//
// Lines are written unbuffered with direct write calls. Recording never fails towards its
// caller; a failed write loses the rest of that line. The lock guards the keys and the
// three counters only.

#include "PemblitCore/Clients/Fetch.h"
#include "PemblitCore/Engine/Shell/HelperRecorder.h"
#include "PemblitCore/Engine/Shell/ProcessNumbering.h"
#include "PemblitCore/JS/JSError.h"

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pemblit {

class JSLoop;

class HelperTranscript : public HelperRecorder,
                         public ProcessNumbering,
                         public std::enable_shared_from_this<HelperTranscript> {
public:
    // Opens (appending, creating with mode 0600) the file; null when it cannot be opened.
    static std::shared_ptr<HelperTranscript> open(const std::string& path, bool full, JSLoop& loop);
    // The transcript the environment asks for: PEMBLIT_RECORD names the file (unset or empty:
    // none), full mode exactly when PEMBLIT_RECORD_FULL is "1".
    static std::shared_ptr<HelperTranscript> fromEnvironment(const std::map<JSString, JSString>& environment,
                                                             JSLoop& loop);

    ~HelperTranscript() override;
    HelperTranscript(const HelperTranscript&) = delete;
    HelperTranscript& operator=(const HelperTranscript&) = delete;

    void record(const JSString& kind, const JSObject& payload) override;
    // Registers a text to redact from now on; empty texts are ignored.
    void addKey(const JSString& key);
    // Records an application line as kind "in". A message whose top-level "key" is a
    // non-empty string registers that key and is written with "[redacted]" in its place, so
    // the key never reaches the file, not even in its first line.
    void recordIncoming(const JSString& line);
    // The form in which a text goes into a payload field.
    JSString payload(const JSString& text) const;

    int64_t nextProcess() override;
    int64_t nextRequest();
    int64_t nextSocket();

    bool full() const { return m_full; }

    // {"error": {"name", "message", "code" when truthy}}.
    static JSObject failure(const JSString& name, const JSString& message, const JSValue& code);
    // A FetchError with its own fields, a file error as "Error" with its code, anything else
    // as "Error" with its text.
    static JSObject failure(const std::exception_ptr& error);
    // The code is the message's last blank-separated word when it is only capitals A to Z.
    static JSObject spawnFailure(const JSError& error);

    // A fetch that records "http", then "httpResponse" or "httpError", around each request.
    // It refers to the transcript without keeping it alive.
    LoopFetch recording(LoopFetch fetch);

    // The key-shaped pattern redacted from every line.
    static bool looksLikeSecret(const JSString& text);

private:
    HelperTranscript(int fd, bool full, JSLoop& loop) : m_fd(fd), m_full(full), m_loop(loop) {}

    JSValue elide(const JSValue& value) const;
    JSString elideString(const JSString& text) const;

    int m_fd;
    bool m_full;
    JSLoop& m_loop;
    mutable std::mutex m_lock;
    std::vector<JSString> m_keys;
    int64_t m_processes = 0;
    int64_t m_requests = 0;
    int64_t m_sockets = 0;
};

} // namespace pemblit
