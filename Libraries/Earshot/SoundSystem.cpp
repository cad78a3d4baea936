#include "Earshot/SoundSystem.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>

namespace Earshot {

namespace {

// The module's name and place are fixed: nothing from outside chooses what is loaded.
QString modulePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/libEarshotQt.so");
}

SoundSystem* load()
{
    void* module = ::dlopen(QFile::encodeName(modulePath()).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    using Entry = SoundSystem* (*)();
    const auto entry = module ? reinterpret_cast<Entry>(::dlsym(module, "earshotSoundSystem")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "Pemblit: sound is off: %s\n", ::dlerror());
        return nullptr;
    }
    return entry();
}

} // namespace

SoundSystem* SoundSystem::shared()
{
    static SoundSystem* const system = load();
    return system;
}

} // namespace Earshot
