/*
 * Turns a growing byte buffer into WebSocket messages, one frame per call. The caller appends what
 * arrives and then calls nextFrame until it answers needMore; absorbed means a fragment was taken
 * in and the call should be repeated. Parsed bytes are passed over by moving offset and erased at
 * the next append. Fragments of an unfinished message gather apart from the buffer, so control
 * frames can come between them.
 */
#pragma once

// FrameReceiver: parses the frames a WebSocket server sends (RFC 6455, client side: frames
// arrive unmasked) and assembles fragmented messages. Kept free of the rest of the helper
// (header only, standard library only) so the fuzz target can drive it directly.

#include "PemblitCore/JS/JSString.h"
#include "PemblitCore/Voice/FrameError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pemblit {

struct FrameReceiver {
    using Bytes = std::vector<uint8_t>;

    struct Frame {
        enum class Kind { text, binary, ping, pong, close };
        Kind kind;
        Bytes payload; // close: the reason
        int code = 0;  // close only
    };
    enum class Progress { needMore, absorbed };
    using Result = std::variant<Frame, Progress>;

    // Bounds a whole message, fragments included, not just one frame.
    size_t maxPayload = 104857600;
    static constexpr size_t largeFrame = 1024 * 1024;
    Bytes buffer;
    Bytes fragments;
    // The opcode of the message being assembled, 1 or 2, or 0 when none is open.
    int fragmented = 0;
    size_t offset = 0; // parsed bytes at the front of `buffer`, dropped lazily

    void append(const uint8_t* bytes, size_t count)
    {
        compact();
        buffer.insert(buffer.end(), bytes, bytes + count);
    }

    // Checks codes received from the peer. 1005 is refused here because nextFrame itself reports
    // it for a close frame without a code.
    static bool validStatus(int code)
    {
        return (code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006) ||
               (code >= 3000 && code <= 4999);
    }


    // The next frame, or what is missing. Throws FrameError.
    Result nextFrame()
    {
        const uint8_t* data = buffer.data() + offset;
        size_t available = buffer.size() - offset;
        if (available < 2) return Progress::needMore;
        uint8_t first = data[0], second = data[1];
        bool fin = first & 0x80;
        if (first & 0x30) throw FrameError{"Invalid WebSocket frame: RSV2 and RSV3 must be clear", 1002};
        if (first & 0x40) throw FrameError{"Invalid WebSocket frame: RSV1 must be clear", 1002};
        int opcode = first & 0x0F;
        bool control = opcode >= 8;
        // Control frames leave the fragment state alone. A continuation needs an open message, and
        // a new text or binary frame needs none open; opcodes 3 to 7 and 11 to 15 fail in either
        // state.
        if (opcode == 8 || opcode == 9 || opcode == 10) {
            if (!fin) throw FrameError{"Invalid WebSocket frame: FIN must be set", 1002};
        } else if (!((opcode == 0 && fragmented != 0) || ((opcode == 1 || opcode == 2) && fragmented == 0))) {
            throw FrameError{"Invalid WebSocket frame: invalid opcode " + std::to_string(opcode), 1002};
        }
        if (second & 0x80) throw FrameError{"Invalid WebSocket frame: MASK must be clear", 1002};
        uint64_t length = second & 0x7F;
        if (control && length > 125)
            throw FrameError{"Invalid WebSocket frame: invalid payload length " + std::to_string(length), 1002};
        size_t header = 2;
        if (length == 127) {
            if (available < 10) return Progress::needMore;
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = length << 8 | data[2 + i];
            if (length >= (uint64_t(1) << 53))
                throw FrameError{"Unsupported WebSocket frame: payload length > 2^53 - 1", 1009};
            header = 10;
        } else if (length == 126) {
            // The two length bytes are big-endian: 0x01 0x00 means 256.
            if (available < 4) return Progress::needMore;
            length = uint64_t(data[2]) << 8 | data[3];
            header = 4;
        }
        // Subtracting avoids a sum that could overflow, and the min keeps the difference from
        // going below zero. With 104857500 bytes gathered, 100 more are allowed. The check comes
        // before the payload is awaited, so an oversized frame is refused on its header alone.
        if (!control && length > maxPayload - std::min(maxPayload, fragments.size()))
            throw FrameError{"Max payload size exceeded", 1009};
        // The offset has not moved yet, so the next call parses this header again from its start.
        if (available - header < length) return Progress::needMore;
        const uint8_t* payload = data + header;
        size_t size = static_cast<size_t>(length);
        // From here on the frame counts as consumed, even if a close check below throws. The
        // payload pointer stays valid because the buffer itself is untouched.
        offset += header + size;

        if (opcode == 9) return Frame{Frame::Kind::ping, Bytes(payload, payload + size)};
        if (opcode == 10) return Frame{Frame::Kind::pong, Bytes(payload, payload + size)};
        if (opcode == 8) {
            if (size == 0) return Frame{Frame::Kind::close, {}, 1005};
            if (size == 1) throw FrameError{"Invalid WebSocket frame: invalid payload length 1", 1002};
            // Big-endian as well: 0x03 0xE8 gives 1000.
            int code = payload[0] << 8 | payload[1];
            if (!validStatus(code))
                throw FrameError{"Invalid WebSocket frame: invalid status code " + std::to_string(code), 1002};
            if (!JSString::isValidUTF8(payload + 2, size - 2))
                throw FrameError{"Invalid WebSocket frame: invalid UTF-8 sequence", 1007};
            return Frame{Frame::Kind::close, Bytes(payload + 2, payload + size), code};
        }
        if (opcode != 0 && fin) {
            // A whole message in one frame needs no assembly. A large one takes the buffer's
            // storage itself, so a 100 MB message is not held twice.
            const Frame::Kind kind = opcode == 1 ? Frame::Kind::text : Frame::Kind::binary;
            const size_t rest = buffer.size() - offset;
            // Taking over the storage means copying the unparsed rest, so it is done only when
            // that rest is at most 65536 bytes.
            if (size < largeFrame || rest > 65536) return Frame{kind, Bytes(payload, payload + size)};
            const size_t start = offset - size;
            // Must be copied out before the buffer is moved from.
            Bytes remainder(buffer.begin() + static_cast<std::ptrdiff_t>(offset), buffer.end());
            Bytes taken = std::move(buffer);
            // The tail is cut first, while offset still counts from the original front; then the
            // header and older bytes are erased in place.
            taken.resize(offset);
            taken.erase(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(start));
            buffer = std::move(remainder);
            offset = 0;
            return Frame{kind, std::move(taken)};
        }
        // A continuation has opcode 0 and must not overwrite the type set by the first fragment.
        if (opcode != 0) fragmented = opcode;
        fragments.insert(fragments.end(), payload, payload + size);
        if (!fin) return Progress::absorbed;
        Frame message{fragmented == 1 ? Frame::Kind::text : Frame::Kind::binary, std::move(fragments)};
        // A moved-from vector has no guaranteed content, so it is emptied explicitly before the
        // next message.
        fragments.clear();
        fragmented = 0;
        return message;
    }

private:
    void compact()
    {
        if (offset == 0) return;
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        offset = 0;
    }
};

} // namespace pemblit
