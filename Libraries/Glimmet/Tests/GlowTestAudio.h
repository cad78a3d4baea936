/*
 * Makes sound for the meter tests and takes the place of an audio device. Samples from sine() can
 * go through wav() into a playable file, while ManualPlayback keeps the source given to start()
 * and reads from it only when pullFrames() is called. start() has to succeed before the first
 * pull.
 */
#pragma once

#include "Glimmet/AudioPlayback.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace GlimmetTest {

using Glimmet::AudioPlayback;

inline std::vector<float> sine(double frequency, double rate, std::size_t count, double amplitude = 0.5)
{
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    return out;
}

// A 16-bit PCM WAV file of the given interleaved samples.
inline std::string wav(const std::vector<float>& samples, int channels, int rate)
{
    std::string out;
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto put16 = [&](std::uint16_t v) { out.push_back(static_cast<char>(v & 0xff)); out.push_back(static_cast<char>(v >> 8)); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    // The RIFF size leaves out its own eight-byte header: WAVE 4, LIST 12, fmt 24 and the data
    // header 8 make 48. With 2400 samples that is 4800 + 48 = 4848.
    put32(36 + bytes + 12);
    out += "WAVE";
    out += "LIST"; // an unrelated chunk first, as editors write them
    put32(4);
    out += "INFO";
    out += "fmt ";
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out += "data";
    put32(bytes);
    // Clamped before scaling, so 1.5 becomes 32767 and does not wrap to a negative value.
    for (float s : samples)
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    return out;
}

// An audio output that reads only when the test says so.
struct ManualPlayback : AudioPlayback {
    // Borrowed and not deleted here; null until start() succeeds and again after stop().
    QIODevice* source = nullptr;
    QAudioFormat format;
    bool stopped = false;
    std::optional<QString> failure;

    std::optional<QString> start(QIODevice* s, const QAudioFormat& f) override
    {
        if (failure)
            return failure;
        source = s;
        format = f;
        return std::nullopt;
    }
    void stop() override { stopped = true; source = nullptr; }

    qint64 pullFrames(qint64 frames)
    {
        QByteArray buffer(static_cast<qsizetype>(frames * format.bytesPerFrame()), 0);
        // Bytes are turned back into frames; fewer come back when the source runs short.
        return source->read(buffer.data(), buffer.size()) / format.bytesPerFrame();
    }
};

} // namespace GlimmetTest
