/*
 * Runs one socket on a detached thread that connects, does a TLS handshake if asked, and then
 * loops over writing, reading and polling. The public methods leave the socket alone: they change
 * flags and queues under state.lock and write to an eventfd that ends the thread's poll. Events go
 * the other way, as tasks posted to the serial queue while the lock is held. The thread and the
 * stream object share the Core, which lives until both have let go of it. Closing goes through
 * closeLocked(), whose flag the thread checks through finished() and at the top of its transfer
 * loop.
 */
#include "PemblitCore/Voice/StreamTaskByteStream.h"

#include "PemblitCore/Dispatch/SerialQueue.h"
#include "PemblitCore/OpenAI/ServiceSettings.h"
#include "PemblitCore/Voice/PosixByteStreamNames.h"
#include "PemblitCore/Voice/StreamState.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>

namespace pemblit {

struct StreamTaskByteStream::Core {
    struct PendingWrite {
        std::vector<uint8_t> bytes;
        // Bytes already written. After 4 of 10 bytes have gone out, the next attempt starts at
        // offset 4 with size 6.
        size_t sent = 0;
        std::function<void(bool)> completion;
    };

    std::string host;
    int port = 0;
    bool tls = false;
    std::shared_ptr<Handler> handler;
    std::unique_ptr<SerialQueue> events = std::make_unique<SerialQueue>("pemblit.voice.stream");
    StreamState state;
    std::deque<PendingWrite> writes; // guarded by state.lock
    size_t unconsumed = 0;           // guarded by state.lock: data reported, not yet handled
    // An eventfd that waitFor() polls beside the socket, so other threads can interrupt a wait
    // that has no timeout.
    int wake = -1;

    int fd = -1;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    bool shutDown = false; // our side was shut on the socket (I/O thread only)

    ~Core()
    {
        // After run() has finished, ssl is null and fd is -1, so normally just the context and the
        // eventfd are left to release here.
        if (ssl) SSL_free(ssl);
        if (context) SSL_CTX_free(context);
        if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
    }

    // Called with state.lock held, so events keep the order of the changes that cause them.
    void report(ByteStreamEvent event)
    {
        // The task holds the handler and not the Core, so a queued event does not keep the socket
        // state alive.
        std::shared_ptr<Handler> target = handler;
        events->async([target, event = std::move(event)] { (*target)(event); });
    }

    void signal()
    {
        // An eventfd takes exactly eight bytes and adds them to its counter, so several signals
        // before the next wait merge into one wakeup.
        uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }

    // Marks the stream closed and reports it; with the lock held.
    void closeLocked()
    {
        // Several paths can close the stream; this check makes the first one count, so `closed` is
        // reported at most once.
        if (state.closed) return;
        state.closed = true;
        // Failed completions are queued before the `closed` event, so they come ahead of it on the
        // serial queue.
        failWritesLocked();
        report(ByteStreamEvent::closed());
        signal();
    }

    // Completions are posted and not called, because the lock is held here and a completion that
    // calls write() would lock the same mutex again.
    void failWritesLocked()
    {
        for (PendingWrite& pending : writes) {
            if (pending.completion) {
                auto completion = std::move(pending.completion);
                events->async([completion] { completion(false); });
            }
        }
        writes.clear();
    }

