#include "Pemblit/Telemetry/CurlLibrary.h"

namespace Pemblit {

namespace {

CURLcode addTrustedFile(CURL*, void* context, void* path)
{
    const CurlLibrary* c = CurlLibrary::get();
    X509_STORE* store = c->certificateStore(static_cast<SSL_CTX*>(context));
    if (!store || c->loadCertificates(store, static_cast<const char*>(path)) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

// Loaded on first use: linked, it and its libraries would load with the program.
CurlLibrary::CurlLibrary() : LateCalls(PEMBLIT_CURL_LIBRARY, "sending usage data")
{
    if (complete()) globalInit(CURL_GLOBAL_DEFAULT);
}

void CurlLibrary::trustAlso(CURL* easy, const char* path) const
{
    easySetopt(easy, CURLOPT_SSL_CTX_FUNCTION, addTrustedFile);
    easySetopt(easy, CURLOPT_SSL_CTX_DATA, path);
}

} // namespace Pemblit
