#pragma once

#include <array>
#include <cstdint>

namespace Glimmet {

// The lobes a glow layer sums.
constexpr int glowLayerLobes = 7;

// One row of a glow layer, everything already checked finite and clamped: lobes summed, shaped by
// the layer's kind, masked by the range and written as premultiplied pixels.
struct GlowLayerRow {
    int kind = 0;
    int width = 0;           // pixels in the row
    int firstPixel = 0;      // x of the row's first pixel in the layer's full width
    float pointsPerPixel = 1;
    float y = 0;             // the row's centre, points
    // glowLayerLobes × width horizontal falloffs and glowLayerLobes vertical falloffs × lobe alpha;
    // 0 for the lobes a layer lacks.
    const float* fx = nullptr;
    const float* fy = nullptr;
    const float* columns = nullptr; // glowLayerColumnTerms × width, from glowLayerColumns()
    std::array<float, glowLayerLobes> lobeR{}, lobeG{}, lobeB{};

    bool range = false;
    float rangeX = 0, rangeY = 0, rangeHalfWidth = 1, rangeHeight = 1, feather = 0.4f, fade = -1;

    float viewWidth = 0, viewHeight = 0, corner = 0;
    float innerReach = 28, strokeReach = 9;
    std::array<float, 3> tint{};
    float tintAmount = 0;
    float opacity = 1;

    bool highlight = false;
    float hx = 0, hy = 0, hw = 1, hh = 1;
    std::array<float, 3> hc{};
    float hCore = 0, hEdge = 0, hMix = 0, hotScale = 1;
};

// What a layer's pixels take from their column alone, worked out once for all the layer's rows
// (everything but y of `row` set): glowLayerColumnTerms × width floats.
constexpr int glowLayerColumnTerms = 4;
void glowLayerColumns(const GlowLayerRow& row, float* columns);

// A lobe's falloff along a row of `count` pixels from `first`, `step` points apart:
// exp(-((x - centre) / half)² × inverse) at each pixel's centre x, written to `out`.
void glowLayerGaussian(float centre, float half, float inverse, int first, float step, int count, float* out);

// Fills `line` (width pixels); pixels where the layer shows nothing become 0.
void glowLayerRow(const GlowLayerRow& row, std::uint32_t* line);

} // namespace Glimmet
