#pragma once

#include <functional>
#include <vector>

namespace Pemblit {

// Where microphone frames come from: 24000 Hz mono float samples. The real one is the
// default input device; tests hand in their own.
class AudioInput {
public:
    // Called with each converted frame, on whatever thread the source delivers on.
    using Frames = std::function<void(std::vector<float> samples)>;

    virtual ~AudioInput() = default;
    // Finds the device and its format; throws AudioCaptureError::noMicrophone() when there is
    // none. Nothing starts yet. Main thread.
    virtual void prepare() = 0;
    // Starts delivering frames from the prepared device; throws AudioCaptureError when the
    // device will not start. Main thread.
    virtual void start(Frames frames) = 0;
    // Stops delivering; no frame is handed over after it returns. Main thread.
    virtual void stop() = 0;
};

} // namespace Pemblit
