#pragma once

#include <stdexcept>
#include <string>

namespace Pemblit {

// A failure of microphone capture: a domain and code as the platform reports them, and the
// sentence shown to the person (what()).
class AudioCaptureError : public std::runtime_error {
public:
    AudioCaptureError(std::string domain, int code, const std::string& description)
        : std::runtime_error(description), domain(std::move(domain)), code(code) {}

    // Domain "Pemblit", code 1: no input device or no usable format.
    static AudioCaptureError noMicrophone() { return {"Pemblit", 1, "No microphone is available."}; }

    std::string domain;
    int code;
};

} // namespace Pemblit
