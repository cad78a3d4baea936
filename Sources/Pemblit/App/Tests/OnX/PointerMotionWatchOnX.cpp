#include "Pemblit/App/PointerMotionWatch.h"

#include "AppSupport/XTestInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Pemblit;
using pemblit::testsupport::XTestInput;

namespace {

// The count once it reaches `expected` (or after two seconds); a count that should stay gets a
// tenth of a second to grow wrongly.
int notices(const int& count, int expected, bool stays = false)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < (stays ? 100 : 2000) && (stays || count < expected))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return count;
}

} // namespace

// Armed, the watch tells of the next move once, however far the pointer goes; disarmed it is quiet.
TEST(PointerMotionWatchOnX, OneNoticePerArming)
{
    int count = 0;
    auto watch = PointerMotionWatch::open([&] { ++count; });
    ASSERT_TRUE(watch) << "the test's X server has XInput 2";
    XTestInput input(std::getenv("DISPLAY"));
    ASSERT_TRUE(input.connected());
    auto sweep = [&] {
        for (int i = 0; i < 10; ++i) {
            input.moveTo(100 + 30 * i, 200 + 10 * i);
            input.sync();
        }
    };

    sweep();
    EXPECT_EQ(notices(count, 0, true), 0) << "not armed";
    watch->arm();
    sweep();
    EXPECT_EQ(notices(count, 1), 1);
    EXPECT_FALSE(watch->armed());
    sweep();
    EXPECT_EQ(notices(count, 1, true), 1);
    watch->arm();
    EXPECT_EQ(notices(count, 1, true), 1) << "arming alone is no move";
    input.moveTo(10, 10);
    input.sync();
    EXPECT_EQ(notices(count, 2), 2);
}