    // Takes the lock itself, so it must be called without it. The error event is left out when the
    // stream has already failed, closed or been destroyed.
    void fail(const std::string& message)
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.failed && !state.destroyed && !state.closed) report(ByteStreamEvent::error(message));
        state.failed = true;
        state.readDone = true;
        closeLocked();
    }

    bool finished()
    {
        std::lock_guard<std::mutex> guard(state.lock);
        return state.closed;
    }

    // Named errors carry the host as given, not the address tried: ECONNREFUSED for host h and
    // port 443 gives "connect ECONNREFUSED h:443". Others give the plain system text.
    std::string connectMessage(int error) const
    {
        std::optional<std::string> name = PosixByteStreamNames::name(error);
        if (name) return "connect " + *name + " " + host + ":" + std::to_string(port);
        return std::strerror(error);
    }

    static std::string transferMessage(int error, bool writing)
    {
        // A reset is reported as a read error even when a write met it; EPIPE during a write gives
        // "write EPIPE".
        if (error == ECONNRESET) return "read ECONNRESET";
        std::optional<std::string> name = PosixByteStreamNames::name(error);
        if (name) return std::string(writing ? "write " : "read ") + *name;
        return std::strerror(error);
    }

    // Waits until the socket is ready for `events` or the stream is woken; false when the
    // stream has closed meanwhile.
    bool waitFor(short socketEvents)
    {
        pollfd fds[2] = {{fd, socketEvents, 0}, {wake, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
            // A signal merely restarts the poll; another poll error makes the caller give up.
            if (errno != EINTR) return false;
        }
        if (fds[1].revents) {
            // Reading resets the eventfd's counter to zero; otherwise the next poll would return
            // at once.
            uint64_t count;
            (void)!::read(wake, &count, sizeof count);
        }
        return !finished();
    }

    void run()
    {
        // The mask applies to this thread alone. Plain sends also pass MSG_NOSIGNAL, so it matters
        // for the writes made inside OpenSSL.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr); // EPIPE comes back as an error instead
        // Each stage reports its own failure through fail() and returns false, so nothing is
        // reported here.
        if (connect() && (!tls || handshake())) transfer();
        // Only this thread uses the socket: closing it here ends the transfer at once.
        if (ssl) {
            SSL_free(ssl);
            // Cleared, like fd below, so that the destructor does not release it a second time.
            ssl = nullptr;
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Tries the resolved addresses one after another and keeps the first socket that connects. If
    // all fail, the message names the error of the last one tried.
    bool connect()
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
            if (found) freeaddrinfo(found);
            fail("getaddrinfo ENOTFOUND " + host);
            return false;
        }
        int lastError = ECONNREFUSED;
        for (addrinfo* address = found; address; address = address->ai_next) {
            // The lookup blocks and cannot be woken, so a destroy() made meanwhile is noticed
            // here.
            if (finished()) break;
            int s = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                             address->ai_protocol);
            if (s < 0) {
                lastError = errno;
                continue;
            }
            fd = s;
            int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
            if (result != 0 && errno == EINPROGRESS) {
                // The socket stays open on this exit; run() closes it.
                if (!waitFor(POLLOUT)) break;
                int error = 0;
                socklen_t size = sizeof error;
                // A non-blocking connect leaves its outcome in SO_ERROR. It is copied to errno so
                // that lastError below is set the same way for immediate and delayed failures.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                result = error == 0 ? 0 : -1;
                errno = error;
            }
            if (result == 0) {
                freeaddrinfo(found);
                return !finished();
            }
            lastError = errno;
            ::close(fd);
            fd = -1;
        }
        freeaddrinfo(found);
        // A stream closed by destroy() needs no error, so this reports only when it is still open.
        if (!finished()) fail(connectMessage(lastError));
        return false;
    }

    // A certificate problem gives the most precise text, so it is preferred to the error queue.
    // Callers past the handshake pass X509_V_OK to skip that step.
    std::string tlsMessage(int verify)
    {
        if (verify != X509_V_OK) return X509_verify_cert_error_string(verify);
        unsigned long error = ERR_get_error();
        if (error != 0) {
            const char* reason = ERR_reason_error_string(error);
            if (reason) return reason;
        }
        return "Client network socket disconnected before secure TLS connection was established";
    }

    bool handshake()
    {
        context = SSL_CTX_new(TLS_client_method());
        if (!context) {
            fail("TLS is not available");
            return false;
        }
        SSL_CTX_set_default_verify_paths(context);
        // A trusted file that cannot be loaded fails the connection, as it fails every fetch.
        if (std::optional<std::string> extra = ServiceSettings::caFile()) {
            // Adds to the default roots loaded above and does not replace them.
            if (SSL_CTX_load_verify_locations(context, extra->c_str(), nullptr) != 1) {
                fail("Unable to load the trusted certificate file " + *extra);
                return false;
            }
        }
        // With peer verification on and no callback, a certificate that does not verify ends the
        // handshake with an error.
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        // A peer that drops the connection without a TLS close message then counts as a normal
        // end, which readSome() returns as 0.
        SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // Scratch space for inet_pton(), large enough for either address family; just the return
        // value is used.
        in6_addr probe;
        bool literal = inet_pton(AF_INET, host.c_str(), &probe) == 1 || inet_pton(AF_INET6, host.c_str(), &probe) == 1;
        // An address is matched against the certificate's IP entries and sent without SNI, which
        // allows only host names.
        if (literal) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl, host.c_str());
            SSL_set1_host(ssl, host.c_str());
        }
        for (;;) {
            // SSL_get_error() also looks at this thread's error queue, so an old entry could make
            // it misjudge the result.
            ERR_clear_error();
            int result = SSL_connect(ssl);
            if (result == 1) return !finished();
            int error = SSL_get_error(ssl, result);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                // The handshake needs either direction at different moments, so the poll follows
                // what OpenSSL asked for.
                if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) return false;
                continue;
            }
            long verify = SSL_get_verify_result(ssl);
            // A system error such as a reset is used only if the certificate raised no complaint;
            // otherwise the verification text wins.
            if (error == SSL_ERROR_SYSCALL && errno != 0 && verify == X509_V_OK) {
                fail(transferMessage(errno, false));
            } else {
                fail(tlsMessage(static_cast<int>(verify)));
            }
            return false;
        }
    }

    // One read attempt: >0 bytes read, 0 end of stream, -1 would block, -2 failed.
    ssize_t readSome(uint8_t* buffer, size_t size, bool& wantWrite)
    {
        wantWrite = false;
        if (!ssl) {
            ssize_t n = ::recv(fd, buffer, size, 0);
            if (n >= 0) return n;
            // An interrupted call is treated like one that would block: the loop polls and then
            // tries again.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
            fail(transferMessage(errno, false));
            return -2;
        }
        ERR_clear_error();
        int n = SSL_read(ssl, buffer, static_cast<int>(size));
        if (n > 0) return n;
        int error = SSL_get_error(ssl, n);
        if (error == SSL_ERROR_WANT_READ) return -1;
        if (error == SSL_ERROR_WANT_WRITE) {
            // TLS may have to send before it can read on, so the caller must poll for writability
            // instead of waiting for data alone.
            wantWrite = true;
            return -1;
        }
        if (error == SSL_ERROR_ZERO_RETURN) return 0;
        // With errno at 0 there was no system error, just a connection that ended.
        if (error == SSL_ERROR_SYSCALL && errno == 0) return 0;
        fail(error == SSL_ERROR_SYSCALL ? transferMessage(errno, false) : tlsMessage(X509_V_OK));
        return -2;
    }

    // Writes what it can of the first queued write: >=0 bytes written, -1 would block, -2 failed.
    ssize_t writeSome(const uint8_t* bytes, size_t size)
    {
        if (!ssl) {
            ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
            fail(transferMessage(errno, true));
            return -2;
        }
        ERR_clear_error();
        size_t written = 0;
        int result = SSL_write_ex(ssl, bytes, size, &written);
        if (result == 1) return static_cast<ssize_t>(written);
        int error = SSL_get_error(ssl, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return -1;
        // A system failure without an errno is reported as "write EPIPE".
        fail(error == SSL_ERROR_SYSCALL ? transferMessage(errno ? errno : EPIPE, true) : tlsMessage(X509_V_OK));
        return -2;
    }

    // Each round takes a snapshot of the flags, writes until the queue is empty or the socket is
    // full, makes one read attempt, and polls only when that read has nothing to give. It returns
    // once the stream is closed or an operation has failed.
    void transfer()
    {
        std::vector<uint8_t> buffer(65536);
        // Kept across rounds because OpenSSL expects a blocked write to be repeated with the same
        // buffer.
        std::optional<PendingWrite> current;
        for (;;) {
            bool readDone, writeEnded, haveWrites, readPaused;
            {
                // The lock covers just the copying, so write() and consumed() are not held up by
                // socket calls.
                std::lock_guard<std::mutex> guard(state.lock);
                if (state.closed) return;
                readDone = state.readDone;
                // The limit is 4194304 bytes, so 64 unhandled reads of 65536 bytes pause reading.
                // The check comes before a read, so the total can pass the limit by less than one
                // buffer.
                readPaused = unconsumed >= maxUnconsumed;
                writeEnded = state.writeEnded;
                haveWrites = !writes.empty();
            }
            bool blockedOnWrite = false;
            // Writes first, in order; the one being written is taken out of the queue, so
            // nothing else holds it while the lock is released.
            while (current || haveWrites) {
                if (!current) {
                    std::lock_guard<std::mutex> guard(state.lock);
                    if (writes.empty()) break;
                    current = std::move(writes.front());
                    writes.pop_front();
                }
                // An empty write skips the socket and completes at once with true.
                ssize_t n = current->bytes.size() > current->sent
                                ? writeSome(current->bytes.data() + current->sent, current->bytes.size() - current->sent)
                                : 0;
                if (n == -2) {
                    if (current->completion) current->completion(false);
                    return;
                }
                if (n == -1) {
                    blockedOnWrite = true;
                    break;
                }
                current->sent += static_cast<size_t>(n);
                if (current->sent < current->bytes.size()) continue;
                std::function<void(bool)> completion = std::move(current->completion);
                current.reset();
                // Runs on this thread with the lock released, so the completion may call write();
                // the queue is therefore looked at again afterwards.
                if (completion) completion(true);
                std::lock_guard<std::mutex> guard(state.lock);
                haveWrites = !writes.empty();
            }
            // write() refuses data once writeEnded is set, so an empty queue here means everything
            // accepted has been sent. The TLS close message goes out before the socket's write
            // side shuts.
            if (writeEnded && !haveWrites && !current && !shutDown) {
                shutDown = true;
                if (ssl) SSL_shutdown(ssl);
                ::shutdown(fd, SHUT_WR);
            }
            bool wantWrite = false;
            if (!readDone && !readPaused) {
                ssize_t n = readSome(buffer.data(), buffer.size(), wantWrite);
                if (n == -2) return;
                if (n > 0) {
                    std::lock_guard<std::mutex> guard(state.lock);
                    if (!state.destroyed && !state.closed) {
                        unconsumed += static_cast<size_t>(n);
                        report(ByteStreamEvent::data(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)));
                    }
                    // Reads again before polling, because OpenSSL may hold decrypted bytes that
                    // poll() cannot see on the socket.
                    continue;
                }
                if (n == 0) {
                    std::lock_guard<std::mutex> guard(state.lock);
                    if (!state.destroyed && !state.failed && !state.closed) report(ByteStreamEvent::end());
                    state.readDone = true;
                    // If our side has not ended, the stream stays open for writing and a later
                    // end() closes it.
                    if (state.writeEnded || state.destroyed || state.failed) closeLocked();
                    continue;
                }
            }
            // While paused, only consumed() (through the wake descriptor) or writes wake us.
            short wanted = 0;
            if (!readDone && !readPaused) wanted |= POLLIN;
            if (blockedOnWrite || wantWrite) wanted |= POLLOUT;
            if (!waitFor(wanted)) return;
        }
    }
};

