/*
 * Turns input bytes into lines, lines into messages and messages into engine calls, and writes
 * engine events back as JSON lines. The way in runs through input, endLine, line, command and
 * dispatch; the way out through writeEvent and emit, while failed messages go through fail to the
 * engine's report. Promises followed by watch or by the configure branch are counted in
 * m_inProgress, and close reads that count to shut the engine at once, when the last one settles,
 * or when a timer runs out. Reactions that use this object check m_alive first, so a late one does
 * nothing after destruction.
 */
#include "PemblitCore/Engine/Helper.h"
#include "PemblitCore/Engine/EngineRules.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/Models/AppMessage.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pemblit {

namespace {

// Lets watch recognise an optional promise at compile time; the specialization below matches only
// std::optional around a JSPromise.
template <class X> struct IsOptionalPromise : std::false_type {};
template <class X> struct IsOptionalPromise<std::optional<JSPromise<X>>> : std::true_type {};

} // namespace

// Members are initialised in the order the class declares them, so m_loop can be taken from
// m_engine only while m_engine is declared before it.
Helper::Helper(std::unique_ptr<Engine> engine, std::shared_ptr<HelperTranscript> recorder, Output output,
               Terminate terminate)
    : m_engine(std::move(engine)), m_loop(m_engine->eventLoop()), m_recorder(std::move(recorder)),
      m_output(std::move(output)), m_terminate(std::move(terminate))
{
    // The engine lives inside the endpoint, so its listener never outlives it.
    m_engine->on([this](const EngineEvent& event) { writeEvent(event); });
}

Helper::~Helper()
{
    m_loop.clearTimeout(m_closeTimer);
}

// A load that fails, whether it throws here or rejects later, goes to uncaught, and reading is
// then not called, so no input is handled by an engine that did not load.
void Helper::start(std::function<void()> reading)
{
    std::weak_ptr<int> alive = m_alive;
    try {
        m_engine->load().observe([this, alive, reading](const JSPromise<void>::Result& loaded) {
            if (!alive.lock()) return;
            if (loaded.ok())
                reading();
            else
                uncaught(loaded.error());
        });
    } catch (...) {
        uncaught(std::current_exception());
    }
}

// Chunks may cut a line anywhere: the bytes after the last terminator wait in m_buffered for the
// next call. LF, CR and CR LF each end one line, even when the pair is split. With "a\r" and then
// "\nb\n", the CR ends "a" and sets the flag, the first LF only clears it, and the second LF ends
// "b".
void Helper::input(const uint8_t* bytes, size_t count)
{
    size_t from = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte != '\n' && byte != '\r') continue;
        // Only an LF right after the CR completes the pair.
        if (i > from) m_afterCarriageReturn = false;
        m_buffered.append(reinterpret_cast<const char*>(bytes + from), i - from);
        from = i + 1;
        if (byte == '\n') {
            // The second half of a CR LF pair: its line has already ended.
            const bool completesPair = m_afterCarriageReturn;
            m_afterCarriageReturn = false;
            if (!completesPair) endLine();
        } else {
            m_afterCarriageReturn = true;
            endLine();
        }
    }
    if (from < count) {
        m_buffered.append(reinterpret_cast<const char*>(bytes + from), count - from);
        // In "a\rb" followed by a chunk with "\n", the "b" stands between the two terminators, so
        // that LF has to end a line of its own.
        m_afterCarriageReturn = false;
    }
}

void Helper::endLine()
{
    // Bytes are decoded only when the line is complete, so a UTF-8 sequence split between two
    // chunks stays whole.
    const JSString text = JSString::fromUTF8(m_buffered.data(), m_buffered.size());
    m_buffered.clear();
    line(text);
}

void Helper::inputEnded()
{
    if (!m_buffered.empty()) endLine();
    close();
}

// Later calls return at the first check, so beginClosing runs once and one timer at most is
// started.
void Helper::close()
{
    if (m_closing) return;
    m_closing = true;
    m_engine->beginClosing();
    if (m_inProgress == 0) return closeEngine();
    std::weak_ptr<int> alive = m_alive;
    // Bounds the wait for a promise that settles late or not at all. If the last one settles after
    // 200 ms, settled clears this timer and closes the engine then; otherwise the timer does it
    // after 1000 ms.
    m_closeTimer = m_loop.setTimeout(closeWait, [this, alive] {
        if (!alive.lock()) return;
        m_closeTimer.reset();
        closeEngine();
    });
}

