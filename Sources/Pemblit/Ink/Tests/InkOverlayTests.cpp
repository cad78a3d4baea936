/*
 * Drives InkOverlay the way a pen would, with a clock that the tests move by hand, and checks what
 * it reports and stores. The Overlay fixture records the marks and pen activity that arrive
 * through the callbacks, while the tests read strokes, thoughts and requests straight from the
 * overlay's book. A stroke starts with begin, grows with extend and ends through finish, a pen
 * change or the next begin. Its mark is handed over later, once enough time has passed or the
 * thoughts are ended.
 */
#include "Pemblit/Ink/InkOverlay.h"
#include "Pemblit/Ink/InkPanel.h"

#include "AppSupport/TestApplication.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Pemblit;

namespace {

// The callbacks capture this, so an Overlay has to stay where it was built; a copy would still
// write to the first one's clock and lists.
struct Overlay {
    InkOverlay ink;
    double now = 1e12;
    std::vector<std::vector<InkStroke>> marks;
    std::vector<double> activity;
    const QRectF display{0, 0, 1280, 800};

    Overlay()
    {
        testApplication();
        ink.clock = [this] { return now; };
        ink.onMarkEnded = [this](const std::vector<InkStroke>& m) { marks.push_back(m); };
        ink.onPenActivity = [this](double until) { activity.push_back(until); };
    }
    // Leaves the pen down, so each test chooses how the stroke ends. Points come every 2 to the
    // right without moving the clock: a length of 40 makes 20 extend calls, a length of 2 just
    // one.
    void stroke(QPointF from, double length)
    {
        ink.begin(from, 1, display);
        for (double x = 2; x <= length; x += 2)
            ink.extend(from + QPointF(x, 0));
    }
};

} // namespace

TEST(InkOverlay, SwitchingThePenOffFinishesTheStrokeAndReleasesItsMark)
{
    Overlay o;
    o.ink.setPen(QStringLiteral("r1"));
    o.stroke({100, 100}, 40);
    // While the pen is down its activity has no known end, so infinity is reported; lifting the
    // pen replaces it with a finite time.
    EXPECT_EQ(o.activity.back(), std::numeric_limits<double>::infinity());
    o.now += 1500; // the pen lifts long after: the mark is complete at once
    o.ink.setPen(std::nullopt);
    ASSERT_EQ(o.marks.size(), 1u);
    EXPECT_EQ(o.marks[0][0].endedAt, o.now);
    EXPECT_EQ(o.activity.back(), o.now + 1000);
    // A too-short stroke ended by the pen vanishes, and reports no activity.
    o.ink.setPen(QStringLiteral("r1"));
    o.stroke({300, 300}, 2);
    // Counted after drawing, because the stroke itself reports activity; the comparison below then
    // covers just the pen being switched off.
    const size_t reported = o.activity.size();
    o.ink.setPen(std::nullopt);
    EXPECT_EQ(o.ink.book.strokes.size(), 1u);
    EXPECT_EQ(o.activity.size(), reported);
}

TEST(InkOverlay, PressingAgainFirstFinishesTheStrokeInProgress)
{
    Overlay o;
    o.ink.setPen(QStringLiteral("r1"));
    o.stroke({100, 100}, 40);
    o.now += 100;
    o.stroke({100, 300}, 40);
    ASSERT_EQ(o.ink.book.strokes.size(), 2u);
    // The first stroke ends at the moment of the second press, not at the time of its own last
    // point.
    EXPECT_EQ(o.ink.book.strokes[0].endedAt, o.now);
    EXPECT_FALSE(o.ink.book.strokes[1].endedAt);
}

TEST(InkOverlay, ChordIsNeededOnlyForARequestPen)
{
    Overlay o;
    const Qt::KeyboardModifiers chord = Qt::AltModifier | Qt::MetaModifier;
    EXPECT_FALSE(o.ink.penUsable(chord)); // pen off
    o.ink.setPen(QStringLiteral("r1"));
    EXPECT_TRUE(o.ink.penUsable(chord));
    EXPECT_FALSE(o.ink.penUsable(Qt::AltModifier));
    o.ink.requiresChord = false;
    EXPECT_TRUE(o.ink.penUsable(Qt::NoModifier));
    // The requirement is switched back on so that the last check passes because of the continuous
    // pen and not because of the flag.
    o.ink.requiresChord = true;
    o.ink.setPen(InkBook::continuous);
    EXPECT_TRUE(o.ink.penUsable(Qt::NoModifier));
}

TEST(InkOverlay, EndingThoughtsClosesThemAndSettlesTheirRequests)
{
    struct Case {
        const char* name;
        bool answered;
        std::optional<InkRequest> before;
        std::optional<InkRequest> after; // "now" is 2e12
    };
    const double now = 2e12;
    // Ending with an answer moves a drawing request on to waiting, whereas ending without one
    // drops drawing and waiting requests at the current time. A pending request is canceled but
    // keeps its own value of 5, and a committed one is past being changed.
    const Case cases[] = {
        {"answered, drawing", true, InkRequest::drawing(), InkRequest::waiting(now)},
        {"answered, pending", true, InkRequest::pending(5), InkRequest::pending(5)},
        {"unanswered, drawing", false, InkRequest::drawing(), InkRequest::dropped(now)},
        {"unanswered, waiting", false, InkRequest::waiting(5), InkRequest::dropped(now)},
        {"unanswered, pending", false, InkRequest::pending(5), InkRequest::canceled(5)},
        {"unanswered, committed", false, InkRequest::committed(5), InkRequest::committed(5)},
        {"unanswered, no state", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Overlay o;
        o.now = now;
        o.ink.book.beginThought(QStringLiteral("t"), 1);
        o.ink.book.beginThought(QStringLiteral("closed"), 1);
        // The second thought is already closed at 2, and ending the open one must not overwrite
        // that time.
        o.ink.book.thoughts[1].end = 2;
        if (c.before)
            o.ink.book.requests.insert(QStringLiteral("t"), *c.before);
        o.ink.endThoughts(c.answered);
        EXPECT_EQ(o.ink.book.thoughts[0].end, now);
        EXPECT_EQ(o.ink.book.thoughts[1].end, 2);
        // A thought without a request must not gain one by being ended, so absence is checked
        // separately from the value.
        EXPECT_EQ(o.ink.book.requests.contains(QStringLiteral("t")), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(o.ink.book.requests.value(QStringLiteral("t")), *c.after);
        }
    }
}

TEST(InkOverlay, FreePenInkGoesOutBeforeItsThoughtCloses)
{
    Overlay o;
    o.ink.book.beginThought(QStringLiteral("t"), o.now);
    // The continuous pen names no request of its own; the stroke gets "t" from the thought that is
    // open when the mark goes out.
    o.ink.setPen(InkBook::continuous);
    o.stroke({100, 100}, 40);
    o.ink.finish();
    o.now += 1000; // the voice keeps a thought open this long after the ink (holdsThoughtUntil)
    o.ink.endThoughts(true); // releases first, so the open thought still claims the ink
    ASSERT_EQ(o.marks.size(), 1u);
    EXPECT_EQ(o.marks[0][0].request, QStringLiteral("t"));
    EXPECT_EQ(o.ink.book.requests.value(QStringLiteral("t")), InkRequest::waiting(o.now));
}