StreamTaskByteStream::StreamTaskByteStream(std::string host, int port, bool tls, Handler handler)
    : m_core(std::make_shared<Core>())
{
    m_core->host = std::move(host);
    m_core->port = port;
    m_core->tls = tls;
    m_core->handler = std::make_shared<Handler>(std::move(handler));
    // Must exist before the thread starts, since waitFor() polls it. The handler may run before
    // this constructor returns.
    m_core->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::shared_ptr<Core> core = m_core;
    // The thread's own reference keeps the Core valid after the stream object is gone.
    std::thread([core] { core->run(); }).detach();
}

// Harmless after an earlier destroy(), since closeLocked() acts once. The handler may still
// receive `closed` after this returns.
StreamTaskByteStream::~StreamTaskByteStream() { destroy(); }

void StreamTaskByteStream::write(std::vector<uint8_t> bytes, std::function<void(bool)> completion)
{
    std::lock_guard<std::mutex> guard(m_core->state.lock);
    if (m_core->state.closed || m_core->state.writeEnded) {
        // A refused write still gets its completion, posted because the lock is held.
        if (completion) m_core->events->async([completion] { completion(false); });
        return;
    }
    m_core->writes.push_back({std::move(bytes), 0, std::move(completion)});
    m_core->signal();
}

