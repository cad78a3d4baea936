/*
 * Turns events into lines of a transcript file. Callers pass long texts through payload, which
 * shortens Base64, and hand the fields to record, which serialises, redacts and writes the line in
 * that order. recordIncoming also registers keys, so it has to see the message carrying a key
 * before other lines repeat that key. The failure functions give errors one common shape, and
 * recording wraps a fetch so that its request and outcome share one id.
 */
#include "PemblitCore/Engine/Shell/HelperTranscript.h"

#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/Engine/Shell/HelperFiles.h"
#include "PemblitCore/Engine/Shell/SHA256Hex.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSRegex.h"
#include "PemblitCore/JS/JSText.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemblit {

namespace {

// Texts longer than this that look like Base64 are shortened.
constexpr size_t elisionThreshold = 512;
constexpr size_t hashPrefix = 12;

// Matches "sk-" followed by at least eight characters of the class: "sk-abcd1234" is found,
// "sk-abc" is not. There is no anchor, so a match inside a longer text counts too.
const JSRegex& secretPattern()
{
    static const JSRegex pattern("sk-[A-Za-z0-9_\\-]{8,}");
    return pattern;
}

const JSString& redacted()
{
    static const JSString text("[redacted]");
    return text;
}

// White space counts because Base64 is often broken into lines. "-" and "_" do not, so a text in
// the URL alphabet stays whole.
bool isBase64Text(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'/' || unit == u'=' ||
           JSText::isSpace(unit);
}

void writeAll(int fd, const std::string& bytes)
{
    const char* next = bytes.data();
    size_t left = bytes.size();
    // write may take only part of the buffer: if it accepts 60 of 100 bytes, the next round starts
    // at byte 60 with 40 left.
    while (left > 0) {
        ssize_t written = ::write(fd, next, left);
        if (written <= 0) return;
        next += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace

std::shared_ptr<HelperTranscript> HelperTranscript::open(const std::string& path, bool full, JSLoop& loop)
{
    // O_APPEND keeps the lines of earlier runs, and O_CLOEXEC keeps the descriptor out of programs
    // started with exec.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // A file left by an earlier run may have a wider mode; the transcript holds private text.
    ::fchmod(fd, 0600);
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required
    // because recording calls weak_from_this.
    return std::shared_ptr<HelperTranscript>(new HelperTranscript(fd, full, loop));
}

std::shared_ptr<HelperTranscript> HelperTranscript::fromEnvironment(const std::map<JSString, JSString>& environment,
                                                                   JSLoop& loop)
{
    const auto path = environment.find(JSString("PEMBLIT_RECORD"));
    if (path == environment.end() || path->second.isEmpty()) return nullptr;
    const auto full = environment.find(JSString("PEMBLIT_RECORD_FULL"));
    return open(path->second.utf8(), full != environment.end() && full->second == JSString("1"), loop);
}

HelperTranscript::~HelperTranscript()
{
    ::close(m_fd);
}

void HelperTranscript::record(const JSString& kind, const JSObject& payload)
{
    JSObject line{{"t", m_loop.now()}, {"k", kind}};
    payload.forEach([&](const JSString& key, const JSValue& value) { line.set(key, value); });
    std::u16string text;
    JSON::write(line, text);
    JSString result(text);
    {
        // The lock covers the walk over the keys and is released before the file is written.
        std::lock_guard<std::mutex> guard(m_lock);
        for (const JSString& key : m_keys) {
            JSString quoted = JSON::quote(key);
            // The key is cut out in the form it has inside JSON text: a"b is quoted as "a\"b", and
            // dropping the outer quotes leaves a\"b to search for.
            JSString escaped = quoted.slice(1, static_cast<int64_t>(quoted.length()) - 1);
            if (!escaped.isEmpty() && result.includes(escaped))
                result = joined(result.split(escaped), redacted());
        }
    }
    // Runs on the finished line, so it also catches key-shaped texts that nobody registered.
    result = secretPattern().replaceAll(result, redacted());
    std::string bytes = result.utf8();
    bytes.push_back('\n');
    writeAll(m_fd, bytes);
}

void HelperTranscript::addKey(const JSString& key)
{
    if (key.isEmpty()) return;
    std::lock_guard<std::mutex> guard(m_lock);
    // record searches the line once for each stored key, so a duplicate would only add work.
    for (const JSString& known : m_keys) {
        if (known == key) return;
    }
    m_keys.push_back(key);
}

void HelperTranscript::recordIncoming(const JSString& line)
{
    JSString text = line;
    try {
        JSValue message = JSON::parse(line);
        if (const JSObject* object = message.objectValue()) {
            JSValue member = (*object)["key"];
            const JSString* key = member.stringValue();
            if (key && !key->isEmpty()) {
                // Registering comes before the call to record below, so this very line is already
                // searched for the key.
                addKey(*key);
                JSObject copy = *object;
                copy.set("key", redacted());
                std::u16string out;
                JSON::write(copy, out);
                text = JSString(out);
            }
        }
    } catch (const JSError&) {
    }
    // A line that is not JSON, or has no usable key, gets here with its text unchanged and is
    // still recorded.
    record("in", JSObject{{"line", payload(text)}});
}

JSString HelperTranscript::payload(const JSString& text) const
{
    if (m_full) return text;
    JSValue parsed;
    try {
        // A message with an image inside holds quotes and braces, so as a whole it would not pass
        // for Base64. Parsing lets elide test each string by itself.
        parsed = JSON::parse(text);
    } catch (const JSError&) {
        return elideString(text);
    }
    std::u16string out;
    JSON::write(elide(parsed), out);
    return JSString(out);
}

// Walks arrays and objects recursively and shortens the strings in them. Member names, numbers,
// booleans and null stay as they are.
JSValue HelperTranscript::elide(const JSValue& value) const
{
    if (const JSString* text = value.stringValue()) return elideString(*text);
    if (const JSArray* array = value.arrayValue()) {
        std::vector<JSValue> elements;
        elements.reserve(array->size());
        for (const JSValue& element : *array)
            elements.push_back(elide(element));
        return JSValue(JSArray(std::move(elements)));
    }
    if (const JSObject* object = value.objectValue()) {
        JSObject copy = *object;
        object->forEach([&](const JSString& key, const JSValue& member) { copy.set(key, elide(member)); });
        return copy;
    }
    return value;
}

JSString HelperTranscript::elideString(const JSString& text) const
{
    // A text of exactly 512 units is kept; from 513 on it is shortened if every unit passes the
    // test below.
    if (text.length() <= elisionThreshold) return text;
    for (char16_t unit : text.view()) {
        if (!isBase64Text(unit)) return text;
    }
    // The hash covers the whole text, so equal images get equal marks and can be matched across
    // lines.
    std::string hash = SHA256Hex::digest(text.utf8()).substr(0, hashPrefix);
    return JSString("<base64 " + std::to_string(text.length()) + " " + hash + ">");
}

int64_t HelperTranscript::nextProcess()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Incremented before it is returned, so the first number is 1.
    return ++m_processes;
}

int64_t HelperTranscript::nextRequest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ++m_requests;
}

int64_t HelperTranscript::nextSocket()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ++m_sockets;
}

