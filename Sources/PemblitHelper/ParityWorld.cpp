/*
 * Serves a peer's requests one at a time while the helper runs over doubles that turn its timers,
 * processes, sockets and fetches into messages. The main loop takes a line, lets handle do the
 * work it asks for, and writes the reply. That work may itself call send, which reads on from the
 * same pending text until the peer acknowledges, so event messages nest inside the request being
 * served. Ids index maps of live children, sockets and fetches, and an entry goes when its
 * exchange ends. Standard output is written through a separate serial queue.
 */
#include "PemblitHelper/ParityWorld.h"

#include "PemblitCore/Agents/PosixSpawner.h"
#include "PemblitCore/Engine/Shell/Signals.h"
#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/Voice/WebSocketClient.h"
#include "PemblitHelper/InputReader.h"
#include "PemblitHelper/OutputWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pemblit {

namespace {

std::vector<uint8_t> bytesOf(const JSValue& value)
{
    const std::string text = value.jsString().utf8();
    return std::vector<uint8_t>(text.begin(), text.end());
}

JSObject headersObject(const std::vector<std::pair<JSString, JSString>>& headers)
{
    // A repeated name keeps its first place and takes its last value.
    JSObject object;
    for (const auto& [name, value] : headers)
        object.set(name, value);
    return object;
}

} // namespace

// --- Construction ---

std::unique_ptr<ParityWorld> ParityWorld::open(const JSString& paths,
                                               const HelperStartup::Environment& environment)
{
    std::vector<std::string> pieces;
    const std::string text = paths.utf8();
    size_t from = 0;
    // The bound is inclusive so that the search also ends cleanly after a final colon; empty
    // pieces are dropped. "/a:/b" and "/a::/b" both give two pieces, while "/a" gives one and is
    // refused below.
    while (from <= text.size()) {
        const size_t colon = std::min(text.find(':', from), text.size());
        if (colon > from) pieces.push_back(text.substr(from, colon - from));
        from = colon + 1;
    }
    if (pieces.size() != 2) return nullptr;

    const int requests = ::open(pieces[0].c_str(), O_RDONLY);
    if (requests < 0) return nullptr;
    const int replies = ::open(pieces[1].c_str(), O_WRONLY);
    // No object owns the first descriptor yet, so it has to be closed by hand.
    if (replies < 0) {
        ::close(requests);
        return nullptr;
    }
    const auto found = environment.find(JSString("PEMBLIT_PARITY_NOW"));
    const double start = startTime(found == environment.end() ? nullptr : &found->second);
    return std::unique_ptr<ParityWorld>(new ParityWorld(requests, replies, start, environment));
}

ParityWorld::ParityWorld(int requests, int replies, double start, HelperStartup::Environment environment)
    : m_requests(requests), m_replies(replies), m_loop(start), m_environment(std::move(environment))
{
    m_loop.timerHost = this;
    // A post can come from the input thread while idle is blocked on the semaphore; this wakes it.
    m_loop.onPost = [this] { m_wake.release(); };
    // The hook is global and holds this pointer, so nothing may ask it for the time once the world
    // is gone.
    JSRuntime::now = [this] { return m_loop.now(); };
}

ParityWorld::~ParityWorld()
{
    ::close(m_requests);
    ::close(m_replies);
}

double ParityWorld::startTime(const JSString* value)
{
    if (!value || value->isEmpty()) return 0;
    const std::string text = value->utf8();
    // strtod skips leading white space by itself, so that case is refused here; trailing text
    // fails the end test below. "1500" gives 1500, but " 1500" and "1500ms" give 0.
    if (std::isspace(static_cast<unsigned char>(text[0]))) return 0;
    // The process never changes its numeric locale, so strtod reads the C form.
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return 0;
    // A clock of NaN or infinity would keep every timer from ever becoming due.
    return std::isfinite(number) ? number : 0;
}

std::optional<int64_t> ParityWorld::integer(const JSValue& value)
{
    const std::optional<double> number = value.numberValue();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Truncation comes before the range test: 7.9 becomes 7 and -2.7 becomes -2. The lower bound,
    // -2^63, is itself allowed.
    const double truncated = std::trunc(*number);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(truncated);
}

