#pragma once

#include "Moppetry/BotAvatarMaterial.h"
#include "Moppetry/BotColor.h"

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Moppetry {

class BotAvatarForm;

// What the plastic cap drawing keeps between frames for one drawn shape: the matcap and its
// cross-fade, the occlusion table, the texel image and the side shadings. One avatar's own, used
// by one thread at a time.
struct PlasticState {
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    using Vec3 = std::array<double, 3>;

    int N = 0;
    std::vector<float> mc = std::vector<float>(12288, 0.f);
    std::optional<Vec3> L, V;
    double lx = nan, ly = nan;
    std::optional<BotColor> base;
    std::optional<BotAvatarMaterial> material;
    int version = 0;
    std::vector<float> mcPrev = std::vector<float>(12288, 0.f);
    std::vector<float> mcMix = std::vector<float>(12288, 0.f);
    int mixVersion = 0;
    double blendT = 1.0;
    int blendFrames = 1;
    int sinceBuild = 0;
    int imgVersion = -1;
    double imgAoK = nan;
    std::shared_ptr<const BotAvatarForm> imgForm;
    double aoK = -1;
    std::array<float, 256> aoMul{};
    QImage texels; // the RGBA bitmap the texel image is shaded into (premultiplied)
    std::optional<QBrush> near, rimG, far;
    std::optional<QPainterPath> rimOutline; // the rim stroke's outline, for `rimSource`
    QPainterPath rimSource;
    int texelUpdates = 0;
    int matcapBuilds = 0;

    // The body as last composited on the pixel grid and what it was drawn from: a frame drawn from
    // the same outline, placements and images (a pose at rest) is composited again as it was.
    struct Composite {
        struct Run {
            qint64 texture = 0; // the image's cache key, which changes whenever its pixels do
            QTransform texelsToPixels;
            std::vector<QTransform> placements;
            double rampStart = 0;
            std::optional<QPainterPath> outline;
        };
        bool valid = false;
        QPainterPath path;
        QSize pixelSize;
        std::vector<Run> runs;
        QRect region;
        QImage image; // the region's pixels from its top left corner
    };
    Composite composite;
    int compositeDraws = 0; // composites made anew rather than kept
};

} // namespace Moppetry
