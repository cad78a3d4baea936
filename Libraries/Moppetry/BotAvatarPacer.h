#pragma once

#include "Moppetry/BotAvatarPose.h"

#include <functional>
#include <memory>
#include <optional>

namespace Moppetry {

class BotAvatarModel;

// The frame pacing of one live avatar, free of any timer: 30 or 60 frames a second, calming and
// resting after 5 s without activity, a shared random wake every 24-40 s, paused while hidden.
// The host (a widget adapter, or a test) supplies the time and the view's situation and carries out
// the link and rest-timer changes it is told about.
class BotAvatarPacer {
public:
    struct Host {
        std::function<double()> now;               // monotonic seconds
        std::function<bool()> active;              // in a window that is visible, not hidden
        std::function<double()> viewWidth;         // canvas width in points
        std::function<double()> backingScale;      // device pixels per point (2 without a window)
        std::function<void(bool paused)> setLinkPaused;
        std::function<void(double rate)> setRate;
        std::function<void(bool on)> setRestTimer; // a 0.1 s repeating timer calling checkRest()
        std::function<void()> redraw;
        std::function<double()> random01;          // uniform [0, 1); defaults to a process generator
    };

    explicit BotAvatarPacer(Host host);
    ~BotAvatarPacer();

    void setModel(std::shared_ptr<BotAvatarModel> model);
    BotAvatarModel* model() const { return m_model.get(); }

    // Moving into a window (true) creates a paused link; leaving it (false) closes.
    void attach(bool inWindow);
    void close();
    void refresh();
    void wake(std::optional<double> duration = std::nullopt);
    void step(double now); // the link's action
    void checkRest();      // the rest timer's action

    bool hasLink() const { return m_link; }
    bool linkPaused() const { return m_linkPaused; }
    double rate() const { return m_rate; }
    bool resting() const { return m_resting; }
    double calm() const { return m_calm; }
    double activeAt() const { return m_activeAt; }
    double quickUntil() const { return m_quickUntil; }

    // Media time of the next shared random wake, common to every pacer.
    static double& momentAt();

private:
    void pace(double now, double dt);
    void settle(double now, double dt);
    void endRest();
    std::pair<double, double> pull() const;
    double random();

    Host m_host;
    std::shared_ptr<BotAvatarModel> m_model;
    bool m_link = false;
    bool m_linkPaused = true;
    double m_last = 0;
    double m_rate = 0;
    BotAvatarPose m_lastPose;
    std::optional<BotAvatarPose> m_drawn; // the pose of the last redraw asked for
    double m_quickUntil = 0;
    double m_calm = 1;
    double m_activeAt = 0;
    bool m_resting = false;
    bool m_restTimer = false;
    std::pair<double, double> m_look{0, 0};
};

} // namespace Moppetry
