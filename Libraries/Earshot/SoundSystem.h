#pragma once

#include "Earshot/SoundDevice.h"

#include <memory>

namespace Earshot {

// The audio system's default devices.
class SoundSystem {
public:
    virtual ~SoundSystem() = default;

    // Null where there is none.
    virtual std::unique_ptr<SoundDevice> defaultInput() = 0;
    virtual std::unique_ptr<SoundDevice> defaultOutput() = 0;

    // The system of the module beside the program, loaded on the first call; null, with one line
    // on standard error, where the module cannot be loaded.
    static SoundSystem* shared();
};

} // namespace Earshot
