#include "Cadence/FramePacer.h"

#include <gtest/gtest.h>

using namespace Cadence;

namespace {

// Runs a millisecond timer, set from the pacer at every tick and firing `late` seconds after it
// is due, for `seconds` of virtual time; returns the ticks.
int ticksOver(double seconds, double interval, double late) {
    FramePacer pacer;
    double now = 5;
    pacer.start(now, interval);
    int ms = pacer.delay(now);
    int ticks = 0;
    for (const double end = now + seconds;;) {
        now += ms / 1000.0 + late;
        if (now >= end) return ticks;
        ++ticks;
        ms = pacer.next(now);
    }
}

} // namespace

TEST(FramePacer, TicksAtTheRefreshThoughTheTimerCountsWholeMilliseconds) {
    struct Case {
        double interval, late;
        int ticks; // over 10 s
    } cases[] = {
        {1.0 / 60, 0, 600},
        {1.0 / 60, 0.0007, 600}, // a timer that wakes a little late
        {2.0 / 60, 0.0003, 300},
        {1.0 / 144, 0.0002, 1440},
    };
    for (const Case& c : cases) EXPECT_NEAR(ticksOver(10, c.interval, c.late), c.ticks, 1) << c.interval << " " << c.late;
}

TEST(FramePacer, ALateTickStartsAfreshWithoutABurst) {
    FramePacer pacer;
    pacer.start(0, 1.0 / 60);
    EXPECT_EQ(pacer.delay(0), 17);
    EXPECT_EQ(pacer.next(1.0 / 60), 17);
    // The tick of 1/30 s comes 50 ms late: the next one is a whole frame after it, not at once.
    EXPECT_EQ(pacer.next(1.0 / 30 + 0.05), 17);
    // From there the ticks keep one frame apart again.
    EXPECT_EQ(pacer.next(1.0 / 30 + 0.05 + 1.0 / 60), 17);
}
