/*
 * Sends one HTTP request through libcurl and blocks the calling thread until there is an answer, a
 * failure or a time-out. The URL and headers are checked first, then an easy handle is set up and
 * driven by a multi handle of its own while the body collects in memory. The failures raised here
 * leave as FetchError. Calls share only the process-wide Session.
 */
#include "PemblitCore/OpenAI/Fetch.h"

#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/OpenAI/CurlHandles.h"
#include "PemblitCore/OpenAI/HeaderCheck.h"
#include "PemblitCore/OpenAI/ServiceSettings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace pemblit {

namespace {

// The one session of the process: a share handle for connections, DNS and TLS sessions.
class Session {
public:
    static Session& shared()
    {
        // A local static is initialised once even if several threads arrive together, so the
        // constructor runs once.
        static Session* session = new Session(); // kept for the life of the process
        return *session;
    }

    CURLSH* handle() const { return m_share; }

private:
    Session()
    {
        // Must come before the other libcurl calls, which is why urlSession fetches the session
        // before it parses the URL.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_share = curl_share_init();
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        // Exchanges run on threads of their own, and libcurl does not support a connection cache
        // shared between threads: only name lookups and TLS sessions are shared.
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        // One mutex per kind of data, so name lookups do not hold up TLS sessions. The access mode
        // is ignored: readers lock exclusively too.
        static_cast<Session*>(user)->m_locks[index(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<Session*>(user)->m_locks[index(data)].unlock();
    }
    static size_t index(curl_lock_data data)
    {
        size_t i = static_cast<size_t>(data);
        // Both callbacks map a kind the same way, so a lock and its unlock meet on the same mutex.
        return i < lockCount ? i : 0;
    }

    static constexpr size_t lockCount = CURL_LOCK_DATA_LAST;
    CURLSH* m_share = nullptr;
    std::mutex m_locks[lockCount];
};


FetchError network() { return FetchError("TypeError", "fetch failed"); }

// Called once per chunk. The std::min keeps the room left from wrapping below zero; with 10 bytes
// of room, an 11-byte chunk is refused whole.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* received = static_cast<std::vector<uint8_t>*>(user);
    size_t length = size * count;
    // A short return makes curl end the transfer with a write error: a transport failure.
    if (length > Fetch::maxBody - std::min(Fetch::maxBody, received->size())) return 0;
    received->insert(received->end(), data, data + length);
    return length;
}

// Only `name` is folded, so `lower` must already be lower-case ASCII.
bool sameName(const JSString& name, std::string_view lower)
{
    if (name.length() != lower.size()) return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        char16_t unit = name[i];
        if (unit >= 'A' && unit <= 'Z') unit = static_cast<char16_t>(unit - 'A' + 'a');
        if (unit != static_cast<unsigned char>(lower[i])) return false;
    }
    return true;
}

} // namespace

std::chrono::microseconds Fetch::timeoutDelay(double timeout)
{
    // Milliseconds to microseconds: 1500 gives 1500000. Zero, negative, NaN and values above
    // 2147483647 all become 1 ms.
    double micros = timeout >= 1 && timeout <= 2147483647 ? timeout * 1000 : 1000;
    return std::chrono::microseconds(static_cast<int64_t>(micros));
}

FetchResponse Fetch::urlSession(const FetchRequest& request)
{
    // Taken first, so the setup counts against the time-out.
    auto deadline = std::chrono::steady_clock::now() + timeoutDelay(request.timeout);
    Session& session = Session::shared();

    std::string url = request.url.utf8();
    CurlHandles::Url parsed(curl_url());
    // With no flags set, libcurl does not guess a scheme, so "host/x" fails here.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw FetchError("TypeError", JSString("Failed to parse URL from ") + request.url);

    std::vector<std::pair<JSString, JSString>> pairs;
    for (const FetchRequest::Header& header : request.headers)
        pairs.emplace_back(header.name, header.value);
    if (std::optional<JSString> invalid = HeaderCheck::firstInvalid(pairs)) throw FetchError("TypeError", *invalid);

    CurlHandles::Easy easy(curl_easy_init());
    CurlHandles::Multi multi(curl_multi_init());
    if (!easy || !multi) throw network();

    CurlHandles::List headers;
    // Appending to a list returns the same head, so the old pointer is released before the reset;
    // otherwise the reset would free the list still in use. A failed append leaves the old list
    // owned.
    auto addHeader = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) throw network();
        (void)headers.release();
        headers.reset(next);
    };
    bool hasContentType = false;
    for (const FetchRequest::Header& header : request.headers) {
        hasContentType = hasContentType || sameName(header.name, "content-type");
        std::string value = header.value.latin1();
        // curl drops a header given as "Name:"; "Name;" sends it with an empty value.
        addHeader(value.empty() ? header.name.latin1() + ";" : header.name.latin1() + ": " + value);
    }
    // A name with nothing after the colon removes a header curl would add itself, here the one
    // that makes it wait before sending a large body.
    addHeader("Expect:");
    // Otherwise curl would label the body as form data.
    if (!hasContentType) addHeader("Content-Type:");

    // curl keeps bare pointers to the body, the buffer and the certificate path, so these locals
    // must live until the transfer ends.
    std::string method = request.method.utf8();
    std::string body = request.body.utf8();
    std::vector<uint8_t> received;
    std::optional<std::string> caFile = ServiceSettings::caFile();

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_CURLU, parsed.get());
    curl_easy_setopt(e, CURLOPT_SHARE, session.handle());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is returned to the caller as the response.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The platform's own bound; the request's time-out below is usually far shorter.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 60000L);
    // Replaces only the method word; the post fields below still decide how the body is sent.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    // With an explicit size, a body containing a zero byte is sent whole.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
    if (method == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L); // an answer to HEAD has no body
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &received);
    if (caFile) CurlHandles::trustAlso(e, caFile->c_str());

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) throw network();
    // Locals are destroyed in reverse order, so the handle is detached before either handle is
    // freed, on return and on a throw alike.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), e};

    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) throw network();
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            // A body over the limit ends up here as well, as a write error.
            if (message->data.result != CURLE_OK) throw network();
            long status = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            if (status <= 0) throw network();
            return FetchResponse{static_cast<int64_t>(status), std::move(received)};
        }
        auto now = std::chrono::steady_clock::now();
        // Checked after the messages, so a transfer that has just finished still counts.
        if (now >= deadline) throw FetchError::timeout();
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
        // Rounded up so that 1 microsecond left waits 1 ms instead of spinning at 0; 250 ms left
        // is capped at 100.
        int waitMs = static_cast<int>(std::min<int64_t>((left + 999) / 1000, 100));
        if (curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK) throw network();
    }
}

} // namespace pemblit
