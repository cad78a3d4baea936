#pragma once

// Helper: the helper program's end of the line protocol with the application. It cuts the
// bytes of standard input into lines, parses each line as one message and hands it to the
// engine by its "type", and writes every engine event as one compact JSON line. It owns the
// engine: it starts it (the load, before any input is read) and closes it (the last save,
// then the exit).
//
// Nothing the application sends ends the helper: a line that is not JSON, a message that is
// null or not an object, and any failure of an engine operation end as the engine's error
// text (or are ignored, for messages without a known "type"), and the helper goes on.
//
// Closing waits (at most `closeWait` ms) for the messages still in progress, so that a
// message sent just before the input ended, such as a new project, reaches the last save.
//
// Everything runs on the engine's loop thread; other threads reach the endpoint only
// through JSLoop::post.

#include "PemblitCore/Engine/Engine.h"
#include "PemblitCore/Engine/Shell/HelperTranscript.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pemblit {

class Helper {
public:
    // Writes one whole line, line feed included.
    using Output = std::function<void(const JSString&)>;
    // Ends the process with the status; does not return in the real helper.
    using Terminate = std::function<void(int32_t)>;

    Helper(std::unique_ptr<Engine> engine, std::shared_ptr<HelperTranscript> recorder, Output output,
           Terminate terminate);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    Engine& engine() const { return *m_engine; }
    bool closing() const { return m_closing; }

    // Loads the engine, then calls `reading` so that no input is read before the load.
    void start(std::function<void()> reading);
    void input(const uint8_t* bytes, size_t count);
    void input(const std::vector<uint8_t>& chunk) { input(chunk.data(), chunk.size()); }
    // Handles a last unterminated line, then closes.
    void inputEnded();
    // Closes the engine once, then terminates with status 0.
    void close();
    static constexpr double closeWait = 1000;
    void emit(const JSString& kind, const JSObject& payload);
    // One input line without its terminator.
    void line(const JSString& text);
    // One parsed message, whatever its JSON type.
    void command(const JSValue& message);

private:
    void endLine();
    void dispatch(const JSValue& message, const JSString& kind);
    void writeEvent(const EngineEvent& event);
    void fail(const JSValue& message, const std::exception_ptr& error);
    void uncaught(const std::exception_ptr& error);
    void closeEngine();
    // Counts a message's promise until it settles.
    void begin() { ++m_inProgress; }
    void settled();
    // Watches what an operation returned: a promise (or an optional one) is followed, its
    // rejection reported; other results need nothing.
    template <class R> void watch(const JSValue& message, const R& result);

    std::unique_ptr<Engine> m_engine;
    JSLoop& m_loop;
    std::shared_ptr<HelperTranscript> m_recorder;
    Output m_output;
    Terminate m_terminate;
    bool m_closing = false;
    bool m_engineClosing = false;
    int m_inProgress = 0;
    std::optional<JSLoop::Timer> m_closeTimer;
    std::string m_buffered;
    bool m_afterCarriageReturn = false;
    // Promise reactions hold this weakly and do nothing once the endpoint is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace pemblit
