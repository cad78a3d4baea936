/*
 * Holds back a downloaded update until the machine is quiet. willInstallOnQuit passes the install
 * action to installWhenQuiet, which stores it, starts the repeating check and tries once at once.
 * installIfQuiet then runs on each firing and either leaves everything in place or drops the timer
 * and runs the action one time. The constructor fills in the real idle clock and a QTimer where
 * the options leave them empty.
 */
#include "Pemblit/Updates/Updates.h"

#include "Pemblit/Updates/IdleTime.h"

#include <QTimer>

namespace Pemblit {

namespace {

class QtRepeatingTimer : public Updates::Timer {
public:
    QtRepeatingTimer(double interval, double tolerance, Updates::Action fire) : m_timer(new QTimer)
    {
        // A coarse timer: Qt allows it 5 % of the interval, within the wanted tolerance.
        (void)tolerance;
        m_timer->setTimerType(Qt::CoarseTimer);
        m_timer->setInterval(int(interval * 1000));
        QObject::connect(m_timer, &QTimer::timeout, std::move(fire));
        m_timer->start();
    }
    // The handle may go from inside the timer's own firing.
    ~QtRepeatingTimer() override
    {
        // Stopping first rules out another timeout before the event loop gets to the deferred
        // delete.
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

} // namespace

Updates::Updates(std::optional<std::string> feed, std::function<bool()> isBusy, Options options)
    : m_isBusy(std::move(isBusy)), m_idleSeconds(std::move(options.idleSeconds)), m_schedule(std::move(options.schedule))
{
    if (!m_idleSeconds)
        m_idleSeconds = [] { return IdleTime::seconds(); };
    if (!m_schedule)
        m_schedule = [](double interval, double tolerance, Action fire) -> std::unique_ptr<Timer> {
            return std::make_unique<QtRepeatingTimer>(interval, tolerance, std::move(fire));
        };
    // The feed only decides whether updating is on; the framework knows its own feed.
    if (feed && !feed->empty() && options.makeController)
        m_controller = options.makeController();
}

Updates::~Updates() { *m_alive = false; }

std::optional<std::string> Updates::defaultFeed()
{
#ifdef PEMBLIT_UPDATE_FEED
    const std::string feed = PEMBLIT_UPDATE_FEED;
    if (!feed.empty())
        return feed;
#endif
    return std::nullopt;
}

bool Updates::willInstallOnQuit(Action install)
{
    installWhenQuiet(std::move(install));
    return true;
}

void Updates::installWhenQuiet(Action install)
{
    // A second hand-over replaces the waiting action, and the old timer goes before a new one is
    // made, so at most one check is running.
    m_installNow = std::move(install);
    m_quietCheck.reset();
    std::weak_ptr<bool> alive = m_alive;
    m_quietCheck = m_schedule(checkInterval, checkTolerance, [this, alive] {
        if (auto live = alive.lock(); live && *live)
            installIfQuiet();
    });
    installIfQuiet();
}

void Updates::installIfQuiet()
{
    if (!m_installNow)
        return;
    if (m_isBusy())
        return;
    if (m_idleSeconds() < idleThreshold)
        return;
    // The action is moved out and the members cleared before it runs, so isWaiting() is already
    // false inside it and no member is touched afterwards. With 299 s idle the check leaves it
    // waiting; a minute later, at 359 s, it gets here.
    Action install = std::move(m_installNow);
    m_installNow = nullptr;
    m_quietCheck.reset();
    install();
}

} // namespace Pemblit
