/*
 * Tests when Updates creates its controller and when it runs an install handed to it. FakeTime
 * replaces both the idle time and the timers through the options, so hours pass without waiting
 * and each check happens at a known second. The tests set busy and idleSince, advance the clock
 * and count the installs. FakeTime is declared before Updates in each test that uses it, because
 * timer handles write to its entries when they are destroyed.
 */
#include "Pemblit/Updates/Updates.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pemblit;

namespace {

// Virtual time: timers fire when the test advances the clock.
struct FakeTime {
    // One repeating timer. Stopping it only clears live; the entry and its action remain, so an
    // action may stop its own timer while it runs.
    struct Entry {
        double interval;
        double next;
        Updates::Action fire;
        bool live = true;
    };
    // Stands for the timer that Updates owns: destroying it is what stops the timer.
    class Handle : public Updates::Timer {
    public:
        explicit Handle(Entry* entry) : m_entry(entry) {}
        ~Handle() override { m_entry->live = false; }

    private:
        Entry* m_entry;
    };

    double now = 0;
    double idleSince = 0;
    bool busy = false;
    // Held by pointer so that entries keep their address when the vector grows, as handles and
    // advance() refer to them directly.
    std::vector<std::unique_ptr<Entry>> timers;

    Updates::Options options()
    {
        Updates::Options o;
        o.idleSeconds = [this] { return now - idleSince; };
        // The second number, unnamed here, is ignored: entries fire exactly on their interval.
        o.schedule = [this](double interval, double, Updates::Action fire) -> std::unique_ptr<Updates::Timer> {
            timers.push_back(std::make_unique<Entry>(Entry{interval, now + interval, std::move(fire)}));
            return std::make_unique<Handle>(timers.back().get());
        };
        return o;
    }
    int liveTimers() const
    {
        int n = 0;
        for (const auto& t : timers)
            n += t->live;
        return n;
    }
    // Fires due timers in order of time, including one due exactly at the end. The interval must
    // be above zero, or the loop would not finish.
    void advance(double seconds)
    {
        const double end = now + seconds;
        for (;;) {
            Entry* due = nullptr;
            // Searched afresh after every firing, because an action can add or stop timers. On a
            // tie the older timer goes first.
            for (const auto& t : timers)
                if (t->live && t->next <= end && (!due || t->next < due->next))
                    due = t.get();
            if (!due)
                break;
            // The clock stands at the firing time during the action, so the idle time read there
            // fits that moment and not the end of the advance.
            now = due->next;
            // Moved on from the due time before the action runs, so a 60 s timer keeps to 60, 120,
            // 180.
            due->next += due->interval;
            due->fire();
        }
        now = end;
    }
};

struct FakeController : UpdateController {
    void checkForUpdates() override {}
};

TEST(Updates, OnlyAFeedAndAFrameworkSwitchUpdatingOn)
{
    auto framework = [] { return std::make_unique<FakeController>(); };
    struct Case {
        std::optional<std::string> feed;
        bool framework;
        bool on;
    };
    // The last two rows share a feed and differ only in the framework, which shows that a feed
    // alone does not create a controller.
    for (const Case& c : {Case{std::nullopt, true, false}, Case{"", true, false},
                          Case{"https://updates.example/appcast.xml", true, true},
                          Case{"https://updates.example/appcast.xml", false, false}}) {
        Updates::Options options;
        if (c.framework)
            options.makeController = framework;
        Updates updates(c.feed, [] { return false; }, options);
        EXPECT_EQ(updates.controller() != nullptr, c.on) << c.feed.value_or("(none)");
    }
    EXPECT_FALSE(Updates::defaultFeed().has_value()) << "the default build has no feed";
}

TEST(Updates, InstallsAtOnceWhenAlreadyIdleAndQuiet)
{
    FakeTime time;
    time.now = 1000;
    time.idleSince = 700; // exactly 300 s
    Updates updates(std::nullopt, [&] { return time.busy; }, time.options());
    int installs = 0;
    // The clock is not advanced in this test, so the install has to happen inside this call. An
    // idle time of exactly 300 s is already enough.
    EXPECT_TRUE(updates.willInstallOnQuit([&] { ++installs; }));
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(updates.isWaiting());
    EXPECT_EQ(time.liveTimers(), 0);
}

TEST(Updates, WaitsForAQuietMomentCheckingEveryMinute)
{
    FakeTime time;
    int idleReads = 0;
    Updates::Options options = time.options();
    // Replaces the idle reader of FakeTime with one that also counts its calls.
    options.idleSeconds = [&] {
        ++idleReads;
        return time.now - time.idleSince;
    };
    time.busy = true;
    Updates updates(std::nullopt, [&] { return time.busy; }, options);
    int installs = 0;
    updates.willInstallOnQuit([&] { ++installs; });

    // An hour of a busy application: a check each minute, and the idle time is never read.
    time.advance(3600);
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(idleReads, 0);
    EXPECT_TRUE(updates.isWaiting());

    // Quiet now, but the person is at work until 3900 s; idle for 300 s at 4200 s.
    time.busy = false;
    time.idleSince = 3900;
    // Stops at 4199 s. The last check was at 4140 s, when the person had been idle for only 240 s.
    time.advance(599);
    EXPECT_EQ(installs, 0);
    time.advance(1);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(time.now, 4200);
    EXPECT_EQ(time.liveTimers(), 0);
    // Another hour shows that the install is not repeated.
    time.advance(3600);
    EXPECT_EQ(installs, 1);
}

TEST(Updates, ASecondHandOverReplacesTheFirst)
{
    FakeTime time;
    time.busy = true;
    Updates updates(std::nullopt, [&] { return time.busy; }, time.options());
    int first = 0, second = 0;
    updates.willInstallOnQuit([&] { ++first; });
    // The first check has passed at 60 s while busy, and the next would come at 120 s. The new
    // hand-over at 90 s moves it to 150 s.
    time.advance(90);
    updates.willInstallOnQuit([&] { ++second; });
    EXPECT_EQ(time.liveTimers(), 1) << "the old check is stopped";
    time.busy = false;
    // Long enough ago that the idle time cannot hold back a check.
    time.idleSince = -1000;
    // Reaches 149 s, past the 120 s at which the old timer would have fired.
    time.advance(59);
    EXPECT_EQ(second, 0) << "the restarted check waits a full minute";
    time.advance(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    time.advance(600);
    EXPECT_EQ(second, 1);
}

TEST(Updates, ACheckAfterTheObjectIsGoneDoesNothing)
{
    FakeTime time;
    time.busy = true;
    int installs = 0;
    Updates::Action fire;
    {
        Updates::Options options = time.options();
        // Copied before the replacement below, which calls it to create the real fake timer.
        auto schedule = options.schedule;
        // Keep the timer's action beyond the object, as a late timer firing would.
        options.schedule = [&, schedule](double i, double t, Updates::Action action) {
            fire = action;
            return schedule(i, t, action);
        };
        Updates updates(std::nullopt, [&] { return time.busy; }, options);
        updates.willInstallOnQuit([&] { ++installs; });
    }
    time.busy = false;
    time.idleSince = -1000;
    // Updates is destroyed by now, so the action must notice this itself. Idle and quiet are set
    // so that nothing else would keep it from installing.
    fire();
    EXPECT_EQ(installs, 0);
}

} // namespace
