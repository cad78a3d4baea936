#pragma once

// Where the helper reaches the language-model service, read from the environment on each
// use so a test (or a user) can point the helper at another host:
// * PEMBLIT_OPENAI_URL: the service's base address, by default https://api.openai.com; as the key
//   goes with every request, only an https address or plain http to a loopback host is taken
//   (any other value leaves the default in force);
// * PEMBLIT_CA_FILE: an extra file of trusted certificates, on top of the system's.
// Nothing here turns certificate verification off.

#include "PemblitCore/JS/JSString.h"

#include <optional>
#include <string>

namespace pemblit {

struct ServiceSettings {
    ServiceSettings() = delete;

    static constexpr const char* defaultBaseURL = "https://api.openai.com";

    // The base address without trailing slashes.
    static JSString baseURL();
    // The base address with its scheme turned into the WebSocket one (https → wss,
    // http → ws); other schemes are kept as they are.
    static JSString socketBaseURL();
    // The extra certificate file, when set and not empty.
    static std::optional<std::string> caFile();
};

} // namespace pemblit
