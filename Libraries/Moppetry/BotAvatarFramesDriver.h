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

namespace Moppetry {

class BotAvatarModel;

// Hosts the pacer of one live avatar: a precise QTimer as its display link (30 or 60 Hz), a 0.1 s
// rest timer, and the window's exposure and visibility as its occlusion state.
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
    QTimer m_link;
    QTimer m_rest;
    QElapsedTimer m_clock;
    std::unique_ptr<BotAvatarPacer> m_pacer;
};

} // namespace Moppetry