// Pairs with begin. The reactions call it after fail or emit, so a message's outcome is reported
// before the last one in progress lets the engine close.
void Helper::settled()
{
    --m_inProgress;
    if (m_closing && m_inProgress == 0 && !m_engineClosing) {
        m_loop.clearTimeout(m_closeTimer);
        m_closeTimer.reset();
        closeEngine();
    }
}

// Reached from close, from its timer and from settled; m_engineClosing lets only the first call
// through. Status 0 is given only after the engine's close has succeeded, while a failure goes to
// uncaught instead.
void Helper::closeEngine()
{
    if (m_engineClosing) return;
    m_engineClosing = true;
    std::weak_ptr<int> alive = m_alive;
    try {
        m_engine->close().observe([this, alive](const JSPromise<void>::Result& closed) {
            if (!alive.lock()) return;
            if (closed.ok())
                m_terminate(0);
            else
                uncaught(closed.error());
        });
    } catch (...) {
        uncaught(std::current_exception());
    }
}

void Helper::emit(const JSString& kind, const JSObject& payload)
{
    JSObject event;
    // Set before the payload is copied, so that "type" leads the written line.
    event.set("type", kind);
    payload.forEach([&event](const JSString& key, const JSValue& value) { event.set(key, value); });
    std::u16string text;
    JSON::write(JSValue(std::move(event)), text);
    const JSString line(text);
    // The transcript gets the line without the line feed that the output needs.
    if (m_recorder) m_recorder->record("out", JSObject{{"line", line}});
    m_output(line + JSString("\n"));
}

// The text is recorded before it is parsed, so the transcript also holds lines that are not valid
// JSON. For those, fail gets an empty object: it has no "type", so the error is reported without a
// connection event.
void Helper::line(const JSString& text)
{
    if (m_recorder) m_recorder->recordIncoming(text);
    JSValue message;
    try {
        message = JSON::parse(text);
    } catch (...) {
        // The position of the syntax error means nothing to the person.
        fail(JSValue(JSObject()), std::make_exception_ptr(JSError("Invalid app message")));
        return;
    }
    command(message);
}

// Catches what an operation throws before it returns; a rejection that comes later is handled by
// the reaction set in watch or in the configure branch. A message whose "type" is not a string is
// dropped without an error.
void Helper::command(const JSValue& message)
{
    try {
        const JSValue type = message.property("type");
        if (!type.isString()) return;
        dispatch(message, *type.stringValue());
    } catch (...) {
        fail(message, std::current_exception());
    }
}

// The branch is chosen at compile time from the result type, so dispatch can pass on whatever an
// operation returns. An optional promise is unwrapped and passed in again; an empty one is not
// counted. Each begin needs its settled: a missing one would make closing wait for the timer, an
// extra one would let it start too early.
template <class R> void Helper::watch(const JSValue& message, const R& result)
{
    if constexpr (detail::IsJSPromise<R>::value) {
        std::weak_ptr<int> alive = m_alive;
        begin();
        result.observe([this, alive, message](const typename R::Result& outcome) {
            if (!alive.lock()) return;
            if (!outcome.ok()) fail(message, outcome.error());
            settled();
        });
    } else if constexpr (IsOptionalPromise<R>::value) {
        if (result) watch(message, *result);
    }
    // Any other result (a value the operation hands back) needs nothing.
}

