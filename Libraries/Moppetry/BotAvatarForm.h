#pragma once

#include "Moppetry/BotAvatarType.h"

#include <QPainterPath>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Moppetry {

inline constexpr double BOT_AVATAR_PAD = 3.0;
inline constexpr double BOT_AVATAR_SPAN = 106.0;

// The baked "form" of an outline at one grid size: per pixel, which 2 x 2 patch of the 64 x 64
// matcap it reads, with what bilinear weights, and its occlusion (0 = not drawn). Immutable.
class BotAvatarForm {
public:
    int N = 0;
    std::vector<uint16_t> i00;
    std::vector<uint8_t> wx, wy, ao;
};

using BotAvatarFormRef = std::shared_ptr<const BotAvatarForm>;

// Grid size for a displayed size in device pixels: 64, 96 or 128.
int botAvatarTier(double devicePx);

// Starts background bakes of the body (and parts) forms so the first plastic draw finds them.
void warmBotAvatarPlastic(BotAvatarType type, double devicePx, double depth);

// The cached form, or a bake: synchronous when `sync`, else queued on the serial bake queue
// (nothing is returned until it is done). Forms are handed out shared, so emptying the cache (at
// more than 47 entries, before a store) never pulls one from under a caller.
BotAvatarFormRef formFor(const std::string& key, const QPainterPath& path, int N, double halfDepth, bool sync);

// Coverage mask of an outline on an N x N grid spanning the 106-unit raster square; row-major bytes.
std::vector<uint8_t> rasterizeBotAvatarOutline(const QPainterPath& path, int N);
BotAvatarForm bakeBotAvatarForm(const std::vector<uint8_t>& mask, int N, double halfDepth);

// Solution of the Poisson problem inside the mask (exposed for tests).
std::vector<float> botAvatarPoisson(const std::vector<uint8_t>& mask, int n, double u);

// Diagnostics and tests: entries in the form cache, bakes submitted so far, and waiting until the
// bake queue has run everything submitted.
std::size_t botAvatarFormCacheSize();
int botAvatarBakesSubmitted();
void waitForBotAvatarBakes();
void clearBotAvatarForms();
// Tests: while held, the bake queue starts no bake (one already running finishes), so a test can
// look at a bake still pending. Release before waiting for the bakes.
void holdBotAvatarBakes(bool held);

} // namespace Moppetry
