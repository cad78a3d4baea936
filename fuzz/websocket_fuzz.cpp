// Feeds arbitrary server bytes to the WebSocket frame receiver, split at a point the input
// chooses, and checks what every accepted frame must satisfy.
#include "PemblitCore/Voice/FrameReceiver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Drains the receiver after each of two appends, so a frame may straddle the cut and must resume
// from buffered bytes. A refusal with an expected close code ends the run normally; a broken rule
// aborts, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    pemblit::FrameReceiver receiver;
    receiver.maxPayload = 1 << 16;
    size_t split = data[0] % size;
    const uint8_t* bytes = data + 1;
    size_t count = size - 1;
    // With size 10 and a first byte of 13, split is 3, giving ranges [0, 3) and [3, 9) of the
    // remaining nine bytes.
    size_t parts[2][2] = {{0, split < count ? split : count}, {split < count ? split : count, count}};
    for (auto& part : parts) {
        receiver.append(bytes + part[0], part[1] - part[0]);
        for (;;) {
            pemblit::FrameReceiver::Result result;
            try {
                result = receiver.nextFrame();
            } catch (const pemblit::FrameError& error) {
                if (error.code != 1002 && error.code != 1007 && error.code != 1009) std::abort();
                return 0;
            }
            if (auto* progress = std::get_if<pemblit::FrameReceiver::Progress>(&result)) {
                // Other progress can leave buffered bytes to read, so only needMore moves on to
                // the next part.
                if (*progress == pemblit::FrameReceiver::Progress::needMore) break;
                continue;
            }
            auto& frame = std::get<pemblit::FrameReceiver::Frame>(result);
            using Kind = pemblit::FrameReceiver::Frame::Kind;
            // 1005 stands for a close without a status and is reserved from the wire, hence its
            // own test.
            if (frame.kind == Kind::close &&
                !(frame.code == 1005 || pemblit::FrameReceiver::validStatus(frame.code)))
                std::abort();
            if (frame.kind != Kind::text && frame.kind != Kind::binary && frame.payload.size() > 125) std::abort();
            if (frame.payload.size() > receiver.maxPayload) std::abort();
        }
    }
    return 0;
}