// --- Running ---

void ParityWorld::run()
{
    const Parts parts{m_loop, HelperTranscript::fromEnvironment(m_environment, m_loop),
                      std::make_shared<Spawner>(this), std::make_shared<Connector>(this),
                      [this](const FetchRequest& request) { return fetch(request); }};
    m_helper = HelperStartup::makeHelper(
        parts, m_environment, [this](const JSString& line) { output(line); },
        [this](int32_t status) { terminate(status); });

    Helper* endpoint = m_helper.get();
    // Posted rather than called, so the helper starts only when a request from the peer makes the
    // loop run its tasks.
    m_loop.post([this, endpoint] {
        endpoint->start([this, endpoint] {
            // Input is read only after start has called back. The blocking reads need their own
            // thread, detached because run never returns to join it.
            std::thread([this, endpoint] {
                InputReader::readAll(
                    0,
                    [this, endpoint](std::vector<uint8_t> chunk) {
                        m_loop.post([this, endpoint, chunk = std::move(chunk)] {
                            // Counted in the posted task, on the main thread, so the total needs
                            // no lock and covers bytes handed to the helper, not bytes merely
                            // read.
                            m_stdinRead += static_cast<double>(chunk.size());
                            endpoint->input(chunk);
                        });
                    },
                    [this, endpoint] { m_loop.post([endpoint] { endpoint->inputEnded(); }); });
            }).detach();
        });
    });

    for (;;) {
        const std::optional<JSValue> request = nextRequest();
        // terminate does not return, so the request holds a value below.
        if (!request) terminate(3);
        const JSObject* object = request->objectValue();
        // JSON that is not an object is handled as an empty request, so the peer still gets its
        // reply.
        writeLine(handle(object ? *object : JSObject()));
    }
}

// Moves the clock first, so the action sees the new time, then takes the first action that fits:
// idle, drain, fire, child, socket, fetch. A request that names an unknown id changes nothing more
// and is still answered with "done".
JSObject ParityWorld::handle(const JSObject& request)
{
    // A clock moved to infinity would make every timer due at once: refused.
    if (const std::optional<double> time = request["t"].numberValue(); time && std::isfinite(*time))
        m_loop.setNow(*time);
    if (!request["idle"].isUndefined()) return idle(request);

    // Echoes the request's n, so the peer can match the reply to it.
    const JSObject done{{"done", request["n"]}};
    if (request["drain"] == JSValue(true)) {
        m_loop.drainMicrotasks();
        return done;
    }
    if (request["fire"].isNumber()) {
        if (const std::optional<int64_t> id = integer(request["fire"]))
            m_loop.fireTimer(*id, m_loop.now(), false);
        return done;
    }
    if (const std::optional<int64_t> id = integer(request["child"])) {
        if (const auto found = m_children.find(*id); found != m_children.end()) {
            // A copy of the pointer, because a "close" event erases the map entry while deliver is
            // running.
            const std::shared_ptr<Child> child = found->second;
            m_loop.runTask([&] { child->deliver(request); });
            return done;
        }
    }
    if (const std::optional<int64_t> id = integer(request["socket"])) {
        if (const auto found = m_sockets.find(*id); found != m_sockets.end()) {
            const std::shared_ptr<Socket> socket = found->second;
            m_loop.runTask([&] { socket->deliver(request); });
            return done;
        }
    }
    if (const std::optional<int64_t> id = integer(request["fetch"])) {
        // A fetch that has timed out is no longer in the map, so its late answer is dropped but
        // still acknowledged.
        if (m_fetches.count(*id)) m_loop.runTask([&] { answer(*id, request); });
    }
    return done;
}