// Runs the operation named by kind on the calling thread. A name that matches no branch falls
// through without effect, and exceptions are left to command.
void Helper::dispatch(const JSValue& message, const JSString& kind)
{
    Engine& engine = *m_engine;
    const std::u16string_view name = kind.view();
    const JSValue id = message["id"];

    if (name == u"configure") {
        std::weak_ptr<int> alive = m_alive;
        // Followed here and not through watch because success has an event of its own, which
        // carries the engine's configuration at the time the promise settles.
        JSPromise<void> configured = engine.configure(message["config"], message["key"]);
        // Counted only once configure has returned, so a throw from it, caught in command, leaves
        // m_inProgress unchanged.
        begin();
        configured.observe([this, alive, message](const JSPromise<void>::Result& outcome) {
            if (!alive.lock()) return;
            if (outcome.ok())
                emit("projectConnected", JSObject{{"config", m_engine->configuration()}});
            else
                fail(message, outcome.error());
            settled();
        });
    } else if (name == u"setKey") {
        engine.setKey(message["key"]);
    } else if (name == u"addProject") {
        watch(message, EngineRules::awaited(engine.addProject(message["cwd"])));
    } else if (name == u"removeProject") {
        watch(message, engine.removeProject(id));
    } else if (name == u"clearEdits") {
        watch(message, engine.clearEdits(id));
    } else if (name == u"selectProject") {
        engine.selectProject(id);
    } else if (name == u"connect") {
        // A failed connection shows in the agents' status, not as an error text.
        engine.connect().observe([](const JSPromise<void>::Result&) {});
    } else if (name == u"checkAgents") {
        watch(message, engine.checkAgents());
    } else if (name == u"suggestProjects") {
        engine.suggestProjects();
    } else if (name == u"models") {
        watch(message, engine.refreshModels());
    } else if (name == u"setProjectAgent") {
        engine.setAgent(id, message["agent"]);
    } else if (name == u"listen") {
        watch(message, engine.startListening(id, AppMessage::flag(message["pushToTalk"])));
    } else if (name == u"stop") {
        const JSValue marks(AppMessage::markCount(message["marks"]));
        watch(message, engine.stopListening(id, AppMessage::stopTime(message["at"]), false, marks));
    } else if (name == u"speechStart") {
        engine.beginSpeech(message["at"], id);
    } else if (name == u"audio") {
        engine.appendAudio(message["data"]);
    } else if (name == u"speechEnd") {
        engine.endSpeech(message["at"], message["lastVoicedAt"], id, JSValue(AppMessage::markCount(message["marks"])));
    } else if (name == u"screen" || name == u"mark") {
        const JSObject object = message.isObject() ? *message.objectValue() : JSObject();
        watch(message, name == u"screen" ? engine.addScreen(object) : engine.addMark(object));
    } else if (name == u"taskDetails") {
        // Answered within the call, by an event with the same name as the request.
        const JSValue details = engine.taskDetails(id);
        emit("taskDetails", JSObject{{"details", details}});
    } else if (name == u"deleteTask") {
        watch(message, engine.deleteTask(id));
    } else if (name == u"setReview") {
        engine.setReview(AppMessage::flag(message["on"]));
    } else if (name == u"approveTask") {
        engine.approveTask(id);
    } else if (name == u"cancelTask") {
        engine.cancelTask(id);
    } else if (name == u"restoreTask") {
        engine.restoreTask(id);
    } else if (name == u"pauseTask") {
        engine.pauseTask(id);
    } else if (name == u"resumeTask") {
        engine.resumeTask(id);
    } else if (name == u"dismissError") {
        engine.clearError();
        engine.publish(false);
    }
}

void Helper::fail(const JSValue& message, const std::exception_ptr& error)
{
    // A message that is null reads its "type" from null; like any other failure it is shown
    // and the helper goes on, since nothing the application sends may end the helper.
    try {
        m_engine->report(error);
        // A configure that failed, by a throw or by a rejection, also gets
        // projectConnectionFailed, the counterpart of the projectConnected sent on success. The
        // error is reported first, and if that throws, this event is not sent.
        const JSValue type = message["type"];
        if (type.isString() && type.stringValue()->view() == u"configure")
            emit("projectConnectionFailed", {});
    } catch (...) {
        // Reporting itself failed: there is nothing left to show the error with.
    }
}

// Takes failures of the engine's load and final close, which belong to no message. A handler set
// on the loop has precedence over the default one.
void Helper::uncaught(const std::exception_ptr& error)
{
    if (m_loop.uncaughtException)
        m_loop.uncaughtException(error);
    else
        JSLoop::defaultUncaughtException(error);
}

// Each case makes one emit call and so one output line. The written name can differ from the kind:
// marks becomes "marksSettled" and marksHeld becomes "marksPending". A new kind needs a case here,
// or nothing is written for it.
void Helper::writeEvent(const EngineEvent& event)
{
    switch (event.kind) {
    case EngineEvent::Kind::state:
        emit("state", JSObject{{"state", event.object}});
        break;
    case EngineEvent::Kind::audioStart:
        emit("audioStart", JSObject{{"id", event.id}});
        break;
    case EngineEvent::Kind::audioStop:
        emit("audioStop", JSObject{{"id", event.id}});
        break;
    case EngineEvent::Kind::marks:
        emit("marksSettled", JSObject{{"id", event.id}, {"committed", event.committed}});
        break;
    case EngineEvent::Kind::marksHeld:
        emit("marksPending", JSObject{{"id", event.id}});
        break;
    case EngineEvent::Kind::agents:
        emit("agents", JSObject{{"agents", event.object}});
        break;
    case EngineEvent::Kind::suggestions: {
        std::vector<JSValue> projects;
        projects.reserve(event.folders.size());
        for (const JSString& folder : event.folders)
            projects.emplace_back(folder);
        emit("suggestions", JSObject{{"projects", JSValue(std::move(projects))}});
        break;
    }
    }
}

} // namespace pemblit
