/*
 * Feeds hand-built server frames to a FrameReceiver and checks the frames, messages and error
 * codes that come out. The tests share one pattern: append bytes, then call nextFrame() until it
 * asks for more or throws. They cover refused headers, fragments, length forms, UTF-8 checks and
 * large messages cut at different places.
 */
#include "PemblitCore/Voice/FrameReceiver.h"
#include "ServerFrames.h"

#include <gtest/gtest.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

constexpr auto frame = serverFrame;

// Returns the text of the FrameError thrown, or a marker in angle brackets that matches none of
// the expected messages. The code is written only when an error is thrown.
std::string errorOf(const Bytes& bytes, int* code = nullptr)
{
    FrameReceiver receiver;
    receiver.append(bytes.data(), bytes.size());
    try {
        // The bound keeps a receiver that never asks for more from hanging the test. Several calls
        // are needed because a case may hold a good frame before the bad one.
        for (int i = 0; i < 8; ++i) {
            FrameReceiver::Result result = receiver.nextFrame();
            if (std::holds_alternative<FrameReceiver::Progress>(result) &&
                std::get<FrameReceiver::Progress>(result) == FrameReceiver::Progress::needMore)
                return "<need more>";
        }
    } catch (const FrameError& error) {
        if (code) *code = error.code;
        return error.message;
    }
    return "<no error>";
}

} // namespace

TEST(FrameReceiverParsing, RefusesBadFrames)
{
    struct Case {
        // The first byte adds up flags and opcode: 0xA1 is FIN 0x80, RSV2 0x20 and text 1. The
        // length 00 20 followed by six zero bytes is 2^53, one above the largest accepted, and
        // 0x06400001 is 104857601, or 100 MiB plus 1. Both must be refused from the header alone,
        // as no payload follows. Close codes are big-endian: 03 ED is 1005 and 03 E7 is 999.
        Bytes bytes;
        std::string message;
        int code;
    } cases[] = {
        {frame(0xA1, "x"), "Invalid WebSocket frame: RSV2 and RSV3 must be clear", 1002},
        {frame(0xC1, "x"), "Invalid WebSocket frame: RSV1 must be clear", 1002},
        {frame(0x09, ""), "Invalid WebSocket frame: FIN must be set", 1002},
        {frame(0x83, ""), "Invalid WebSocket frame: invalid opcode 3", 1002},
        {frame(0x80, "x"), "Invalid WebSocket frame: invalid opcode 0", 1002},
        {frame(0x01, "a") + frame(0x81, "b"), "Invalid WebSocket frame: invalid opcode 1", 1002},
        {Bytes{0x81, 0x81, 1, 2, 3, 4, 'x'}, "Invalid WebSocket frame: MASK must be clear", 1002},
        {frame(0x89, std::string(126, 'p')), "Invalid WebSocket frame: invalid payload length 126", 1002},
        {Bytes{0x82, 127, 0x00, 0x20, 0, 0, 0, 0, 0, 0}, "Unsupported WebSocket frame: payload length > 2^53 - 1", 1009},
        {Bytes{0x82, 127, 0, 0, 0, 0, 0x06, 0x40, 0, 1}, "Max payload size exceeded", 1009},
        {frame(0x88, "\x03"), "Invalid WebSocket frame: invalid payload length 1", 1002},
        {frame(0x88, std::string("\x03\xED", 2)), "Invalid WebSocket frame: invalid status code 1005", 1002},
        {frame(0x88, std::string("\x03\xEE", 2)), "Invalid WebSocket frame: invalid status code 1006", 1002},
        {frame(0x88, std::string("\x03\xE7", 2)), "Invalid WebSocket frame: invalid status code 999", 1002},
        {frame(0x88, std::string("\x03\xE8\xC3", 3)), "Invalid WebSocket frame: invalid UTF-8 sequence", 1007},
    };
    for (const Case& c : cases) {
        // Stays 0 when nothing is thrown, so the code check then fails along with the message
        // check.
        int code = 0;
        EXPECT_EQ(errorOf(c.bytes, &code), c.message);
        EXPECT_EQ(code, c.code) << c.message;
    }
}

TEST(FrameReceiverParsing, AssemblesFragmentsAroundControlFrames)
{
    Bytes bytes = frame(0x01, "Hel") + frame(0x89, "p") + frame(0x00, "lo ") + frame(0x80, "there");
    FrameReceiver receiver;
    std::vector<FrameReceiver::Frame> frames;
    // Byte by byte: every split point must give the same frames.
    for (uint8_t byte : bytes) {
        receiver.append(&byte, 1);
        // One byte can finish a frame, and progress other than needMore means the receiver can go
        // on without new input, so it is drained each time.
        for (;;) {
            FrameReceiver::Result result = receiver.nextFrame();
            if (auto* frameFound = std::get_if<FrameReceiver::Frame>(&result)) {
                frames.push_back(*frameFound);
                continue;
            }
            if (std::get<FrameReceiver::Progress>(result) == FrameReceiver::Progress::needMore) break;
        }
    }
    ASSERT_EQ(frames.size(), 2u);
    // The ping was sent after "Hel" but comes out first, because the text is complete only with
    // the final fragment, 0x80.
    EXPECT_EQ(frames[0].kind, FrameReceiver::Frame::Kind::ping);
    EXPECT_EQ(frames[1].kind, FrameReceiver::Frame::Kind::text);
    EXPECT_EQ(std::string(frames[1].payload.begin(), frames[1].payload.end()), "Hello there");
    // Back at zero, so a new message can begin.
    EXPECT_EQ(receiver.fragmented, 0);
}

