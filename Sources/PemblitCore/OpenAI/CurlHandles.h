#pragma once

// Owning handles for libcurl and the extra trusted certificates, shared by the helper's fetch and
// the application's usage sender.

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace pemblit::CurlHandles {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;
using Url = std::unique_ptr<CURLU, URLDeleter>;

// Adds the certificates of the file at `path` on top of the ones curl has loaded.
inline CURLcode addTrustedFile(CURL*, void* context, void* path)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    if (!store || X509_STORE_load_file(store, static_cast<const char*>(path)) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// The transfer trusts the file's certificates as well; `path` must outlive it.
inline void trustAlso(CURL* easy, const char* path)
{
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, addTrustedFile);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, path);
}

} // namespace pemblit::CurlHandles
