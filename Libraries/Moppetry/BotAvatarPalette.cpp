/*
 * Derives a set of brushes from one body colour, shadow and highlight, and shares it through a
 * cache keyed by those three values. The constructor makes everything that doesn't depend on
 * light; the two crisp gradients are built on demand and replaced when the light direction
 * changes. Callers hold a shared_ptr, so a palette in use outlives the emptying of the cache.
 */
#include "Moppetry/BotAvatarPalette.h"

#include "Moppetry/ClearingCache.h"

#include <QLinearGradient>

#include <tuple>

namespace Moppetry {

namespace {

struct PaletteKey {
    BotColor color;
    double shadow;
    double highlight;
    bool operator==(const PaletteKey&) const = default;
};

struct PaletteKeyHash {
    std::size_t operator()(const PaletteKey& key) const {
        std::size_t seed = hashValue(key.color);
        for (double v : {key.shadow, key.highlight}) {
            // Turns -0.0 into 0.0: the two compare equal, so they must hash alike.
            if (v == 0) v = 0;
            seed ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};

QBrush flat(const BotColor& c) { return QBrush(c.color()); }

} // namespace

// Members initialise in declaration order, so base and near must stay declared ahead of the
// brushes made from them.
BotAvatarPalette::BotAvatarPalette(const BotColor& c, double sh, double hl)
    : base(c),
      far(c.shade(-0.3 * sh, 0.05 * sh)),
      near(c.shade(-0.12 * sh, 0.03 * sh)),
      light(c.shade(0.04 * hl, 0)),
      dark(c.shade(-0.3 * sh, 0.05 * sh)),
      capTop(c.shade(0.035 * hl, 0)),
      capBottom(c.shade(-0.035 * sh, 0)),
      baseS(flat(base)),
      nearS(flat(near)) {
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        // Filled for i up to 9 (t = 0.5625); entries 10 to 16 stay empty.
        if (t <= 0.6) crispMix[size_t(i)] = flat(far.mix(near, t / 0.6));
        // At i = 4 this is halfway from far to base, and from i = 8 it is plain base.
        smoothMix[size_t(i)] = t < 0.5 ? flat(far.mix(base, 2 * t)) : baseS;
    }
}

void BotAvatarPalette::prepareCrisp(double lx, double ly) {
    std::lock_guard guard(m_crispLock);
    prepareCrispLocked(lx, ly);
}

std::pair<QBrush, QBrush> BotAvatarPalette::crisp(double lx, double ly) {
    std::lock_guard guard(m_crispLock);
    prepareCrispLocked(lx, ly);
    // Copies are taken under the lock, so a rebuild for another light can't change them.
    return {*lit, *cap};
}

// The caller must hold m_crispLock, which isn't recursive.
void BotAvatarPalette::prepareCrispLocked(double lx, double ly) {
    if (lit && cap && gradLx == lx && gradLy == ly) return;
    // For light (0, -1) the gradient runs from (0, -56), the light end, to (0, 56), the dark one.
    QLinearGradient side(56 * lx, 56 * ly, -56 * lx, -56 * ly);
    side.setColorAt(0, light.color());
    side.setColorAt(0.45, near.color());
    side.setColorAt(1, dark.color());
    QLinearGradient top(46 * lx, 46 * ly, -46 * lx, -46 * ly);
    top.setColorAt(0, capTop.color());
    top.setColorAt(1, capBottom.color());
    lit = QBrush(side);
    cap = QBrush(top);
    gradLx = lx;
    gradLy = ly;
    ++crispBuilds;
}

std::shared_ptr<BotAvatarPalette> palette(const BotColor& color, double shadow, double highlight) {
    static ClearingCache<PaletteKey, std::shared_ptr<BotAvatarPalette>, PaletteKeyHash> cache(200);
    return cache.get(PaletteKey{color, shadow, highlight},
                     [&] { return std::make_shared<BotAvatarPalette>(color, shadow, highlight); });
}

} // namespace Moppetry
