#pragma once

#include "AppSupport/SoundServer.h"
#include "AppSupport/XServer.h"
#include "AppSupport/SessionBus.h"

#include <memory>
#include <string>

namespace pemblit::endtoend {

// The desktop session every test of this program shares: an X server with a window manager and
// a compositor, a sound server whose microphone the test speaks into, and a D-Bus session bus.
// Made once by main(); when a part is missing, `missing` says which and the tests skip.
struct Desktop {
    static inline pemblit::testsupport::XServer* x = nullptr;
    static inline pemblit::testsupport::SoundServer* sound = nullptr;
    static inline pemblit::testsupport::SessionBus* bus = nullptr;
    static inline std::string missing;
    // This program's own path, for its page-window mode.
    static inline std::string self;
};

} // namespace pemblit::endtoend
