#include "PemblitCore/OpenAI/ServiceSettings.h"

#include <cstdlib>

namespace pemblit {

JSString ServiceSettings::baseURL()
{
    const char* value = std::getenv("PEMBLIT_OPENAI_URL");
    std::string base = value && *value ? value : defaultBaseURL;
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
