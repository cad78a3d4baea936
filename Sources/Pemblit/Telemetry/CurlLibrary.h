#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace Pemblit {

// The libcurl calls the usage sender makes, from the library loaded on first use, with owning handles
// over them.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    // The TLS library's, which comes with it: the extra trusted file goes into its certificate store.
    decltype(&SSL_CTX_get_cert_store) certificateStore = nullptr;
    decltype(&X509_STORE_load_file) loadCertificates = nullptr;

    // Null where the library or one of its calls is missing (then nothing is sent). Initialised once.
    static const CurlLibrary* get();

    struct EasyDeleter {
        void operator()(CURL* easy) const { get()->easyCleanup(easy); }
    };
    struct MultiDeleter {
        void operator()(CURLM* multi) const { get()->multiCleanup(multi); }
    };
    struct ListDeleter {
        void operator()(curl_slist* list) const { get()->slistFreeAll(list); }
    };
    using Easy = std::unique_ptr<CURL, EasyDeleter>;
    using Multi = std::unique_ptr<CURLM, MultiDeleter>;
    using List = std::unique_ptr<curl_slist, ListDeleter>;

    // The transfer trusts the certificates of the file at `path` as well; `path` must outlive it.
    void trustAlso(CURL* easy, const char* path) const;
};

} // namespace Pemblit
