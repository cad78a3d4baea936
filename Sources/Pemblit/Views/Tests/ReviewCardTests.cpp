/*
 * Drives pending-task cards and the undo strip for canceled edits through a ViewRig, whose clock
 * is the plain number rig.now and whose outgoing messages are recorded. A test puts tasks into the
 * model's state, builds a card on that model, sends it pointer events or button clicks, then
 * checks the card's texts or the ids the model sent. Nothing waits for real time: a countdown
 * advances when a test adds to rig.now. The frozen moment on PendingCard is static and so outlives
 * a card, which obliges the test that sets it to clear it.
 */
#include "ViewsTestSupport.h"

#include "Pemblit/Views/CanceledToast.h"
#include "Pemblit/Views/CircleButton.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/TextButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

using namespace Pemblit;
using namespace Pemblit::viewtests;

namespace {

// sendEvent delivers straight to the widget before returning, so enter and leave take effect in
// the order the test calls them, wherever the real pointer is.
void hover(QWidget& w, bool in)
{
    if (in) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }
}

// A real press and release inside the widget, so its hit area decides.
void click(QWidget& w, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    // The buttons argument is NoButton because a release reports the buttons still held, and the
    // left one has just gone up.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

} // namespace

TEST(ReviewCard, CountdownOnFakeTime)
{
    struct Case {
        const char* name;
        std::optional<double> sendsIn; // ahead of now, or paused remainder
        bool paused;
        std::optional<double> delay;
        bool scheduled;
        QString label;
        double fraction;
        bool shows;
    };
    // Bar fractions are time left over delay, kept within 0 and 1: 1200 of 3000 gives 0.4, so 128
    // of the 320 pixels, while 9000 of 3000 stays at 1. A missing delay counts as 3000, which
    // makes 1500 a half. Labels show whole seconds, 2500 ms reading as 3 s and 1500 ms as 2 s, and
    // a moment already passed reads 0 rather than a negative number.
    const std::vector<Case> cases = {
        {"2.5 s ahead", 2500, false, 3000, true, "Sends in 3 s", 2500.0 / 3000, true},
        {"already passed", -400, false, 3000, true, "Sends in 0 s", 0, true},
        {"paused with 1.2 s left", 1200, true, 3000, false, "Paused", 0.4, true},
        {"paused without remainder", std::nullopt, true, 3000, false, "", 0, true},
        {"neither scheduled nor paused", std::nullopt, false, 3000, false, "", 0, false},
        {"no delay published counts 3 s", 1500, false, std::nullopt, true, "Sends in 2 s", 0.5, true},
        {"longer than the delay is full", 9000, false, 3000, true, "Sends in 9 s", 1, true},
    };
    for (const Case& c : cases) {
        ViewRig rig;
        rig.state([&](PetState& s) { s.reviewDelay = c.delay; });
        PetTask t = pendingTask("r", std::nullopt);
        // sendsAt is a moment on the clock while sendsIn is a remainder, so only the first is
        // offset by now. A scheduled case must carry a sendsIn value, since it is dereferenced
        // here.
        if (c.scheduled)
            t.sendsAt = rig.now + *c.sendsIn;
        if (c.paused) {
            t.paused = true;
            t.sendsIn = c.sendsIn;
        }
        PendingCard card(*rig.model, t, true);
        card.resize(320, 110);
        EXPECT_EQ(card.countdownText(), c.label) << c.name;
        EXPECT_NEAR(card.barWidth(), 320 * c.fraction, 1e-6) << c.name;
        EXPECT_EQ(card.showsCountdown(), c.shows) << c.name;
    }
}

TEST(ReviewCard, CountdownRunsWithTheModelsClockAndFreezes)
{
    ViewRig rig;
    PendingCard card(*rig.model, pendingTask("r", rig.now + 3000), false);
    card.resize(560, card.heightForWidth(560));
    EXPECT_EQ(card.countdownText(), "Sends in 3 s");
    // No new state is published after this. The card has to work out its text from the clock at
    // the time of the call: 3000 - 1200 leaves 1800 ms, shown as 2 s and 0.6 of the bar.
    rig.now += 1200;
    EXPECT_EQ(card.countdownText(), "Sends in 2 s");
    EXPECT_NEAR(card.barWidth(), 560 * 0.6, 1e-6);
    rig.now += 1900;
    EXPECT_EQ(card.countdownText(), "Sends in 0 s");
    EXPECT_EQ(card.barWidth(), 0);
    // A frozen moment wins over the clock.
    PendingCard::frozenNow = rig.now - 3100 + 1200;
    // The clock stands 3100 ms after the start, but the frozen moment is start + 1200, so 1800 ms
    // are left again.
    EXPECT_EQ(card.countdownText(), "Sends in 2 s");
    // The value is shared by every card in the process; left set, it would stop the countdowns of
    // later tests.
    PendingCard::frozenNow.reset();
}