void StreamTaskByteStream::consumed(size_t count)
{
    std::lock_guard<std::mutex> guard(m_core->state.lock);
    const bool wasPaused = m_core->unconsumed >= maxUnconsumed;
    // Clamped so that a count above the outstanding amount gives 0 and does not wrap around.
    m_core->unconsumed -= std::min(count, m_core->unconsumed);
    // Wakes the thread only on crossing the limit: from 4194304, consumed(1) leaves 4194303 and
    // reading resumes.
    if (wasPaused && m_core->unconsumed < maxUnconsumed) m_core->signal();
}

void StreamTaskByteStream::end()
{
    std::lock_guard<std::mutex> guard(m_core->state.lock);
    if (m_core->state.writeEnded || m_core->state.destroyed) return;
    m_core->state.writeEnded = true;
    // With reading already over, both sides are done and the stream closes now. Otherwise the I/O
    // thread sends what is queued, shuts the write side and closes at the peer's end.
    if (m_core->state.readDone) m_core->closeLocked();
    m_core->signal();
}

void StreamTaskByteStream::destroy()
{
    std::lock_guard<std::mutex> guard(m_core->state.lock);
    m_core->state.destroyed = true;
    m_core->state.readDone = true;
    // Fails the writes still queued, reports `closed` and wakes the thread, which then releases
    // the socket.
    m_core->closeLocked();
}

} // namespace pemblit
