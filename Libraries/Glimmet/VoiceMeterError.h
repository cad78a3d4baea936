#pragma once

#include <QString>

namespace Glimmet {

// Why a meter did not start. Codes of the two named kinds: permission denied 0, no input 1.
struct VoiceMeterError {
    enum class Kind { permissionDenied = 0, noInput = 1, platform = 2 };
    Kind kind = Kind::platform;
    QString message; // only for platform errors

    int code() const { return static_cast<int>(kind); }
};

} // namespace Glimmet
