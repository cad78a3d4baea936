#pragma once

// Owning handles for libcurl and the extra trusted certificates, shared by the helper's fetch and
// the application's usage sender.

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace pemblit::CurlHandles {

// Frees a handle with libcurl's own function for its kind.
template <auto release> struct Releaser {
    template <class Handle> void operator()(Handle* handle) const { release(handle); }
};
using Easy = std::unique_ptr<CURL, Releaser<curl_easy_cleanup>>;
using Multi = std::unique_ptr<CURLM, Releaser<curl_multi_cleanup>>;
using List = std::unique_ptr<curl_slist, Releaser<curl_slist_free_all>>;
using Url = std::unique_ptr<CURLU, Releaser<curl_url_cleanup>>;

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
