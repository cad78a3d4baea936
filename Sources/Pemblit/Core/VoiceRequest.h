#pragma once

#include <QString>

namespace Pemblit {

// The one open voice request: a new upper-case UUID per request.
struct VoiceRequest {
    QString id;
    bool pushToTalk = false;
};

} // namespace Pemblit
