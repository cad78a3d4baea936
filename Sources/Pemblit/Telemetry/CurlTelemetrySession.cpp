#include "Pemblit/Telemetry/CurlTelemetrySession.h"

#include "PemblitCore/OpenAI/CurlHandles.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdlib>
#include <memory>

namespace Pemblit {

namespace {

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
    pemblit::CurlHandles::Easy easy(curl_easy_init());
    pemblit::CurlHandles::Multi multiHandle(curl_multi_init());
    if (!easy || !multiHandle) return std::nullopt;
    pemblit::CurlHandles::List headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    if (!headers) return std::nullopt;
    if (curl_slist* more = curl_slist_append(headers.get(), "Expect:"))
        (void)headers.release(), headers.reset(more);

    const char* caFile = std::getenv("PEMBLIT_CA_FILE");
    std::string ca = caFile ? caFile : "";
    double limit = std::min<double>(request.timeoutSeconds > 0 ? request.timeoutSeconds : resourceSeconds,
                                    static_cast<double>(resourceSeconds));
    long limitMs = std::max(1L, static_cast<long>(limit * 1000));

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(limitMs, idleSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limitMs);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, discard);
    if (!ca.empty()) pemblit::CurlHandles::trustAlso(e, ca.c_str());

    CURLM* m = multiHandle.get();
    if (curl_multi_add_handle(m, e) != CURLM_OK) return std::nullopt;
    {
        std::lock_guard lock(mutex);
        multi = m;
    }
    std::optional<long> result;
    bool done = false;
    while (!done && !abort.load()) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            done = true;
            long status = 0;
            if (message->data.result == CURLE_OK && curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                status > 0)
                result = status;
        }
        if (!done && curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    {
        std::lock_guard lock(mutex);
        multi = nullptr;
    }
    curl_multi_remove_handle(m, e);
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
        done = nullptr;
        lock.lock();
    }
}

CurlTelemetrySession::CurlTelemetrySession() : m_shared(std::make_shared<Shared>())
{
    initialiseOnce();
    m_worker = std::thread([shared = m_shared] { shared->run(); });
}

CurlTelemetrySession::~CurlTelemetrySession()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->abort = true;
        if (m_shared->multi) curl_multi_wakeup(m_shared->multi);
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
