#include "Pemblit/App/PetPanelSizer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pemblit;

namespace {

// A panel and a virtual clock for the delayed shrink.
struct Fixture {
    QRect frame{1000, 600, 300, 200};
    std::optional<QRect> screen = QRect(0, 0, 1400, 900);
    int frameChanges = 0;
    double now = 0;
    struct Pending {
        double at;
        std::function<void()> action;
        bool cancelled = false;
    };
    std::vector<std::shared_ptr<Pending>> pending;

    PetPanelSizer make()
    {
        PetPanelSizer::Panel panel;
        panel.frame = [this] { return frame; };
        panel.setFrame = [this](const QRect& r) {
            frame = r;
            ++frameChanges;
            frames.push_back(r);
        };
        panel.visibleFrame = [this] { return screen; };
        return PetPanelSizer(
            panel,
            [this](double seconds, std::function<void()> action) -> PetPanelSizer::Cancel {
                auto p = std::make_shared<Pending>(Pending{now + seconds, std::move(action)});
                pending.push_back(p);
                return [p] { p->cancelled = true; };
            },
            [this] { return now; });
    }
    // Moves the virtual clock, running each due action at its own time, earliest first.
    void advance(double seconds)
    {
        const double end = now + seconds + 1e-9;
        for (;;) {
            std::shared_ptr<Pending> next;
            for (const auto& p : pending)
                if (!p->cancelled && p->at <= end && (!next || p->at < next->at))
                    next = p;
            if (!next)
                break;
            now = std::max(now, next->at);
            next->cancelled = true;
            next->action();
        }
        now = end;
    }
    // Runs a glide to its end and forgets the frames it went through.
    void settle()
    {
        advance(PetPanelSizer::glideSeconds + 0.05);
        frames.clear();
        frameChanges = 0;
    }
    std::vector<QRect> frames;
};

TEST(PetPanelSizer, LaunchFramePutsTheContent30PointsFromTheRightAndBottom)
{
    EXPECT_EQ(PetPanelSizer::initialFrame(QSize(200, 100), QRect(0, 25, 1920, 1055)),
              QRect(1920 - 30 + 14 - 228, 25 + 1055 - 30 + 14 - 128, 228, 128));
    EXPECT_EQ(PetPanelSizer::initialFrame(QSize(200, 100), std::nullopt), QRect(1400 - 16 - 228, 900 - 16 - 128, 228, 128));
}

TEST(PetPanelSizer, GrowthTakesItsFrameInOneStepKeepingTheRightAndBottomEdges)
{
    Fixture f;
    PetPanelSizer sizer = f.make();
    sizer.size(QSize(340, 150)); // wider but shorter: still growth, not delayed
    EXPECT_FALSE(sizer.shrinkPending());
    EXPECT_FALSE(sizer.gliding());
    // The content never sees a frame smaller than it wants: the first frame set is the last.
    EXPECT_EQ(f.frames, (std::vector<QRect>{QRect(1300 - 340, 800 - 150, 340, 150)}));
    f.advance(1);
    EXPECT_EQ(f.frames.size(), 1u);
}

TEST(PetPanelSizer, EaseOutStartsFastAndEndsAtTheTarget)
{
    const struct {
        double t, low, high;
    } cases[] = {{-1, 0, 0}, {0, 0, 0}, {0.25, 0.35, 0.5}, {0.5, 0.65, 0.8}, {0.9, 0.97, 1}, {1, 1, 1}, {2, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_GE(PetPanelSizer::ease(c.t), c.low) << c.t;
        EXPECT_LE(PetPanelSizer::ease(c.t), c.high) << c.t;
    }
    // Edge by edge: the kept edges never move by a rounding.
    for (double t : {0.1, 0.33, 0.5, 0.77}) {
        const QRect r = PetPanelSizer::between(QRect(101, 203, 227, 97), QRect(9, 150, 319, 150), t);
        EXPECT_EQ(r.x() + r.width(), 328) << t;
        EXPECT_EQ(r.y() + r.height(), 300) << t;
    }
}

TEST(PetPanelSizer, ShrinksOnlyAfterAQuarterSecondWithoutOtherSizes)
{
    Fixture f;
    PetPanelSizer sizer = f.make();
    // Smaller, then back to the current size within 0.25 s: nothing changes at all.
    sizer.size(QSize(300, 120));
    f.advance(0.2);
    sizer.size(QSize(300, 200));
    f.advance(1);
    EXPECT_EQ(f.frameChanges, 0);
    EXPECT_FALSE(sizer.shrinkPending()) << "the current size cancels a pending shrink";

    // Smaller, then quiet: one glide, keeping the right and bottom edges.
    sizer.size(QSize(250, 120));
    f.advance(0.24);
    EXPECT_EQ(f.frameChanges, 0);
    EXPECT_FALSE(sizer.gliding());
    f.advance(0.02);
    EXPECT_TRUE(sizer.gliding());
    f.advance(PetPanelSizer::glideSeconds);
    EXPECT_FALSE(sizer.gliding());
    EXPECT_EQ(f.frame, QRect(1300 - 250, 800 - 120, 250, 120));

    // Two shrinks in a row: only the last one lands.
    f.frames.clear();
    sizer.size(QSize(200, 100));
    f.advance(0.1);
    sizer.size(QSize(220, 110));
    f.advance(0.3 + PetPanelSizer::glideSeconds);
    EXPECT_EQ(f.frame.size(), QSize(220, 110));
    for (const QRect& r : f.frames)
        EXPECT_GE(r.width(), 220) << "never on the way to the first, smaller size";
}

TEST(PetPanelSizer, ANewSizeInTheMiddleOfAShrinkingGlide)
{
    Fixture f;
    PetPanelSizer sizer = f.make();
    sizer.size(QSize(200, 100));
    f.advance(0.25 + 0.1);
    ASSERT_TRUE(sizer.gliding());
    const QRect middle = f.frame;
    ASSERT_LT(middle.width(), 300);
    ASSERT_GT(middle.width(), 200);

    // The same wanted size again changes nothing; a smaller one turns the glide from where the
    // panel is once the quarter second has passed, with no jump back.
    sizer.size(QSize(200, 100));
    EXPECT_TRUE(sizer.gliding());
    EXPECT_FALSE(sizer.shrinkPending());
    sizer.size(QSize(150, 90));
    EXPECT_TRUE(sizer.shrinkPending());
    f.frames.clear();
    f.advance(0.25 + 0.02);
    ASSERT_FALSE(f.frames.empty());
    EXPECT_LE(f.frames.front().width(), middle.width()) << "no jump back to the start";
    f.settle();
    EXPECT_EQ(f.frame, QRect(1300 - 150, 800 - 90, 150, 90));

    // Growing while shrinking: the glide stops and the larger frame is taken at once.
    sizer.size(QSize(100, 80));
    f.advance(0.25 + 0.05);
    ASSERT_TRUE(sizer.gliding());
    f.frames.clear();
    sizer.size(QSize(320, 210));
    EXPECT_FALSE(sizer.gliding());
    EXPECT_EQ(f.frames, (std::vector<QRect>{QRect(1300 - 320, 800 - 210, 320, 210)}));
    f.advance(1);
    EXPECT_EQ(f.frame, QRect(1300 - 320, 800 - 210, 320, 210));
}

TEST(PetPanelSizer, StaysWithinTheVisibleFrameGrownByThePadding)
{
    Fixture f;
    f.frame = QRect(-14, -14, 300, 200); // dragged into the top-left corner
    PetPanelSizer sizer = f.make();
    sizer.size(QSize(400, 300));
    f.settle();
    EXPECT_EQ(f.frame, QRect(-14, -14, 400, 300));

    f.frame = QRect(1400 - 300 + 14, 900 - 200 + 14, 300, 200); // bottom-right corner
    sizer.size(QSize(400, 300));
    f.settle();
    EXPECT_EQ(f.frame, QRect(1414 - 400, 914 - 300, 400, 300));

    // With no screen at all the edges are kept without clamping.
    f.screen.reset();
    f.frame = QRect(-100, -100, 300, 200);
    sizer.size(QSize(400, 300));
    f.settle();
    EXPECT_EQ(f.frame, QRect(-200, -200, 400, 300));
}

TEST(PetPanelSizer, AGoneSizerLeavesThePanelAlone)
{
    Fixture f;
    {
        PetPanelSizer sizer = f.make();
        sizer.size(QSize(400, 300));
        f.advance(0.05);
    }
    const QRect left = f.frame;
    f.advance(1);
    EXPECT_EQ(f.frame, left);
}

} // namespace
