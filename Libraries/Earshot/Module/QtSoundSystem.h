#pragma once

#include "Earshot/SoundSystem.h"

namespace Earshot {

// The default devices of Qt Multimedia.
class QtSoundSystem : public SoundSystem {
public:
    std::unique_ptr<SoundDevice> defaultInput() override;
    std::unique_ptr<SoundDevice> defaultOutput() override;
};

} // namespace Earshot
