#pragma once

#include "Pemblit/Loading/LateCall.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace Pemblit {

// The libcurl calls the usage sender makes, from the library loaded on first use, with owning handles
// over them.
struct CurlLibrary : LateCalls {
    CurlLibrary();

    LateCall<decltype(curl_global_init)> globalInit{*this, "curl_global_init"};
    LateCall<decltype(curl_easy_init)> easyInit{*this, "curl_easy_init"};
    LateCall<decltype(curl_easy_cleanup)> easyCleanup{*this, "curl_easy_cleanup"};
    LateCall<decltype(curl_easy_setopt)> easySetopt{*this, "curl_easy_setopt"};
    LateCall<decltype(curl_easy_getinfo)> easyGetinfo{*this, "curl_easy_getinfo"};
    LateCall<decltype(curl_multi_init)> multiInit{*this, "curl_multi_init"};
    LateCall<decltype(curl_multi_cleanup)> multiCleanup{*this, "curl_multi_cleanup"};
    LateCall<decltype(curl_multi_add_handle)> multiAddHandle{*this, "curl_multi_add_handle"};
    LateCall<decltype(curl_multi_remove_handle)> multiRemoveHandle{*this, "curl_multi_remove_handle"};
    LateCall<decltype(curl_multi_perform)> multiPerform{*this, "curl_multi_perform"};
    LateCall<decltype(curl_multi_poll)> multiPoll{*this, "curl_multi_poll"};
    LateCall<decltype(curl_multi_info_read)> multiInfoRead{*this, "curl_multi_info_read"};
    LateCall<decltype(curl_multi_wakeup)> multiWakeup{*this, "curl_multi_wakeup"};
    LateCall<decltype(curl_slist_append)> slistAppend{*this, "curl_slist_append"};
    LateCall<decltype(curl_slist_free_all)> slistFreeAll{*this, "curl_slist_free_all"};
    LateCall<decltype(curl_url)> url{*this, "curl_url"};
    LateCall<decltype(curl_url_set)> urlSet{*this, "curl_url_set"};
    LateCall<decltype(curl_url_cleanup)> urlCleanup{*this, "curl_url_cleanup"};
    // The TLS library's, which comes with it: the extra trusted file goes into its certificate store.
    LateCall<decltype(SSL_CTX_get_cert_store)> certificateStore{*this, "SSL_CTX_get_cert_store"};
    LateCall<decltype(X509_STORE_load_file)> loadCertificates{*this, "X509_STORE_load_file"};

    // Null where the library or one of its calls is missing (then nothing is sent). Initialised once.
    static const CurlLibrary* get() { return loaded<CurlLibrary>(); }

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
