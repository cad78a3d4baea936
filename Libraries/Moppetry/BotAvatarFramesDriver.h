#pragma once

#include "Moppetry/BotAvatarPacer.h"
#include "Moppetry/BotAvatarProps.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace Cadence {
class FrameClockLink;
}

namespace Moppetry {

class BotAvatarModel;

// Hosts the pacer of one live avatar: its window's frame clock as its display link (stepping 30 or
// 60 times a second), a 0.1 s rest timer, and the window's exposure and visibility as its
// occlusion state.
class BotAvatarFramesDriver : public QObject {
    Q_OBJECT

public:
    explicit BotAvatarFramesDriver(QWidget* view);
    ~BotAvatarFramesDriver() override;

    BotAvatarPacer& pacer() { return *m_pacer; }

    // The bridge's update, on every change of the hosting view.
    void update(const std::shared_ptr<BotAvatarModel>& model, const BotAvatarProps& props);
    // The view may have moved to another window (or out of one).
    void windowMaybeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double now() const { return double(m_clock.nsecsElapsed()) / 1e9 + 1; }
    bool active() const;

    QPointer<QWidget> m_view;
    QPointer<QWindow> m_window;
    Cadence::FrameClockLink* m_link = nullptr;
    double m_rate = 60;
    double m_lastStep = 0;
    QTimer m_rest;
    QElapsedTimer m_clock;
    std::unique_ptr<BotAvatarPacer> m_pacer;
};

} // namespace Moppetry
