/*
 * Sends requests one at a time over libcurl on a worker thread. send appends to pending under the
 * mutex, run takes the oldest and calls perform with the mutex released, and the completion then
 * gets the HTTP status, or nothing if no answer came. Session and worker both own Shared, so it
 * outlives whichever ends first. Destruction sets quit and abort and wakes the worker; requests
 * still waiting are dropped and their completions are not called.
 */
#include "Pemblit/Telemetry/CurlTelemetrySession.h"

#include "Pemblit/Telemetry/CurlLibrary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdlib>
#include <memory>

namespace Pemblit {

namespace {

// Claims every byte as handled: a smaller result would make libcurl fail the transfer.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

} // namespace

struct CurlTelemetrySession::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Request, Completion>> pending;
    bool quit = false;
    std::atomic<bool> abort{false};
    CURLM* multi = nullptr; // set while an exchange runs, for the wake-up at shutdown

    std::optional<long> perform(const Request& request);
    void run();
};

std::optional<long> CurlTelemetrySession::Shared::perform(const Request& request)
{
    const CurlLibrary* c = CurlLibrary::get();
    if (!c) return std::nullopt;
    CurlLibrary::Easy easy(c->easyInit());
    CurlLibrary::Multi multiHandle(c->multiInit());
    if (!easy || !multiHandle) return std::nullopt;
    CurlLibrary::List headers(c->slistAppend(nullptr, "Content-Type: application/json"));
    if (!headers) return std::nullopt;
    // Appending returns null on failure and leaves the old list intact, so ownership moves only on
    // success. The empty Expect header stops libcurl waiting for a 100 Continue.
    if (curl_slist* more = c->slistAppend(headers.get(), "Expect:"))
        (void)headers.release(), headers.reset(more);

    const char* caFile = std::getenv("PEMBLIT_CA_FILE");
    std::string ca = caFile ? caFile : "";
    // A time-out of 60 becomes 30, one of 3 stays 3, and zero or less means 30.
    double limit = std::min<double>(request.timeoutSeconds > 0 ? request.timeoutSeconds : resourceSeconds,
                                    static_cast<double>(resourceSeconds));
    // libcurl reads 0 as no limit, so 0.0005 s is raised to 1 ms.
    long limitMs = std::max(1L, static_cast<long>(limit * 1000));

    CURL* e = easy.get();
    c->easySetopt(e, CURLOPT_URL, request.url.c_str());
    c->easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    c->easySetopt(e, CURLOPT_PROTOCOLS_STR, "https");
    c->easySetopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    c->easySetopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    c->easySetopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    c->easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(limitMs, idleSeconds * 1000));
    c->easySetopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c->easySetopt(e, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    c->easySetopt(e, CURLOPT_TIMEOUT_MS, limitMs);
    c->easySetopt(e, CURLOPT_POST, 1L);
    c->easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // libcurl keeps this pointer without copying the body; request outlives the transfer.
    c->easySetopt(e, CURLOPT_POSTFIELDS, request.body.c_str());
    c->easySetopt(e, CURLOPT_HTTPHEADER, headers.get());
    c->easySetopt(e, CURLOPT_WRITEFUNCTION, discard);
    if (!ca.empty()) c->trustAlso(e, ca.c_str());

    CURLM* m = multiHandle.get();
    if (c->multiAddHandle(m, e) != CURLM_OK) return std::nullopt;
    {
        // Published under the mutex, so the destructor cannot wake a handle that is already being
        // cleaned up.
        std::lock_guard lock(mutex);
        multi = m;
    }
    std::optional<long> result;
    bool done = false;
    while (!done && !abort.load()) {
        int running = 0;
        if (c->multiPerform(m, &running) != CURLM_OK) break;
        int queued = 0;
        while (CURLMsg* message = c->multiInfoRead(m, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            done = true;
            long status = 0;
            if (message->data.result == CURLE_OK && c->easyGetinfo(e, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                status > 0)
                result = status;
        }
        // Sleeps for at most a second; multiWakeup ends it early, and the loop then sees abort.
        if (!done && c->multiPoll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    {
        std::lock_guard lock(mutex);
        multi = nullptr;
    }
    c->multiRemoveHandle(m, e);
    return result;
}

void CurlTelemetrySession::Shared::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return quit || !pending.empty(); });
        if (quit) return;
        auto [request, done] = std::move(pending.front());
        pending.pop_front();
        lock.unlock();
        std::optional<long> status = perform(request);
        if (!abort.load() && done) done(status);
        // The completion may hold the last reference to the session, whose destructor takes this
        // mutex, so it is destroyed before the lock is retaken.
        done = nullptr;
        lock.lock();
    }
}

CurlTelemetrySession::CurlTelemetrySession() : m_shared(std::make_shared<Shared>())
{
    m_worker = std::thread([shared = m_shared] { shared->run(); });
}

CurlTelemetrySession::~CurlTelemetrySession()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->abort = true;
        if (m_shared->multi) CurlLibrary::get()->multiWakeup(m_shared->multi);
    }
    m_shared->wake.notify_all();
    // The last owner may be the completion running on the worker itself.
    if (m_worker.get_id() == std::this_thread::get_id())
        m_worker.detach();
    else
        m_worker.join();
}

void CurlTelemetrySession::send(Request request, Completion done)
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->quit) return;
        m_shared->pending.emplace_back(std::move(request), std::move(done));
    }
    m_shared->wake.notify_all();
}

} // namespace Pemblit
