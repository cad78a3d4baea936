/*
 * Puts a recording layer between a driver and a real child process. spawn starts the child through
 * the wrapped spawner, takes a process number, writes the spawn line and returns a double. Output
 * and failures come up through forwarders that the double installs on the child's events, while
 * write, end and kill go down through the double's own methods. Both directions share one core
 * holding the number, the recorder and the driver's handlers. The child's close comes last,
 * because it clears the forwarders.
 */
#include "PemblitCore/Engine/Shell/RecordingSpawner.h"

#include "PemblitCore/Engine/Shell/Signals.h"

#include <csignal>
#include <cstring>
#include <string>

extern char** environ;

namespace pemblit {

namespace {

// Serves the transcript alone: the driver's handlers get the raw bytes. Each chunk is decoded by
// itself.
JSString decoded(const ChildProcessEvents::Bytes& bytes)
{
    return JSString::fromUTF8(bytes.data(), bytes.size());
}

// An absent code is written as null instead of being left out: a close without a code but with
// SIGTERM gives "code":null,"signal":"SIGTERM".
JSValue optionalCode(std::optional<int32_t> code)
{
    return code ? JSValue(*code) : JSValue::null();
}

JSValue optionalSignal(const std::optional<JSString>& signal)
{
    return signal ? JSValue(*signal) : JSValue::null();
}

} // namespace

JSString RecordingSpawner::RecordedChild::signalName(int32_t signal)
{
    return Signals::name(signal);
}

// Assigning the forwarders replaces whatever handlers the child's events held, so the double has
// to be made before anyone listens to the child directly. spawn does so before it returns.
RecordingSpawner::RecordedChild::RecordedChild(std::shared_ptr<ChildProcess> base, int64_t p,
                                               std::shared_ptr<HelperTranscript> recorder)
    : RecordingDouble(std::move(base), "p", p, std::move(recorder))
{
    std::shared_ptr<Core> core = m_core;
    ChildProcessEvents& wrapped = m_base->events();
    // The handler is looked up when the event arrives, so the driver may set it after spawn
    // returns. The local copy keeps it alive if it replaces itself while running.
    wrapped.stdout = [core](const ChildProcessEvents::Bytes& bytes) {
        core->record("stdout", {{"data", core->recorder->payload(decoded(bytes))}});
        if (auto handler = core->events.stdout) handler(bytes);
    };
    wrapped.stderr = [core](const ChildProcessEvents::Bytes& bytes) {
        core->record("stderr", {{"data", core->recorder->payload(decoded(bytes))}});
        if (auto handler = core->events.stderr) handler(bytes);
    };
    // The end of stdout is handed on without a line.
    wrapped.stdoutEnd = [core] {
        if (auto handler = core->events.stdoutEnd) handler();
    };
    wrapped.error = [core](const JSError& error) {
        core->record("spawnError", HelperTranscript::spawnFailure(error));
        if (auto handler = core->events.error) handler(error);
    };
    // Not recorded here: the code and signal are written with close.
    wrapped.exit = [core](std::optional<int32_t> code, std::optional<JSString> signal) {
        if (auto handler = core->events.exit) handler(code, signal);
    };
    // The child's events are captured by address, since an owning pointer to the child inside its
    // own handler would keep it alive in a cycle.
    wrapped.close = [core, wrappedEvents = &wrapped](std::optional<int32_t> code, std::optional<JSString> signal) {
        forwardClose(core, wrappedEvents, "close", {{"code", optionalCode(code)}, {"signal", optionalSignal(signal)}},
                     code, signal);
    };
}

void RecordingSpawner::RecordedChild::write(const JSString& text)
{
    m_core->record("stdin", {{"data", m_core->recorder->payload(text)}});
    m_base->write(text);
}

void RecordingSpawner::RecordedChild::end(const std::optional<JSString>& text)
{
    // Without text the line has no "data" at all, which tells end() apart from end with an empty
    // string.
    JSObject fields;
    if (text) fields.set("data", m_core->recorder->payload(*text));
    m_core->record("stdinEnd", fields);
    m_base->end(text);
}

bool RecordingSpawner::RecordedChild::kill(int32_t signal)
{
    // Written before the outcome is known, so the line is there even when kill returns false.
    m_core->record("kill", {{"signal", signalName(signal)}});
    return m_base->kill(signal);
}

std::shared_ptr<ChildProcess> RecordingSpawner::spawn(const JSString& command,
                                                      const std::vector<JSString>& args,
                                                      const SpawnOptions& options, JSLoop& loop)
{
    // The child is started before a number is taken, so a spawn that throws uses up no number and
    // leaves no line.
    std::shared_ptr<ChildProcess> child = m_base->spawn(command, args, options, loop);
    int64_t p = m_recorder->nextProcess();
    std::vector<JSValue> arguments(args.begin(), args.end());
    JSObject line{{"p", p}, {"command", command}, {"args", JSValue(std::move(arguments))}};
    if (options.cwd) line.set("cwd", *options.cwd);
    line.set("env", environmentChanges(options.environment, currentEnvironment()));
    m_recorder->record("spawn", line);
    return std::make_shared<RecordedChild>(std::move(child), p, m_recorder);
}

namespace {

// Added variables such as OPENAI_API_KEY or GITHUB_TOKEN hold secrets whatever their value
// looks like.
bool namesASecret(const JSString& name)
{
    // Only ASCII letters are raised, whatever the locale. The words match anywhere in the name:
    // "npm_token" becomes "NPM_TOKEN" and contains "TOKEN".
    const std::string upper = [&] {
        std::string text = name.utf8();
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }();
    for (const char* word : {"KEY", "TOKEN", "SECRET", "PASSWORD"})
        if (upper.find(word) != std::string::npos) return true;
    return false;
}

} // namespace

// Values are written for added names only; changed and removed ones give just the name. With child
// {A=1, B=3} and own {A=1, B=2, C=4}, changed is [B], removed is [C] and A is not mentioned.
JSObject RecordingSpawner::environmentChanges(const SpawnOptions::Environment& child,
                                              const SpawnOptions::Environment& own)
{
    // Both maps are ordered by code units, so every list comes out sorted.
    JSObject added;
    std::vector<JSValue> changed;
    std::vector<JSValue> removed;
    for (const auto& [name, value] : child) {
        auto found = own.find(name);
        if (found == own.end())
            added.set(name, namesASecret(name) ? JSString("[redacted]") : value);
        else if (found->second != value)
            changed.push_back(name);
    }
    for (const auto& [name, value] : own) {
        if (!child.count(name)) removed.push_back(name);
    }
    return JSObject{
        {"added", added}, {"changed", JSValue(std::move(changed))}, {"removed", JSValue(std::move(removed))}};
}

SpawnOptions::Environment RecordingSpawner::currentEnvironment()
{
    SpawnOptions::Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        // The first equals sign splits the entry, so "A=b=c" is A with the value "b=c". An entry
        // without one is skipped.
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        // The first setting of a name wins, as getenv reads it.
        environment.emplace(JSString(std::string_view(*entry, static_cast<size_t>(equals - *entry))),
                            JSString(equals + 1));
    }
    return environment;
}

} // namespace pemblit
