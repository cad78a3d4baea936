#pragma once

#include <string>

namespace Pemblit {

// Microphone access. Linux has no per-application grant: access counts as authorised while
// the sound server offers a default input, and as denied when it offers none.
class Microphone {
public:
    enum class Authorisation { authorised, denied };

    static Authorisation authorisation();
    // The sentence for a denied microphone; usage error classification matches its
    // "allow microphone access".
    static const std::string& deniedText();
};

} // namespace Pemblit
