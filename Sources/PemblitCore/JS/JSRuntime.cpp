/*
 * Supplies the default clock, identifier generator and home folder lookup. The two replaceable
 * function objects start out pointing at the defaults below, so assigning another function changes
 * later calls made through them, while direct calls to the defaults stay as they are. The
 * identifier generator alone keeps state between calls, guarded by its own lock.
 */
#include "PemblitCore/JS/JSRuntime.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>

#include <pwd.h>
#include <unistd.h>

namespace pemblit {

std::function<double()> JSRuntime::now = &JSRuntime::defaultNow;
std::function<JSString()> JSRuntime::uuid = &JSRuntime::defaultUUID;

double JSRuntime::defaultNow()
{
    using namespace std::chrono;
    auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Flooring drops the part below a millisecond: 1234567 microseconds become 1234.
    return std::floor(static_cast<double>(micros) / 1000.0);
}

JSString JSRuntime::defaultUUID()
{
    // One generator for the process, seeded from the OS; the lock lets any thread call.
    static std::mutex lock;
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::array<uint8_t, 16> bytes;
    {
        // The lock covers both draws and ends before the text is built, so formatting never holds
        // up another thread.
        std::lock_guard<std::mutex> guard(lock);
        uint64_t high = engine(), low = engine();
        for (int i = 0; i < 8; ++i) {
            bytes[i] = static_cast<uint8_t>(high >> (8 * i));
            bytes[8 + i] = static_cast<uint8_t>(low >> (8 * i));
        }
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return JSString(text);
}

std::string JSRuntime::homeDirectory(const std::optional<std::string>& homeVariable)
{
    // A HOME that is set but empty is returned as it is, without asking the password database.
    if (homeVariable) return *homeVariable;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

} // namespace pemblit
