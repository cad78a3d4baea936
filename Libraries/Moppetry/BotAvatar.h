#pragma once

#include "Moppetry/BotAvatarProps.h"
#include "Moppetry/BotAvatarSettings.h"
#include "Moppetry/BotAvatarStage.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Moppetry {

class BotAvatarModel;
class BotAvatarFramesDriver;

// The pet avatar view. It draws and animates itself.
//
// A Qt widget cannot paint outside its own rectangle, so the widget is the whole drawing canvas:
// 1.5 x size on each side, with the laid-out square of `size` inside it (square()); the canvas
// sits 0.1 x size higher than a canvas centred on the square would. Place the widget with
// moveSquareTo(). Taps and drags count only inside the square.
class BotAvatar : public QWidget {
    Q_OBJECT

public:
    explicit BotAvatar(const BotAvatarSettings& settings = {}, QWidget* parent = nullptr);
    ~BotAvatar() override;

    const BotAvatarSettings& settings() const { return m_settings; }
    // Re-applies the settings to the same model (the animation carries on).
    void setSettings(const BotAvatarSettings& settings);

    // The settings resolved against the environment (colour scheme, display scale, reduce motion).
    BotAvatarProps props() const;
    // "<preset label> bot, <idle|working|sleeping>", also set as the accessible name.
    QString label() const;

    // The laid-out square in widget coordinates, and the widget's position for a given square position.
    QRect square() const;
    void moveSquareTo(const QPoint& squareTopLeftInParent);

    // X11 has no desktop-wide reduce-motion setting Qt reads; the embedding application sets it.
    void setReduceMotion(bool reduceMotion);
    bool reduceMotion() const { return m_reduceMotion; }

    BotAvatarModel& model() const { return *m_model; }
    // The stage this avatar is drawn on, if an ancestor widget is one.
    BotAvatarStage* stage() const;
    // Whether the live canvas (with its own frame driver) is used rather than the still one.
    bool isLive() const;

    QSize sizeHint() const override;

    // What paintEvent draws, as work for any thread: the frame drawn with the given painter, whose
    // origin is the widget's top left. Made on the main thread; while it runs nothing else may
    // touch this avatar. Empty when a stage draws this avatar.
    std::function<void(QPainter&)> frameDrawing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyProps();
    void reportFrames();
    void findStage();

    BotAvatarSettings m_settings;
    bool m_reduceMotion = false;
    bool m_shown = false;
    bool m_pressInside = false;
    QPointF m_pressAt;
    std::shared_ptr<BotAvatarModel> m_model;
    std::unique_ptr<BotAvatarFramesDriver> m_frames;
    QPointer<BotAvatarStage> m_stage;
};

} // namespace Moppetry
