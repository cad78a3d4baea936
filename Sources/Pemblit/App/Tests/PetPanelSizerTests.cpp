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
        };
        panel.visibleFrame = [this] { return screen; };
        return PetPanelSizer(panel, [this](double seconds, std::function<void()> action) -> PetPanelSizer::Cancel {
            auto p = std::make_shared<Pending>(Pending{now + seconds, std::move(action)});
            pending.push_back(p);
            return [p] { p->cancelled = true; };
        });
    }
    void advance(double seconds)
    {
        now += seconds;
        for (size_t i = 0; i < pending.size(); ++i) {
            auto p = pending[i];
            if (!p->cancelled && p->at <= now) {
                p->cancelled = true;
                p->action();
            }
        }
    }
};

TEST(PetPanelSizer, LaunchFramePutsTheContent30PointsFromTheRightAndBottom)
{
    EXPECT_EQ(PetPanelSizer::initialFrame(QSize(200, 100), QRect(0, 25, 1920, 1055)),
              QRect(1920 - 30 + 14 - 228, 25 + 1055 - 30 + 14 - 128, 228, 128));
    EXPECT_EQ(PetPanelSizer::initialFrame(QSize(200, 100), std::nullopt), QRect(1400 - 16 - 228, 900 - 16 - 128, 228, 128));
}

TEST(PetPanelSizer, GrowsAtOnceEvenWhenOneSideShrinks)
{
    Fixture f;
    PetPanelSizer sizer = f.make();
    sizer.size(QSize(340, 150));
    EXPECT_EQ(f.frame, QRect(1300 - 340, 800 - 150, 340, 150)) << "right and bottom edges kept";
    EXPECT_FALSE(sizer.shrinkPending());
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

    // Smaller, then quiet: one shrink, keeping the right and bottom edges.
    sizer.size(QSize(250, 120));
    f.advance(0.24);
    EXPECT_EQ(f.frameChanges, 0);
    f.advance(0.01);
    EXPECT_EQ(f.frameChanges, 1);
    EXPECT_EQ(f.frame, QRect(1300 - 250, 800 - 120, 250, 120));

    // Two shrinks in a row: only the last one lands.
    sizer.size(QSize(200, 100));
    f.advance(0.1);
    sizer.size(QSize(220, 110));
    f.advance(0.3);
    EXPECT_EQ(f.frameChanges, 2);
    EXPECT_EQ(f.frame.size(), QSize(220, 110));
}

TEST(PetPanelSizer, StaysWithinTheVisibleFrameGrownByThePadding)
{
    Fixture f;
    f.frame = QRect(-14, -14, 300, 200); // dragged into the top-left corner
    PetPanelSizer sizer = f.make();
    sizer.size(QSize(400, 300));
    EXPECT_EQ(f.frame, QRect(-14, -14, 400, 300));

    f.frame = QRect(1400 - 300 + 14, 900 - 200 + 14, 300, 200); // bottom-right corner
    sizer.size(QSize(400, 300));
    EXPECT_EQ(f.frame, QRect(1414 - 400, 914 - 300, 400, 300));

    // With no screen at all the edges are kept without clamping.
    f.screen.reset();
    f.frame = QRect(-100, -100, 300, 200);
    sizer.size(QSize(400, 300));
    EXPECT_EQ(f.frame, QRect(-200, -200, 400, 300));
}

} // namespace