bool HelperTranscript::looksLikeSecret(const JSString& text)
{
    return secretPattern().test(text);
}

JSObject HelperTranscript::failure(const JSString& name, const JSString& message, const JSValue& code)
{
    JSObject error{{"name", name}, {"message", message}};
    // A null or empty code leaves the member out instead of writing an empty one.
    if (code.truthy()) error.set("code", code);
    return JSObject{{"error", error}};
}

// Rethrows the error to sort it by type; the pointer must not be null. Types without a handler of
// their own fall through to describeError.
JSObject HelperTranscript::failure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FetchError& fetch) {
        return failure(fetch.name, fetch.message, fetch.code ? JSValue(*fetch.code) : JSValue());
    } catch (const HelperFiles::NodeError& file) {
        return failure("Error", file.message, file.code);
    } catch (...) {
    }
    return failure("Error", JSString(describeError(error)), JSValue());
}

JSObject HelperTranscript::spawnFailure(const JSError& error)
{
    // "spawn git ENOENT" gives the code ENOENT. A message ending in "E2BIG" gives none because of
    // the digit, and neither does one ending in a blank, whose last piece is empty.
    std::vector<JSString> pieces = error.message.split(" ");
    const JSString& last = pieces.back();
    bool capitals = !last.isEmpty();
    for (char16_t unit : last.view())
        capitals = capitals && unit >= u'A' && unit <= u'Z';
    return failure("Error", error.message, capitals ? JSValue(last) : JSValue());
}

LoopFetch HelperTranscript::recording(LoopFetch fetch)
{
    std::weak_ptr<HelperTranscript> weak = weak_from_this();
    return [weak, fetch = std::move(fetch)](const FetchRequest& request) {
        std::shared_ptr<HelperTranscript> transcript = weak.lock();
        if (!transcript) return fetch(request);
        int64_t id = transcript->nextRequest();
        JSObject headers;
        for (const FetchRequest::Header& header : request.headers) {
            // The name is compared in lower case because HTTP header names ignore case. The
            // credential is left out here and does not depend on redaction.
            if (header.name.toLowerCase() != JSString("authorization"))
                headers.set(header.name, header.value);
        }
        // Written before the fetch starts, so the request line precedes its outcome.
        transcript->record("http", JSObject{{"id", id},
                                            {"url", request.url},
                                            {"method", request.method},
                                            {"headers", headers},
                                            {"body", transcript->payload(request.body)}});
        JSPromise<FetchResponse> wrapped = fetch(request);
        // Callers get this second promise, which settles after the outcome's line is written.
        JSPromise<FetchResponse> result(wrapped.loop());
        wrapped.observe([weak, id, result](const JSPromise<FetchResponse>::Result& outcome) {
            // Locked again because the transcript may have gone while the request ran; the outcome
            // is passed on either way.
            std::shared_ptr<HelperTranscript> transcript = weak.lock();
            if (outcome.ok()) {
                const FetchResponse& response = outcome.value();
                if (transcript) {
                    transcript->record(
                        "httpResponse",
                        JSObject{{"id", id},
                                 {"status", response.status},
                                 {"body", JSString::fromUTF8(response.body.data(), response.body.size())}});
                }
                result.resolve(response);
            } else {
                if (transcript)
                    transcript->record("httpError", JSObject{{"id", id}}.merging(failure(outcome.error())));
                result.reject(outcome.error());
            }
        });
        return result;
    };
}

} // namespace pemblit
