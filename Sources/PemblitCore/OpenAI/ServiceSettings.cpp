/*
 * Reads the environment anew on each call, so a changed variable counts from the next request on.
 * socketBaseURL starts from baseURL, so both addresses come from the same choice between the
 * variable and the default.
 */
#include "PemblitCore/OpenAI/ServiceSettings.h"

#include <cstdlib>

namespace pemblit {

namespace {

std::string lowered(std::string text)
{
    // Folds ASCII letters only, so the result does not depend on the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The key travels with every request: only https, or plain http to this machine for local tests.
bool acceptable(const std::string& address)
{
    const std::string lower = lowered(address);
    if (lower.rfind("https://", 0) == 0) return true;
    if (lower.rfind("http://", 0) != 0) return false;
    const std::string rest = lower.substr(7);
    std::string host;
    // An IPv6 host contains colons itself, so it is cut at its bracket: "[::1]:8080" gives
    // "[::1]".
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(0, close + 1);
    } else {
        host = rest.substr(0, rest.find_first_of(":/?#"));
    }
    if (host.find('@') != std::string::npos) return false;
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 0;
    size_t from = 0;
    // The bound includes size() so that a trailing dot yields one more, empty part: "127.0.0.1."
    // is refused.
    while (from <= host.size()) {
        const size_t dot = std::min(host.find('.', from), host.size());
        const std::string part = host.substr(from, dot - from);
        // The length and digit tests must precede stoi, which would throw on an empty, non-numeric
        // or huge part.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        from = dot + 1;
    }
    return parts == 4;
}

} // namespace

JSString ServiceSettings::baseURL()
{
    const char* value = std::getenv("PEMBLIT_OPENAI_URL");
    // An unset, empty or refused value falls back to the default without any report.
    std::string base = value && *value && acceptable(value) ? value : defaultBaseURL;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return JSString(base);
}

JSString ServiceSettings::socketBaseURL()
{
    std::string base = baseURL().utf8();
    auto hasScheme = [&](std::string_view scheme) {
        if (base.size() < scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            char c = base[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    if (hasScheme("https:"))
        return JSString("wss:" + base.substr(6));
    if (hasScheme("http:"))
        return JSString("ws:" + base.substr(5));
    return JSString(base);
}

std::optional<std::string> ServiceSettings::caFile()
{
    const char* value = std::getenv("PEMBLIT_CA_FILE");
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

} // namespace pemblit