// Runs the loop until it is idle and the helper has been given at least the expected number of
// input bytes. Both byte counts are totals since the start: after chunks of 10 and 5 bytes the
// peer asks for 15, not 5.
JSObject ParityWorld::idle(const JSObject& request)
{
    // Without a usable count (NaN, infinite) nothing is waited for, rather than forever.
    double expected = request["stdin"].toNumber();
    if (!std::isfinite(expected)) expected = 0;
    for (;;) {
        m_loop.runUntilIdle();
        if (m_loop.isIdle() && !(m_stdinRead < expected)) break;
        // Each post adds a permit, so one that lands between the test above and this line is not
        // lost. Leftover permits only cause extra passes.
        m_wake.acquire();
    }
    // The empty task runs after the writes queued before it, so the bytes reported below have
    // already been through the writer.
    m_output.sync([] {});
    return JSObject{{"idle", request["idle"]}, {"stdout", static_cast<double>(m_stdoutWritten)}};
}

std::optional<JSValue> ParityWorld::nextRequest()
{
    for (;;) {
        // The FIFO is read only when no complete line is pending, since one read can bring several
        // lines or part of one. What follows the newline stays for the next call, whether that
        // comes from run or from send.
        const size_t feed = m_pending.find('\n');
        if (feed != std::string::npos) {
            const std::string line = m_pending.substr(0, feed);
            m_pending.erase(0, feed + 1);
            try {
                return JSON::parseUTF8(line.data(), line.size());
            } catch (...) {
                continue; // not JSON: skipped
            }
        }
        char buffer[65536];
        const ssize_t count = ::read(m_requests, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // An unfinished last line is dropped when the input ends or fails.
        if (count <= 0) return std::nullopt;
        m_pending.append(buffer, static_cast<size_t>(count));
    }
}

void ParityWorld::writeLine(const JSValue& message)
{
    std::string line = JSON::stringifyUTF8(message);
    // JSON escapes newlines inside strings, so this one marks the end of the message.
    line.push_back('\n');
    OutputWriter::writeAll(m_replies, line);
}

void ParityWorld::send(const JSObject& message)
{
    writeLine(message);
    // Other requests that arrive before the acknowledgement are read and discarded, so the peer
    // must acknowledge before it asks for anything else. The end of the FIFO also ends the wait.
    while (const std::optional<JSValue> request = nextRequest()) {
        if (!(*request)["handled"].isUndefined()) return;
    }
}

void ParityWorld::output(const JSString& line)
{
    std::string bytes = line.utf8();
    // Counts UTF-8 bytes, not characters: "é" and a newline make 3. The count rises on the calling
    // thread before the write is queued, so idle can read it without a lock.
    m_stdoutWritten += static_cast<int64_t>(bytes.size());
    m_output.async([bytes = std::move(bytes)] { OutputWriter::writeAll(1, bytes); });
}

void ParityWorld::terminate(int32_t status)
{
    m_output.sync([] {});
    HelperStartup::exitNow(status);
}

// --- Timers ---

void ParityWorld::set(int64_t id, double delay)
{
    // Sends the requested delay, not a due time; the peer can later name this id in a "fire"
    // request.
    send(JSObject{{"timer", "set"}, {"id", static_cast<double>(id)}, {"ms", delay}});
}

void ParityWorld::clear(int64_t id)
{
    send(JSObject{{"timer", "clear"}, {"id", static_cast<double>(id)}});
}

// --- Fetches ---

JSPromise<FetchResponse> ParityWorld::fetch(const FetchRequest& request)
{
    JSPromise<FetchResponse> promise(m_loop);
    const int64_t id = ++m_lastFetch;
    // A loop timer, so the timeout follows virtual time. It looks the id up again because an
    // answer may have settled the fetch already. If not, the entry goes before the peer is told,
    // so nothing else can settle the same promise.
    m_loop.setTimeout(request.timeout, [this, id] {
        const auto found = m_fetches.find(id);
        if (found == m_fetches.end()) return;
        const JSPromise<FetchResponse> pending = found->second;
        m_fetches.erase(found);
        send(JSObject{{"fetchAbort", static_cast<double>(id)}});
        pending.reject(FetchError::timeout());
    });
    // Entered before the peer hears of the id, so an answer always has a promise to find.
    m_fetches.emplace(id, promise);
    std::vector<std::pair<JSString, JSString>> headers;
    for (const FetchRequest::Header& header : request.headers)
        headers.emplace_back(header.name, header.value);
    send(JSObject{{"fetch", static_cast<double>(id)},
                  {"url", request.url},
                  {"method", request.method},
                  {"headers", headersObject(headers)},
                  {"body", request.body}});
    return promise;
}

// Settles a fetch at most once, because the entry is removed before the promise is settled and a
// second answer finds nothing. A numeric status resolves it; without one, the "error" member
// supplies the name and message of the rejection.
void ParityWorld::answer(int64_t id, const JSObject& request)
{
    const auto found = m_fetches.find(id);
    if (found == m_fetches.end()) return;
    const JSPromise<FetchResponse> pending = found->second;
    m_fetches.erase(found);
    if (request["status"].isNumber()) {
        const std::optional<int64_t> status = integer(request["status"]);
        // A status that is no usable number fails the exchange instead of inventing one.
        if (!status) {
            pending.reject(FetchError("TypeError", "fetch failed"));
            return;
        }
        pending.resolve(FetchResponse{*status, bytesOf(request["body"])});
        return;
    }
    const JSValue error = request["error"];
    pending.reject(FetchError(error["name"].jsString(), error["message"].jsString()));
}

// --- Child processes ---

std::shared_ptr<ChildProcess> ParityWorld::Spawner::spawn(const JSString& command,
                                                          const std::vector<JSString>& args,
                                                          const SpawnOptions& options, JSLoop&)
{
    // Checked before an id is taken or the peer is told. Ids count up from 1 and are not reused.
    PosixSpawner::validate(args, options.cwd);
    const int64_t id = ++world->m_lastChild;
    auto child = std::make_shared<Child>(id, world);
    world->m_children.emplace(id, child);

    // Sorted by name, so the message does not depend on the order in which the options hold the
    // variables.
    std::vector<std::pair<std::string, JSString>> variables;
    for (const auto& [name, value] : options.environment)
        variables.emplace_back(name.utf8(), value);
    // UTF-8 byte order is code-point order.
    std::sort(variables.begin(), variables.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    JSObject environment;
    for (const auto& [name, value] : variables)
        environment.set(JSString(name), value);
    JSArray arguments;
    for (const JSString& arg : args)
        arguments.push_back(arg);
    JSObject spawnOptions{{"env", environment},
                          {"stdio", options.stdio == SpawnOptions::Stdio::pipe ? "pipe" : "ignore"}};
    // Left out, rather than sent as null, when no folder was chosen.
    if (options.cwd) spawnOptions.set("cwd", *options.cwd);

    world->send(JSObject{{"spawn", static_cast<double>(id)},
                         {"command", command},
                         {"args", arguments},
                         {"options", spawnOptions}});
    return child;
}

void ParityWorld::Child::write(const JSString& text)
{
    world->send(JSObject{{"stdin", static_cast<double>(id)}, {"data", text}});
}

void ParityWorld::Child::end(const std::optional<JSString>& text)
{
    JSObject message{{"stdinEnd", static_cast<double>(id)}};
    if (text) message.set("data", *text);
    world->send(message);
}

bool ParityWorld::Child::kill(int32_t signal)
{
    // Only deliver sets this flag, so a kill returns true until the peer reports the exit, even if
    // an earlier kill was already sent.
    if (exited) return false;
    world->send(JSObject{{"kill", static_cast<double>(id)}, {"signal", Signals::name(signal)}});
    return true;
}

// Turns one peer request into at most one callback. The code and signal are read before the event
// is known, so an unusable code drops the request whatever its event.
void ParityWorld::Child::deliver(const JSObject& request)
{
    std::optional<int32_t> code;
    if (request["code"].isNumber()) {
        const std::optional<int64_t> number = integer(request["code"]);
        // For example, 3000000000 is above INT32_MAX (2147483647), so an "exit" carrying it leaves
        // the child running.
        if (!number || *number < INT32_MIN || *number > INT32_MAX) return; // refused
        code = static_cast<int32_t>(*number);
    }
    std::optional<JSString> signal;
    const JSValue signalValue = request["signal"];
    if (const JSString* text = signalValue.stringValue()) signal = *text;
    const JSValue eventValue = request["event"];
    const JSString* event = eventValue.stringValue();
    if (!event) return;

    // Copies: a callback may replace or clear the events while it runs.
    if (*event == JSString("stdout") || *event == JSString("stderr")) {
        const auto callback = *event == JSString("stdout") ? m_events.stdout : m_events.stderr;
        if (callback) callback(bytesOf(request["data"]));
    } else if (*event == JSString("stdoutEnd")) {
        if (const auto callback = m_events.stdoutEnd) callback();
    } else if (*event == JSString("error")) {
        if (const auto callback = m_events.error) callback(JSError(request["message"].jsString()));
    } else if (*event == JSString("exit")) {
        // Set before the callback, so a kill made from inside it returns false.
        exited = true;
        if (const auto callback = m_events.exit) callback(code, signal);
    } else if (*event == JSString("close")) {
        // Set here too, because a "close" may come without an "exit" before it.
        exited = true;
        // Keeps this double alive while its callback runs.
        const std::shared_ptr<Child> self = world->m_children[id];
        // Removed before the callback, so later requests for this id no longer reach the child.
        world->m_children.erase(id);
        if (const auto callback = m_events.close) callback(code, signal);
    }
}

// --- Sockets ---

std::shared_ptr<WebSocketConnection> ParityWorld::Connector::connect(const JSString& url,
                                                                     const Headers& headers, JSLoop&)
{
    WebSocketClient::validate(headers);
    const int64_t id = ++world->m_lastSocket;
    auto socket = std::make_shared<Socket>(id, world);
    world->m_sockets.emplace(id, socket);
    // The socket stays in the connecting state until the peer sends a state or the helper closes
    // it.
    world->send(JSObject{{"ws", static_cast<double>(id)}, {"url", url}, {"headers", headersObject(headers)}});
    return socket;
}

void ParityWorld::Socket::send(const JSString& text)
{
    world->send(JSObject{{"wsSend", static_cast<double>(id)}, {"data", text}});
}

void ParityWorld::Socket::close()
{
    // A socket that is already closing or closed keeps its state, but the peer is told of each
    // call. Only deliver can move the state on to closed.
    if (m_readyState == WebSocketState::connecting || m_readyState == WebSocketState::open)
        m_readyState = WebSocketState::closing;
    world->send(JSObject{{"wsClose", static_cast<double>(id)}});
}

void ParityWorld::Socket::deliver(const JSObject& request)
{
    // Applied before the callback, so a handler that reads readyState sees the new value. The
    // event alone changes nothing: an "open" without a state leaves the socket as it was. The cast
    // relies on the enum values matching 0 to 3.
    if (const std::optional<int64_t> state = integer(request["state"]); state && *state >= 0 && *state <= 3)
        m_readyState = static_cast<WebSocketState>(*state);
    const JSValue eventValue = request["event"];
    const JSString* event = eventValue.stringValue();
    if (!event) return;
    if (*event == JSString("open")) {
        if (const auto callback = m_events.open) callback();
    } else if (*event == JSString("message")) {
        if (const auto callback = m_events.message) callback(request["data"].jsString());
    } else if (*event == JSString("error")) {
        if (const auto callback = m_events.error) callback(JSError(request["message"].jsString()));
    } else if (*event == JSString("close")) {
        // Read before the entry is erased, so a refused close leaves the socket registered and a
        // later, complete one can still reach it.
        const std::optional<int64_t> code = integer(request["code"]);
        if (!code) return; // refused: a close needs its code
        // Keeps the socket alive once its map entry is gone and while its callback runs.
        const std::shared_ptr<Socket> self = world->m_sockets[id];
        world->m_sockets.erase(id);
        if (const auto callback = m_events.close) callback(*code, request["reason"].jsString());
    }
}

} // namespace pemblit
