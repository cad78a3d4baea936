#pragma once

#include "Moppetry/BotAvatarDrawConfig.h"
#include "Moppetry/BotAvatarProps.h"
#include "Moppetry/BotAvatarRenderState.h"
#include "Moppetry/BotAvatarSim.h"

#include <QPainter>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Moppetry {

// The per-avatar engine behind the view: turns props into a drawing configuration and simulation
// settings, advances the simulation once per displayed frame, steers the gaze toward the pointer
// and draws the current pose. Driven by its own frames driver (ownView) or by the shared clock.
// Main thread only, but for draw(): frames of different models may be drawn on several threads at
// once, each model left alone meanwhile. Create with create(): the clock holds it weakly.
class BotAvatarModel : public std::enable_shared_from_this<BotAvatarModel> {
public:
    struct Pull {
        double x, y, strength;
    };

    static std::shared_ptr<BotAvatarModel> create();
    // Seeded construction for tests and previews; create() draws the seed at random.
    static std::shared_ptr<BotAvatarModel> create(double initialSeed);
    ~BotAvatarModel();

    void apply(const BotAvatarProps& props);
    void sync(const BotAvatarProps& props, bool ownView, bool always);
    void start();
    void stop();
    void tick(double dt);
    std::optional<Pull> mousePull() const;
    void draw(QPainter& painter, const QSizeF& size, int64_t frame);

    BotAvatarSim sim;
    BotAvatarDrawConfig cfg;
    BotAvatarRenderState render;
    std::optional<BotAvatarProps> props;
    QRectF globalFrame;
    // The screen anchor: a widget and the avatar's square inside it.
    QPointer<QWidget> anchor;
    QRect anchorRect;
    bool running = false;
    bool ownView = false;
    std::function<void()> onRunningChange;
    int64_t pulse = 0;
    double calm = 1;
    std::function<void()> onWake;
    double speed = 1; // the props' speed, finite
    bool frozen = false;
    bool restOnly = false;
    int64_t lastDrawnFrame = -1;
    double lastTick = 0;
    double lastDraw = 0;

    // Where the real mouse is, in global coordinates (replaceable for tests).
    static std::function<QPointF()>& mouseLocation();

private:
    explicit BotAvatarModel(double seed);
};

// Weighted distance between two poses, used to pace frames.
double botAvatarPoseChange(const BotAvatarPose& a, const BotAvatarPose& b);

// Settings clamps shared by every entry point: a non-finite value becomes 1, then the range applies.
double sanitisedSetting(double value, double low, double high);
// A size that is not a finite positive number becomes 1.
double sanitisedSize(double size);

} // namespace Moppetry
