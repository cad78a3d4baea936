#pragma once

#include <QString>

#include <variant>
#include <vector>

namespace Glimmet {

// Decoded samples of a RIFF/WAVE file: PCM 8, 16, 24 or 32 bit, or 32/64-bit float.
struct WavFile {
    std::vector<float> samples; // interleaved
    int channels = 0;
    double sampleRate = 0;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }

    // The decoded file, or an error text naming the file and what is wrong with it.
    static std::variant<WavFile, QString> read(const QString& path);
};

} // namespace Glimmet
