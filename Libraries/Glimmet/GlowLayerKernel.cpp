#include "Glimmet/GlowLayerKernel.h"

#include "Glimmet/VoiceGlowShaderArguments.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Glimmet {

namespace {

// e^x for x <= 0 to about 2e-6 of its value, in plain arithmetic the compiler runs several at a time
// (the library's exp is a call per pixel): 2^t as a power of two times a short series.
inline float negativeExp(float x)
{
    const float t = std::min(std::max(x * 1.44269504f, -126.0f), 0.0f);
    const float whole = static_cast<float>(static_cast<int>(t - 0.5f));
    const float f = (t - whole) * 0.693147181f;
    const float series =
        1 + f * (1 + f * (0.5f + f * (0.166666667f + f * (0.0416666667f + f * (0.00833333333f + f * 0.00138888889f)))));
    // 2^whole from its exponent bits, made in float (exact) so only a signed conversion is needed.
    return series * std::bit_cast<float>(static_cast<int>((whole + 127) * 8388608.0f));
}

// Written without branches so the compiler runs several pixels at a time; every choice is a select.
template <int kind>
void row(const GlowLayerRow& r, std::uint32_t* __restrict line)
{
    const int n = r.width;
    const float py = r.y, s = r.pointsPerPixel;
    const float rangeEy = std::max(r.rangeY - py, 0.0f) / r.rangeHeight;
    const float rangeFade = r.fade > 0 ? 1 - r.fade * std::min(rangeEy, 1.0f) : 1.0f;
    const float e0 = 1 - r.feather, inverseFeather = 1 / r.feather;
    // The rounded box's vertical part is the same along the row.
    const float boxQy = std::abs(py - r.viewHeight / 2) - r.viewHeight / 2 + r.corner;
    const float hdy = (py - r.hy) / r.hh;
    // The highlight's falloff across the row, a factor of the column's (a Gaussian is separable).
    const float hotY = negativeExp(-(hdy * hdy) * r.hotScale);
    const float opacity = r.opacity;
    // As a factor: a select on a loop-invariant flag would keep the loop from being vectorised.
    const float rangeOn = r.range ? 1.0f : 0.0f;
    const float hMix = r.highlight ? r.hMix : 0.0f;
    // The lobes' colours in locals, and every lobe taken each pixel (an absent one adds nothing): a
    // loop of known length the compiler unrolls inside the pixel loop, so the sums stay in registers.
    float lr[glowLayerLobes], lg[glowLayerLobes], lb[glowLayerLobes], ly[glowLayerLobes];
    for (int i = 0; i < glowLayerLobes; ++i) {
        lr[i] = r.lobeR[static_cast<std::size_t>(i)];
        lg[i] = r.lobeG[static_cast<std::size_t>(i)];
        lb[i] = r.lobeB[static_cast<std::size_t>(i)];
        ly[i] = r.fy[i];
    }
    const float* __restrict fx = r.fx;
    const float* __restrict rangeX2 = r.columns;
    const float* __restrict boxQx = r.columns + n;
    const float* __restrict hotX = r.columns + 2 * n;
    const float* __restrict edgeX = r.columns + 3 * n;
    // Away from the rounded box's corners its distance is the larger of a column's and the row's
    // part, so the edge's falloff is the larger of their falloffs: no exponential per pixel there.
    const float reach = kind == VoiceGlowShaderArguments::stroke ? r.strokeReach : r.innerReach;
    const float edgeY = negativeExp(-std::max(-(boxQy - r.corner), 0.0f) / reach);
    // Everything the pixel loop reads, in locals: the pixel stores could otherwise alias the fields.
    const float corner = r.corner;
    const float hCore = r.hCore, hEdge = r.hEdge, tintAmount = r.tintAmount;
    const float hc0 = r.hc[0], hc1 = r.hc[1], hc2 = r.hc[2], tint0 = r.tint[0], tint1 = r.tint[1], tint2 = r.tint[2];
    // Outside the range's half ellipse the mask, and with it every pixel of the layers it masks, is 0:
    // only the part of the row inside it (and a pixel more each side, for rounding) is worked out.
    // Bloom takes no mask, so all of its row is.
    int from = 0, to = n;
    if (kind != VoiceGlowShaderArguments::bloom && r.range) {
        const float across = 1 - rangeEy * rangeEy;
        const float half = across > 0 ? r.rangeHalfWidth * std::sqrt(across) * 1.001f : 0.0f;
        // Limited in floats first: a huge range must not overflow the conversion to int.
        const float bound = static_cast<float>(n) + 2;
        const float first = std::clamp((r.rangeX - half) / s - 0.5f - static_cast<float>(r.firstPixel), -2.0f, bound);
        const float last = std::clamp((r.rangeX + half) / s - 0.5f - static_cast<float>(r.firstPixel), -2.0f, bound);
        from = across > 0 ? std::clamp(static_cast<int>(std::floor(first)) - 1, 0, n) : n;
        to = across > 0 ? std::clamp(static_cast<int>(std::ceil(last)) + 2, from, n) : n;
    }
    std::fill(line, line + from, 0u);
    std::fill(line + to, line + n, 0u);
    // Pixels from..to, their edge's falloff worked out in full or (`separable`) from its parts.
    auto pixels = [=]<bool separable>(int from, int to) __attribute__((always_inline)) {
        for (int x = from; x < to; ++x) {
            const float rho = std::sqrt(rangeX2[x] + rangeEy * rangeEy);
            const float t = std::clamp((rho - e0) * inverseFeather, 0.0f, 1.0f);
            const float mask =
                rangeOn * std::max((1 - t * t * (3 - 2 * t)) * rangeFade, 0.0f) + (1 - rangeOn);
            float alpha, cr, cg, cb;
            if constexpr (kind == VoiceGlowShaderArguments::rangeMask) {
                alpha = rangeOn * mask;
                cr = cg = cb = alpha;
            } else {
                float sum = 0, sr = 0, sg = 0, sb = 0;
                for (int i = 0; i < glowLayerLobes; ++i) {
                    const float f = fx[i * n + x] * ly[i];
                    sum += f;
                    sr += f * lr[i];
                    sg += f * lg[i];
                    sb += f * lb[i];
                }
                const float inverseSum = 1 / std::max(sum, 1e-4f);
                const float intensity = 1 - negativeExp(-1.6f * sum);
                float cR = sr * inverseSum, cG = sg * inverseSum, cB = sb * inverseSum;
                if constexpr (kind == VoiceGlowShaderArguments::bloom) {
                    alpha = sum >= 1e-4f ? intensity * intensity : 0.0f;
                } else {
                    float falloff;
                    if constexpr (separable) {
                        falloff = std::max(edgeX[x], edgeY);
                    } else {
                        const float qx = boxQx[x];
                        const float ox = std::max(qx, 0.0f), oy = std::max(boxQy, 0.0f);
                        const float distance =
                            std::min(std::max(qx, boxQy), 0.0f) + std::sqrt(ox * ox + oy * oy) - corner;
                        falloff = negativeExp(-std::max(-distance, 0.0f) / reach);
                    }
                    if constexpr (kind == VoiceGlowShaderArguments::stroke) {
                        const float rim = falloff;
                        alpha = intensity * rim * mask;
                        const float hot = hotX[x] * hotY;
                        // Without a highlight the lift is 0 and changes nothing.
                        const float lift =
                            std::clamp(hot * (hCore + hEdge * rim) * intensity, 0.0f, 1.0f) * hMix;
                        cR += (hc0 - cR) * lift;
                        cG += (hc1 - cG) * lift;
                        cB += (hc2 - cB) * lift;
                        alpha = std::max(alpha, lift * mask);
                    } else {
                        alpha = intensity * falloff * mask;
                        cR += (tint0 - cR) * tintAmount;
                        cG += (tint1 - cG) * tintAmount;
                        cB += (tint2 - cB) * tintAmount;
                    }
                    alpha = (mask > 0 ? sum : 0.0f) >= 1e-4f ? alpha : 0.0f;
                }
                cr = cR * alpha;
                cg = cG * alpha;
                cb = cB * alpha;
            }
            // Colours are capped by alpha before rounding (the same as after: rounding keeps order). Bytes
            // are rounded by adding 1.5 × 2^23 and reading the low bits: the compiler runs that several at a
            // time, where an unsigned conversion it cannot.
            auto byte = [](float v) {
                return std::bit_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 12582912.0f) & 0xffu;
            };
            const float a = alpha * opacity;
            line[x] = (byte(a) << 24) | (byte(std::min(cr * opacity, a)) << 16) |
                      (byte(std::min(cg * opacity, a)) << 8) | byte(std::min(cb * opacity, a));
        }
    };
    // The columns whose part of the distance is not positive lie between the corners.
    int middle = from, end = to;
    while (middle < end && boxQx[middle] > 0)
        ++middle;
    while (end > middle && boxQx[end - 1] > 0)
        --end;
    if (kind == VoiceGlowShaderArguments::rangeMask || kind == VoiceGlowShaderArguments::bloom ||
        boxQy <= 0) {
        pixels.template operator()<true>(from, to);
    } else {
        pixels.template operator()<false>(from, middle);
        pixels.template operator()<true>(middle, end);
        pixels.template operator()<false>(end, to);
    }
}

} // namespace

