#pragma once

// ParityWorld: runs the helper against a peer process instead of the real world. The helper
// still reads application messages on standard input and writes its events on standard
// output, but its loop is a manual loop on virtual time, and child processes, WebSockets and
// HTTP fetches are doubles. A peer drives everything over two FIFOs, one JSON object per
// line: it sends requests (move the clock, run until idle, drain, fire a timer, deliver a
// child, socket or fetch event) and gets one reply for each; in between, the harness sends it
// event messages (timers set and cleared, spawns, child input, kills, socket traffic,
// fetches) and waits for each to be acknowledged with a "handled" member.
//
// Everything runs on the main thread; the standard-input reader only posts to the loop.

#include "PemblitCore/Engine/Helper.h"
#include "PemblitCore/Clients/ChildProcess.h"
#include "PemblitCore/Clients/Fetch.h"
#include "PemblitCore/Clients/ProcessSpawner.h"
#include "PemblitCore/Clients/WebSocketConnector.h"
#include "PemblitCore/JS/JSLoop.h"
#include "PemblitCore/Dispatch/SerialQueue.h"
#include "PemblitHelper/HelperStartup.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>

namespace pemblit {

class ParityWorld : public JSTimerHost {
public:
    class Child : public ChildProcess {
    public:
        Child(int64_t id, ParityWorld* world) : id(id), world(world) {}
        ChildProcessEvents& events() override { return m_events; }
        void write(const JSString& text) override;
        void end(const std::optional<JSString>& text = std::nullopt) override;
        bool kill(int32_t signal) override;
        void deliver(const JSObject& request);

        const int64_t id;
        ParityWorld* const world;
        bool exited = false;

    private:
        ChildProcessEvents m_events;
    };

    class Socket : public WebSocketConnection {
    public:
        Socket(int64_t id, ParityWorld* world) : id(id), world(world) {}
        WebSocketState readyState() const override { return m_readyState; }
        WebSocketEvents& events() override { return m_events; }
        void send(const JSString& text) override;
        void close() override;
        void deliver(const JSObject& request);

        const int64_t id;
        ParityWorld* const world;

    private:
        WebSocketEvents m_events;
        WebSocketState m_readyState = WebSocketState::connecting;
    };

    class Spawner : public ProcessSpawner {
    public:
        explicit Spawner(ParityWorld* world) : world(world) {}
        std::shared_ptr<ChildProcess> spawn(const JSString& command, const std::vector<JSString>& args,
                                            const SpawnOptions& options, JSLoop& loop) override;
        ParityWorld* const world;
    };

    class Connector : public WebSocketConnector {
    public:
        explicit Connector(ParityWorld* world) : world(world) {}
        std::shared_ptr<WebSocketConnection> connect(const JSString& url, const Headers& headers,
                                                     JSLoop& loop) override;
        ParityWorld* const world;
    };

    // Null unless `paths` names two FIFOs (requests, then replies, separated by ":") that
    // could be opened. Opening waits for the peer: it opens the requests FIFO for writing
    // first, the replies FIFO for reading second. The clock starts at PEMBLIT_PARITY_NOW.
    static std::unique_ptr<ParityWorld> open(const JSString& paths,
                                             const HelperStartup::Environment& environment);
    ~ParityWorld() override;
    ParityWorld(const ParityWorld&) = delete;
    ParityWorld& operator=(const ParityWorld&) = delete;

    // Builds the helper over the doubles and serves the peer until the requests end
    // (status 3) or the helper ends the process itself.
    [[noreturn]] void run();

    // Writes one event message and waits for the peer's acknowledgement.
    void send(const JSObject& message);
    // The next parsed request; none once the requests FIFO has ended.
    std::optional<JSValue> nextRequest();

    void set(int64_t id, double delay) override;
    void clear(int64_t id) override;

    JSPromise<FetchResponse> fetch(const FetchRequest& request);

    // The start time that a PEMBLIT_PARITY_NOW value gives: the whole text read as a finite
    // C-locale number, else 0.
    static double startTime(const JSString* value);
    // An integer id or code from a request member: a finite number, truncated towards zero,
    // within the signed 64-bit range.
    static std::optional<int64_t> integer(const JSValue& value);

private:
    ParityWorld(int requests, int replies, double start, HelperStartup::Environment environment);

    JSObject handle(const JSObject& request);
    JSObject idle(const JSObject& request);
    void answer(int64_t id, const JSObject& request);
    void writeLine(const JSValue& message);
    void output(const JSString& line);
    // Lets the queued standard-output writes finish, then ends the process.
    [[noreturn]] void terminate(int32_t status);

    int m_requests;
    int m_replies;
    JSLoop m_loop;
    std::counting_semaphore<> m_wake{0};
    SerialQueue m_output{"PemblitHelper.stdout"};
    double m_stdinRead = 0;
    int64_t m_stdoutWritten = 0;
    std::map<int64_t, std::shared_ptr<Child>> m_children;
    std::map<int64_t, std::shared_ptr<Socket>> m_sockets;
    std::map<int64_t, JSPromise<FetchResponse>> m_fetches;
    int64_t m_lastChild = 0;
    int64_t m_lastSocket = 0;
    int64_t m_lastFetch = 0;
    std::shared_ptr<Helper> m_helper;
    std::string m_pending;
    HelperStartup::Environment m_environment;
};

} // namespace pemblit