TEST(FrameReceiverParsing, ReadsEveryLengthForm)
{
    // 125 is the last one-byte length, 126 and 65535 are the ends of the two-byte form, and 65536
    // is the first to need eight bytes.
    for (size_t size : {0u, 125u, 126u, 65535u, 65536u, 70000u}) {
        FrameReceiver receiver;
        Bytes bytes = frame(0x82, std::string(size, 'z'));
        receiver.append(bytes.data(), bytes.size());
        // The whole frame is buffered, so a single call must return it.
        auto result = receiver.nextFrame();
        ASSERT_TRUE(std::holds_alternative<FrameReceiver::Frame>(result)) << size;
        EXPECT_EQ(std::get<FrameReceiver::Frame>(result).payload.size(), size);
    }
    FrameReceiver receiver;
    // The bytes 0F A0 are code 4000. The literal is split because the b of "bye" is a hex digit
    // and would be read as part of the escape.
    Bytes close = frame(0x88, std::string("\x0F\xA0" "bye", 5)) + frame(0x88, "");
    receiver.append(close.data(), close.size());
    auto first = std::get<FrameReceiver::Frame>(receiver.nextFrame());
    EXPECT_EQ(first.code, 4000);
    EXPECT_EQ(std::string(first.payload.begin(), first.payload.end()), "bye");
    // A close frame without a payload is given code 1005, which a peer may not send itself, as the
    // refusal test shows.
    EXPECT_EQ(std::get<FrameReceiver::Frame>(receiver.nextFrame()).code, 1005);
}

TEST(FrameReceiverParsing, ValidatesUTF8)
{
    // The refused inputs are overlong forms (C0 AF, E0 80 AF), a surrogate (ED A0 80), a value
    // above U+10FFFF (F4 90 80 80), cut-off sequences, a lone continuation byte and FF.
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true}, {"plain", true}, {"caf\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\xEF\xBF\xBF", true},
        {"\xC0\xAF", false}, {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
        {"\xC3", false}, {"\xF0\x9F\x98", false}, {"\x80", false}, {"\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSString::isValidUTF8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.valid)
            << c.bytes;
}

TEST(FrameReceiverParsing, WholeMessagesLargeAndSmallArriveIntact)
{
    // Large frames take the buffer's storage; what follows them must survive that.
    std::string large(3 * 1024 * 1024, 'L');
    // A different letter at the start of each 4096-byte block makes shifted or swapped blocks show
    // up in the comparison.
    for (size_t i = 0; i < large.size(); i += 4096)
        large[i] = static_cast<char>('a' + (i / 4096) % 26);
    const Bytes stream = frame(0x81, "first") + frame(0x82, large) + frame(0x81, "after") +
                         frame(0x01, "frag") + frame(0x80, "mented") + frame(0x82, large);
    // All at once, in 65536-byte pieces, and in a size that is no multiple of the block length, so
    // cuts fall at shifting offsets.
    for (size_t chunk : {stream.size(), size_t(65536), size_t(1000003)}) {
        FrameReceiver receiver;
        std::vector<std::pair<FrameReceiver::Frame::Kind, std::string>> got;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            receiver.append(stream.data() + at, std::min(chunk, stream.size() - at));
            for (;;) {
                FrameReceiver::Result result = receiver.nextFrame();
                if (auto* message = std::get_if<FrameReceiver::Frame>(&result)) {
                    got.emplace_back(message->kind, std::string(message->payload.begin(), message->payload.end()));
                    continue;
                }
                if (std::get<FrameReceiver::Progress>(result) == FrameReceiver::Progress::needMore) break;
            }
        }
        using Kind = FrameReceiver::Frame::Kind;
        // Six frames make five messages, since "frag" and "mented" join into one.
        ASSERT_EQ(got.size(), 5u) << chunk;
        EXPECT_EQ(got[0], std::make_pair(Kind::text, std::string("first")));
        EXPECT_EQ(got[1].first, Kind::binary);
        // Compared inside EXPECT_TRUE so that a failure does not print 3 MiB of text.
        EXPECT_TRUE(got[1].second == large) << chunk;
        EXPECT_EQ(got[2], std::make_pair(Kind::text, std::string("after")));
        EXPECT_EQ(got[3], std::make_pair(Kind::text, std::string("fragmented")));
        EXPECT_TRUE(got[4].second == large) << chunk;
    }
}
