#pragma once

#include <cstdint>
#include <optional>

namespace Pemblit {

// The settings file's Mac virtual key codes and the Linux input (evdev) codes of the same
// physical keys. An X keycode is the evdev code plus 8 on every current X server.
class MacKeyCodes {
public:
    static std::optional<uint32_t> evdevCode(uint16_t macKeyCode);
    static std::optional<uint16_t> macKeyCode(uint32_t evdevCode);

    static constexpr uint32_t xKeycodeOffset = 8;
    static std::optional<uint32_t> xKeycode(uint16_t macKeyCode)
    {
        auto code = evdevCode(macKeyCode);
        if (!code)
            return std::nullopt;
        return *code + xKeycodeOffset;
    }
    static std::optional<uint16_t> fromXKeycode(uint32_t xKeycode)
    {
        if (xKeycode < xKeycodeOffset)
            return std::nullopt;
        return macKeyCode(xKeycode - xKeycodeOffset);
    }

    // Escape, which the pen's shortcut tick watches.
    static constexpr uint16_t escape = 53;
};

} // namespace Pemblit
