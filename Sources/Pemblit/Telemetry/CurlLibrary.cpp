#include "Pemblit/Telemetry/CurlLibrary.h"

#include "Pemblit/Loading/LateLibrary.h"

namespace Pemblit {

namespace {

const CurlLibrary* load()
{
    const LateLibrary library(PEMBLIT_CURL_LIBRARY, "sending usage data");
    static CurlLibrary c;
    const bool complete = library.bind(c.globalInit, "curl_global_init") &&
                          library.bind(c.easyInit, "curl_easy_init") &&
                          library.bind(c.easyCleanup, "curl_easy_cleanup") &&
                          library.bind(c.easySetopt, "curl_easy_setopt") &&
                          library.bind(c.easyGetinfo, "curl_easy_getinfo") &&
                          library.bind(c.multiInit, "curl_multi_init") &&
                          library.bind(c.multiCleanup, "curl_multi_cleanup") &&
                          library.bind(c.multiAddHandle, "curl_multi_add_handle") &&
                          library.bind(c.multiRemoveHandle, "curl_multi_remove_handle") &&
                          library.bind(c.multiPerform, "curl_multi_perform") &&
                          library.bind(c.multiPoll, "curl_multi_poll") &&
                          library.bind(c.multiInfoRead, "curl_multi_info_read") &&
                          library.bind(c.multiWakeup, "curl_multi_wakeup") &&
                          library.bind(c.slistAppend, "curl_slist_append") &&
                          library.bind(c.slistFreeAll, "curl_slist_free_all") &&
                          library.bind(c.url, "curl_url") && library.bind(c.urlSet, "curl_url_set") &&
                          library.bind(c.urlCleanup, "curl_url_cleanup") &&
                          library.bind(c.certificateStore, "SSL_CTX_get_cert_store") &&
                          library.bind(c.loadCertificates, "X509_STORE_load_file");
    if (!complete)
        return nullptr;
    c.globalInit(CURL_GLOBAL_DEFAULT);
    return &c;
}

CURLcode addTrustedFile(CURL*, void* context, void* path)
{
    const CurlLibrary* c = CurlLibrary::get();
    X509_STORE* store = c->certificateStore(static_cast<SSL_CTX*>(context));
    if (!store || c->loadCertificates(store, static_cast<const char*>(path)) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

const CurlLibrary* CurlLibrary::get()
{
    // Loaded on first use: linked, it and its libraries would load with the program.
    static const CurlLibrary* library = load();
    return library;
}

void CurlLibrary::trustAlso(CURL* easy, const char* path) const
{
    easySetopt(easy, CURLOPT_SSL_CTX_FUNCTION, addTrustedFile);
    easySetopt(easy, CURLOPT_SSL_CTX_DATA, path);
}

} // namespace Pemblit
