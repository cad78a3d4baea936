/*
 * Sets PEMBLIT_OPENAI_URL to one address after another and checks whether ServiceSettings::baseURL
 * keeps it or falls back to the default.
 */
#include "PemblitCore/OpenAI/ServiceSettings.h"
#include "Support/LocalServer.h"

#include <gtest/gtest.h>

namespace pemblit {
namespace {

using namespace pemblit::testing;

TEST(ServiceSettings, TheKeyTravelsOnlyOverTLSOrToThisMachine)
{
    const struct {
        const char* given;
        const char* base;
    } cases[] = {
        {"https://proxy.example/", "https://proxy.example"},
        {"HTTPS://Proxy.Example", "HTTPS://Proxy.Example"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"http://127.9.0.1", "http://127.9.0.1"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://[::1]:9/", "http://[::1]:9"},
        // Plain text to any other host would carry the key in the clear.
        {"http://proxy.example:8080", ServiceSettings::defaultBaseURL},
        {"http://127.0.0.1.example.com", ServiceSettings::defaultBaseURL},
        {"http://127.0.0.1@evil.example", ServiceSettings::defaultBaseURL},
        {"http://1270.0.0.1", ServiceSettings::defaultBaseURL},
        {"ftp://127.0.0.1", ServiceSettings::defaultBaseURL},
        {"", ServiceSettings::defaultBaseURL},
    };
    for (const auto& c : cases) {
        // Scoped to one pass, so the variable is set afresh for each row.
        ScopedEnv base("PEMBLIT_OPENAI_URL", c.given);
        EXPECT_EQ(ServiceSettings::baseURL().utf8(), c.base) << c.given;
    }
}

} // namespace
} // namespace pemblit