void glowLayerColumns(const GlowLayerRow& r, float* columns)
{
    const int n = r.width;
    const float halfWidth = r.viewWidth / 2;
    const float reach = r.kind == VoiceGlowShaderArguments::stroke ? r.strokeReach : r.innerReach;
    for (int x = 0; x < n; ++x) {
        const float px = (static_cast<float>(r.firstPixel + x) + 0.5f) * r.pointsPerPixel;
        const float ex = (px - r.rangeX) / r.rangeHalfWidth;
        const float ddx = (px - r.hx) / r.hw;
        columns[x] = ex * ex;
        columns[n + x] = std::abs(px - halfWidth) - halfWidth + r.corner;
        columns[2 * n + x] = negativeExp(-(ddx * ddx) * r.hotScale);
        columns[3 * n + x] = negativeExp(-std::max(-(columns[n + x] - r.corner), 0.0f) / reach);
    }
}

void glowLayerGaussian(float centre, float half, float inverse, int first, float step, int count, float* out)
{
    for (int x = 0; x < count; ++x) {
        const float d = ((static_cast<float>(first + x) + 0.5f) * step - centre) / half;
        out[x] = negativeExp(-d * d * inverse);
    }
}

void glowLayerRow(const GlowLayerRow& r, std::uint32_t* line)
{
    switch (r.kind) {
    case VoiceGlowShaderArguments::rangeMask:
        row<VoiceGlowShaderArguments::rangeMask>(r, line);
        break;
    case VoiceGlowShaderArguments::bloom:
        row<VoiceGlowShaderArguments::bloom>(r, line);
        break;
    case VoiceGlowShaderArguments::stroke:
        row<VoiceGlowShaderArguments::stroke>(r, line);
        break;
    default:
        row<VoiceGlowShaderArguments::inner>(r, line);
        break;
    }
}

} // namespace Glimmet
