/*
 * Wraps Qt's current default devices on each request and exports the sound system through a C
 * entry point.
 */
#include "Earshot/Module/QtSoundSystem.h"

#include "Earshot/Module/QtSoundDevice.h"

#include <QMediaDevices>

namespace Earshot {

namespace {

std::unique_ptr<SoundDevice> deviceOrNull(QAudioDevice device)
{
    // Qt reports a missing default as a null device object, which becomes a null pointer here.
    if (device.isNull())
        return nullptr;
    return std::make_unique<QtSoundDevice>(std::move(device));
}

} // namespace

std::unique_ptr<SoundDevice> QtSoundSystem::defaultInput() { return deviceOrNull(QMediaDevices::defaultAudioInput()); }

std::unique_ptr<SoundDevice> QtSoundSystem::defaultOutput() { return deviceOrNull(QMediaDevices::defaultAudioOutput()); }

} // namespace Earshot

// The module's one entry point.
extern "C" __attribute__((visibility("default"))) Earshot::SoundSystem* earshotSoundSystem()
{
    // Built on the first call and kept until exit; callers must not delete it.
    static Earshot::QtSoundSystem system;
    return &system;
}
