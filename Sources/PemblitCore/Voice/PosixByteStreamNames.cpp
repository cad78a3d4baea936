/*
 * Maps seven errno values to their symbolic names with a fixed switch; other values give nullopt,
 * and the callers then fall back to strerror().
 */
#include "PemblitCore/Voice/PosixByteStreamNames.h"

#include <cerrno>

namespace pemblit {

std::optional<std::string> PosixByteStreamNames::name(int error)
{
    switch (error) {
    case EPIPE: return "EPIPE";
    case ENETUNREACH: return "ENETUNREACH";
    case ECONNABORTED: return "ECONNABORTED";
    case ECONNRESET: return "ECONNRESET";
    case ETIMEDOUT: return "ETIMEDOUT";
    case ECONNREFUSED: return "ECONNREFUSED";
    case EHOSTUNREACH: return "EHOSTUNREACH";
    default: return std::nullopt;
    }
}

} // namespace pemblit
