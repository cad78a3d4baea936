#pragma once

#include "Pemblit/Updates/UpdateController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Pemblit {

// Decides whether updating is on at all and when a downloaded update is installed: as soon as
// the person has been idle for 300 s and the application is not busy, checked once a minute,
// instead of only at quit. Main thread only.
class Updates {
public:
    static constexpr double idleThreshold = 300; // seconds, inclusive
    static constexpr double checkInterval = 60;  // seconds
    static constexpr double checkTolerance = 10; // seconds

    // A repeating timer; destroying the handle stops it.
    class Timer {
    public:
        virtual ~Timer() = default;
    };
    using Action = std::function<void()>;
    using Schedule = std::function<std::unique_ptr<Timer>(double interval, double tolerance, Action fire)>;
    using ControllerFactory = std::function<std::unique_ptr<UpdateController>()>;

    struct Options {
        std::function<double()> idleSeconds; // empty: the X session's idle time
        Schedule schedule;                   // empty: a main-thread QTimer
        ControllerFactory makeController;    // empty: no update framework
    };

    // `feed`: the update feed address; absent or empty switches updating off.
    Updates(std::optional<std::string> feed, std::function<bool()> isBusy, Options options = {});
    ~Updates();
    Updates(const Updates&) = delete;
    Updates& operator=(const Updates&) = delete;

    // The feed address the build was configured with; none in the default build.
    static std::optional<std::string> defaultFeed();

    // Nil when updating is off; the menus offer "Check for Updates…" only when it is set.
    UpdateController* controller() const { return m_controller.get(); }

    // The framework's will-install-on-quit hand-over: this object takes charge of the moment
    // of installation. Answers true.
    bool willInstallOnQuit(Action install);

    bool isWaiting() const { return bool(m_installNow); }

private:
    void installWhenQuiet(Action install);
    void installIfQuiet();

    std::unique_ptr<UpdateController> m_controller;
    std::function<bool()> m_isBusy;
    std::function<double()> m_idleSeconds;
    Schedule m_schedule;
    Action m_installNow;
    std::unique_ptr<Timer> m_quietCheck;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Pemblit