TEST(ReviewCard, ButtonsDriveTheModel)
{
    ViewRig rig;
    rig.state([&](PetState& s) { s.tasks = {pendingTask("r1", rig.now + 3000)}; });
    {
        PendingCard compact(*rig.model, rig.model->state().tasks[0], true);
        compact.resize(320, 110);
        compact.show();
        click(*compact.sendCircle(), {14, 14});
        click(*compact.cancelCircle(), {14, 14});
        // The corner of the square is outside the circle.
        click(*compact.cancelCircle(), {1, 1});
    }
    {
        PendingCard full(*rig.model, rig.model->state().tasks[0], false);
        full.resize(560, full.heightForWidth(560));
        full.show();
        full.sendButton()->click();
        full.cancelButton()->click();
    }
    // One id comes from the compact card and one from the full card. The corner click must add
    // none, or cancelTask would hold a third.
    EXPECT_EQ(rig.sentIds("approveTask"), (std::vector<std::string>{"r1", "r1"}));
    EXPECT_EQ(rig.sentIds("cancelTask"), (std::vector<std::string>{"r1", "r1"}));
}

TEST(ReviewCard, HoverPausesOneCardAtATimeAndAVanishingCardResumes)
{
    ViewRig rig;
    rig.state([&](PetState& s) { s.tasks = {pendingTask("a", rig.now + 3000), pendingTask("b", rig.now + 3000)}; });
    // Held by pointer so that the test can destroy this card while it is still hovered.
    auto first = std::make_unique<PendingCard>(*rig.model, rig.model->state().tasks[0], true);
    PendingCard second(*rig.model, rig.model->state().tasks[1], true);
    hover(*first, true);
    EXPECT_EQ(rig.sentIds("pauseTask"), (std::vector<std::string>{"a"}));
    // The first card has had no leave event yet. Entering the second must therefore itself resume
    // a, besides pausing b, so that two tasks are never held at once.
    hover(second, true);
    EXPECT_EQ(rig.sentIds("resumeTask"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(rig.sentIds("pauseTask"), (std::vector<std::string>{"a", "b"}));
    hover(*first, false); // the first's late leave changes nothing
    hover(second, false);
    EXPECT_EQ(rig.sentIds("resumeTask"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(rig.model->pendingHover());

    hover(*first, true);
    // Proves that a hover is in place before the card goes; otherwise the check after the reset
    // could pass with nothing to clear.
    ASSERT_EQ(rig.model->pendingHover(), (PendingHover{"a", true}));
    first.reset(); // sent, canceled or removed under the pointer
    EXPECT_FALSE(rig.model->pendingHover());
    // By now the resumed ids are a, b, a, so only the last one belongs to the destroyed card.
    EXPECT_EQ(rig.sentIds("resumeTask").back(), "a");
}

TEST(ReviewCard, ScreenshotHelpIsSingularOnlyForExactlyOne)
{
    ViewRig rig;
    struct Case {
        std::optional<int64_t> screenshots;
        QString help;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, "0 screenshots"}, {0, "0 screenshots"},
                                           {1, "1 screenshot"}, {3, "3 screenshots"}}) {
        // A task without a review and a review with a count of 0 must read the same, so the review
        // stays unset for the nullopt case.
        PetTask t = pendingTask("r", std::nullopt);
        if (c.screenshots)
            t.review = PendingReview{{}, *c.screenshots};
        EXPECT_EQ(PendingCard(*rig.model, t, true).screenshotHelp(), c.help);
    }
}

TEST(ReviewCard, TitleAndRequestText)
{
    ViewRig rig;
    PetTask t = pendingTask("r", std::nullopt);
    t.sourceKind = "pushToTalk";
    EXPECT_EQ(PendingCard(*rig.model, t, true).titleText(), "Processing…");
    EXPECT_EQ(PendingCard(*rig.model, t, true).requestText(), "“Task r”");
    t.source = "make it green";
    // A preview title replaces the Processing… placeholder, while the quoted request keeps
    // following the source text.
    t.previewTitle = "Greener";
    EXPECT_EQ(PendingCard(*rig.model, t, true).titleText(), "Greener");
    EXPECT_EQ(PendingCard(*rig.model, t, true).requestText(), "“make it green”");
}

TEST(ReviewCard, UndoStripRestoresTheCanceledEdit)
{
    ViewRig rig;
    rig.state([](PetState& s) { s.canceled = CanceledEdit{"gone", 0}; });
    CanceledToast toast(*rig.model);
    toast.resize(toast.sizeHint());
    toast.show();
    toast.undoButton()->click();
    EXPECT_EQ(rig.sentIds("restoreTask"), (std::vector<std::string>{"gone"}));
}
