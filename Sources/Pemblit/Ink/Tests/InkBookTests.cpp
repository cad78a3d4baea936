/*
 * Checks the ink book's rules on strokes, marks, thoughts, requests and fading, with hand-set
 * millisecond times instead of a real clock. Most of the flow goes through draw, which feeds a
 * whole stroke to a book, after which takeReady hands out marks and rawOpacity and removeFaded
 * show the fade. Tests share no book, but the order of calls inside one matters, since a take, a
 * pen change or a capture alters what later checks see. Times are often picked one millisecond to
 * either side of a limit.
 */
#include "Pemblit/Ink/InkBook.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Pemblit;

namespace {

// The two frames meet at x = 1920, so a stroke starting at x = 1950 belongs to the second screen.
const QRectF screenA(0, 0, 1920, 1080);
const QRectF screenB(1920, 0, 1280, 800);

// Draws a horizontal stroke of `length` points from `from`, started at `start` and ended at `end`.
std::optional<InkStroke> draw(InkBook& book, QPointF from, double length, double start, double end,
                              uint32_t display = 1, const QRectF& frame = screenA)
{
    book.begin(from, display, frame, start);
    // Steps of 2 keep each point far enough from the last for the book to accept it. The stroke
    // ends at the last even x within the length: 3 gives a stroke 2 long, 4 gives one 4 long.
    for (double x = 2; x <= length; x += 2)
        book.extend(from + QPointF(x, 0));
    return book.end(end);
}

std::vector<int> numbers(const InkBook& book)
{
    // The result has one entry per stroke, not per mark, in the order the book keeps them.
    std::vector<int> out;
    for (const InkStroke& s : book.strokes)
        out.push_back(s.number);
    return out;
}

} // namespace

TEST(InkBook, ShortStrokesAndTapsLeaveNothing)
{
    InkBook book;
    book.setPen(QStringLiteral("r1"), 0);
    EXPECT_FALSE(draw(book, {100, 100}, 3, 10, 20));
    book.begin({100, 100}, 1, screenA, 30);
    EXPECT_FALSE(book.end(31)); // a tap
    EXPECT_TRUE(book.strokes.empty());
    // A rejected stroke must not leave a hold behind that would keep a thought waiting.
    EXPECT_EQ(book.holdsThoughtUntil(), 0);
    EXPECT_TRUE(draw(book, {100, 100}, 4, 40, 50)); // exactly 4 points long stays
}

TEST(InkBook, ExtendIgnoresPointsOffTheDisplayOrTooClose)
{
    InkBook book;
    book.setPen(QStringLiteral("r1"), 0);
    book.begin({10, 10}, 1, screenA, 0);
    // The offset of 0.5 both ways is a distance of about 0.71.
    book.extend({10.5, 10.5}); // under 1 point away
    book.extend({-5, 10});     // off the display
    book.extend({2000, 10});
    book.extend({20, 10});
    book.begin({500, 500}, 1, screenA, 1); // ignored while a stroke is in progress
    ASSERT_EQ(book.strokes.size(), 1u);
    EXPECT_EQ(book.strokes[0].points, (std::vector<QPointF>{{10, 10}, {20, 10}}));
    // With the pen down the end of the hold is unknown, hence infinity. Once the stroke ends at 5,
    // the hold runs 1000 ms more, to 1005.
    EXPECT_TRUE(std::isinf(book.holdsThoughtUntil()));
    book.end(5);
    EXPECT_EQ(book.holdsThoughtUntil(), 1005);
}

TEST(InkBook, SecondStrokeJoinsTheMarkOnlyWhenCloseInTimeSpaceAndDisplay)
{
    struct Case {
        const char* name;
        double gap;       // ms between the first stroke's end and the second's start
        QPointF from;     // where the second stroke starts
        uint32_t display; // second stroke's display
        int expected;
    };
    // The first stroke runs from (100, 100) to (140, 100) and ends at 100, so a start at (100,
    // 106) is 6 below it. The gaps of 1000 and 1100 bracket the time limit, which is inclusive.
    const Case cases[] = {
        {"900 ms later, near", 900, {100, 106}, 1, 1},
        {"1000 ms later, near", 1000, {100, 106}, 1, 1},
        {"1100 ms later", 1100, {100, 106}, 1, 2},
        {"far away", 500, {400, 400}, 1, 2},
        {"other display", 500, {1950, 106}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InkBook book;
        book.setPen(QStringLiteral("r1"), 0);
        draw(book, {100, 100}, 40, 0, 100);
        const QRectF frame = c.display == 1 ? screenA : screenB;
        auto second = draw(book, c.from, 40, 100 + c.gap, 200 + c.gap, c.display, frame);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->number, c.expected);
        // The request's count follows the mark numbers: a stroke that joins mark 1 leaves it at 1.
        EXPECT_EQ(book.count(QStringLiteral("r1")), c.expected);
    }
}

TEST(InkBook, ReleasedMarkTakesNoMoreStrokes)
{
    InkBook book;
    book.setPen(QStringLiteral("r1"), 0);
    draw(book, {100, 100}, 40, 0, 100);
    // At 1200 the stroke ended 1100 ms ago, past the 1000 ms wait, so the mark is handed out and
    // thereby closed.
    ASSERT_EQ(book.takeReady(1200).size(), 1u);
    EXPECT_EQ(draw(book, {100, 104}, 40, 1300, 1400)->number, 2); // 1200 after, but mark 1 is out
}

TEST(InkBook, NewestMarkOfTheBoundPenWaitsForMoreInk)
{
    InkBook book;
    book.setPen(QStringLiteral("r1"), 0);
    draw(book, {100, 100}, 40, 0, 100);
    // Only 999 ms have passed since the end at 100, one short of the wait.
    EXPECT_TRUE(book.takeReady(1099).empty());
    // A new stroke of the request started within 1000 ms holds the mark while in progress …
    book.begin({600, 600}, 1, screenA, 1050);
    book.extend({640, 600});
    EXPECT_TRUE(book.takeReady(5000).empty());
    book.end(1200); // … far away: it becomes mark 2, and mark 1 is now older, so it goes at once
    auto ready = book.takeReady(1201);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0][0].number, 1);
    // Mark 2 ended at 1200, so it is held at 2199 and goes out at 2200, exactly 1000 ms later.
    EXPECT_TRUE(book.takeReady(2199).empty());
    ASSERT_EQ(book.takeReady(2200).size(), 1u);
    EXPECT_TRUE(book.takeReady(9999).empty()); // never handed out twice
}

TEST(InkBook, StrokeInProgressStartedLateDoesNotHoldTheMark)
{
    InkBook book;
    book.setPen(QStringLiteral("r1"), 0);
    draw(book, {100, 100}, 40, 0, 100);
    // This stroke starts 1100 ms after the first one ended, too late to join or hold it, so mark 1
    // goes out with the pen still down.
    book.begin({600, 600}, 1, screenA, 1200);
    EXPECT_EQ(book.takeReady(1300).size(), 1u);
}

TEST(InkBook, FreePenInkIsClaimedByAThoughtOrDiscarded)
{
    const QString free = InkBook::continuous;
    struct Case {
        const char* name;
        std::optional<double> thoughtStart; // none: no thought at all
        double takeAt;
        bool handedOut;
    };
    // The ink is drawn from 1000 to 1100.
    const Case cases[] = {
        {"thought open before", 500, 2200, true},
        {"thought begins 2000 ms after the ink", 3100, 3200, true},
        {"thought begins 2100 ms after the ink", 3200, 3300, false},
        {"no thought yet, within 3000 ms", std::nullopt, 4100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InkBook book;
        book.setPen(free, 0);
        draw(book, {100, 100}, 40, 1000, 1100);
        if (c.thoughtStart)
            book.beginThought(QStringLiteral("t1"), *c.thoughtStart);
        // Distances count from the ink's end at 1100: a thought at 3100 is 2000 ms later and may
        // claim it, one at 3200 is not. Taking at 4100 is exactly 3000 ms after the end, when the
        // ink is still undecided.
        auto ready = book.takeReady(c.takeAt);
        ASSERT_EQ(ready.size(), c.handedOut ? 1u : 0u);
        if (c.handedOut) {
            // Claiming rewrites the stroke's owner from the continuous key to the thought's id,
            // starts its numbering at 1 and creates a request entry in the drawing state.
            EXPECT_EQ(ready[0][0].request, QStringLiteral("t1"));
            EXPECT_EQ(ready[0][0].number, 1);
            EXPECT_EQ(book.requests.value(QStringLiteral("t1")), InkRequest::drawing());
            EXPECT_EQ(book.count(QStringLiteral("t1")), 1);
        } else {
            // Ink without an owner is kept, not discarded, while a thought could still come, so it
            // must not be flagged as released.
            EXPECT_FALSE(book.strokes[0].released);
        }
    }
}

TEST(InkBook, UnclaimedFreePenInkIsDiscardedAndFades)
{
    InkBook book;
    book.setPen(InkBook::continuous, 0);
    draw(book, {100, 100}, 40, 1000, 1100);
    EXPECT_TRUE(book.takeReady(4200).empty()); // 3100 ms after: discarded, not handed out
    ASSERT_TRUE(book.strokes[0].released);
    // Discarding also sets the capture time, because uncaptured ink does not fade and would stay
    // on screen.
    EXPECT_EQ(book.strokes[0].capturedAt, 4200);
    EXPECT_TRUE(book.requests.isEmpty());
    // Fades from max(end + 5000, discard) = 6100 and is gone 1000 ms later.
    EXPECT_EQ(book.rawOpacity(book.strokes[0], 6100), 1);
    // 500 of the 1000 ms fade have passed, so half the opacity is left.
    EXPECT_DOUBLE_EQ(book.rawOpacity(book.strokes[0], 6600), 0.5);
    book.removeFaded(7099);
    EXPECT_EQ(book.strokes.size(), 1u);
    book.removeFaded(7100);
    EXPECT_TRUE(book.strokes.empty());
}

TEST(InkBook, ClaimedInkIsRenumberedAfterTheThoughtsOwnMarks)
{
    InkBook book;
    book.beginThought(QStringLiteral("t1"), 0);
    book.setPen(InkBook::continuous, 0);
    // The strokes are far apart and so form two marks. Both are past their wait at 2000, and the
    // thought open since 0 claims them in drawing order.
    draw(book, {100, 100}, 40, 100, 200);
    draw(book, {500, 500}, 40, 300, 400);
    auto ready = book.takeReady(2000);
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0][0].number, 1);
    EXPECT_EQ(ready[1][0].number, 2);
    // Claimed ink still counts as live on the display it was drawn on, though the pen's own key is
    // the continuous one.
    EXPECT_EQ(book.liveStrokes(1).size(), 2u);
    EXPECT_TRUE(book.liveStrokes(2).empty());
}

TEST(InkBook, OwnerIsTheEarliestOpenThought)
{
    // "early" and "tie" both start at 100, so the one listed first wins. "too late" starts 2001 ms
    // after the ink's end at 1000, one past the limit, and "closed" ended at 50, so those two
    // alone give no owner.
    const std::vector<InkThought> thoughts = {
        {QStringLiteral("closed"), 0, 50}, {QStringLiteral("late"), 900, {}}, {QStringLiteral("early"), 100, {}},
        {QStringLiteral("tie"), 100, {}}, {QStringLiteral("too late"), 3001, {}}};
    EXPECT_EQ(InkBook::owner(0, 1000, thoughts), QStringLiteral("early"));
    EXPECT_FALSE(InkBook::owner(0, 1000, {thoughts[0], thoughts[4]}));
}

TEST(InkBook, ThoughtsCloseAndOldOnesAreDropped)
{
    InkBook book;
    book.setPen(QStringLiteral("t1"), 0);
    book.beginThought(QStringLiteral("t1"), 0);
    // The two times go to different places: 500 closes the thought, and 600 is when its request
    // starts waiting.
    book.endThought(QStringLiteral("t1"), 500, 600);
    EXPECT_EQ(book.thoughts[0].end, 500);
    EXPECT_EQ(book.requests.value(QStringLiteral("t1")), InkRequest::waiting(600));
    // Ending an unknown thought must add nothing; an extra entry would show in the size check
    // below.
    book.endThought(QStringLiteral("nobody"), 700, 700);
    book.beginThought(QStringLiteral("t2"), 3500); // t1 closed 3000 ago: kept
    EXPECT_EQ(book.thoughts.size(), 2u);
    // The age counts from the thought's end at 500: 3500 is exactly 3000 later and keeps it, 3501
    // drops it. The open "t2" stays.
    book.beginThought(QStringLiteral("t3"), 3501); // now more than 3000: dropped
    ASSERT_EQ(book.thoughts.size(), 2u);
    EXPECT_EQ(book.thoughts[0].id, QStringLiteral("t2"));
}

TEST(InkBook, RequestStateTransitions)
{
    using R = InkRequest;
    enum class Op { hold, commit, drop };
    struct Case {
        R before;
        Op op;
        R after;
    };
    // The table pairs every state with every operation. States start with time 1 and operations
    // run at 50, so the expected time shows whether the old stamp is kept or a new one set.
    // Dropping a pending request cancels it and keeps 1, and holding a canceled one makes it
    // pending again, also with 1.
    const Case cases[] = {
        {R::drawing(), Op::hold, R::pending(50)},        {R::waiting(1), Op::hold, R::pending(50)},
        {R::pending(1), Op::hold, R::pending(1)},        {R::committed(1), Op::hold, R::committed(1)},
        {R::dropped(1), Op::hold, R::pending(50)},       {R::canceled(1), Op::hold, R::pending(1)},
        {R::drawing(), Op::commit, R::committed(50)},    {R::waiting(1), Op::commit, R::committed(50)},
        {R::pending(1), Op::commit, R::committed(1)},    {R::committed(1), Op::commit, R::committed(1)},
        {R::dropped(1), Op::commit, R::committed(50)},   {R::canceled(1), Op::commit, R::committed(1)},
        {R::drawing(), Op::drop, R::dropped(50)},        {R::waiting(1), Op::drop, R::dropped(50)},
        {R::pending(1), Op::drop, R::canceled(1)},       {R::committed(1), Op::drop, R::committed(1)},
        {R::dropped(1), Op::drop, R::dropped(1)},        {R::canceled(1), Op::drop, R::canceled(1)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so a failure is traced by its index.
        SCOPED_TRACE(i);
        InkBook book;
        book.requests.insert(QStringLiteral("r"), cases[i].before);
        if (cases[i].op == Op::hold)
            book.hold(QStringLiteral("r"), 50);
        else
            book.settle(QStringLiteral("r"), cases[i].op == Op::commit, 50);
        EXPECT_EQ(book.requests.value(QStringLiteral("r")), cases[i].after);
    }
    // Neither call may create an entry for a request the book does not know.
    InkBook empty;
    empty.hold(QStringLiteral("r"), 1);
    empty.settle(QStringLiteral("r"), true, 1);
    EXPECT_TRUE(empty.requests.isEmpty());
}

TEST(InkBook, SetPenMovesRequestsBetweenDrawingAndWaiting)
{
    InkBook book;
    // Clearing the pen with no stroke in progress finishes nothing.
    EXPECT_FALSE(book.setPen(std::nullopt, 0));
    book.setPen(QStringLiteral("r1"), 10);
    EXPECT_EQ(book.requests.value(QStringLiteral("r1")), InkRequest::drawing());
    book.begin({100, 100}, 1, screenA, 20);
    book.extend({140, 100});
    auto finished = book.setPen(QStringLiteral("r2"), 30); // ends the stroke in progress
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->endedAt, 30);
    // "r1" has ink, so it stays and waits from the moment the pen moved away, at 30.
    EXPECT_EQ(book.requests.value(QStringLiteral("r1")), InkRequest::waiting(30));
    book.setPen(InkBook::continuous, 40);
    // The free pen's key is not a request and gets no state of its own.
    EXPECT_FALSE(book.requests.contains(InkBook::continuous));
    EXPECT_FALSE(book.requests.contains(QStringLiteral("r2"))); // no ink and not the pen: removed
}

TEST(InkBook, FadeFollowsTheRequestState)
{
    struct Case {
        const char* name;
        std::optional<InkRequest> state;
        double fadeStart; // the stroke ended at 1000 and was captured at 2000
    };
    // With no state, or dropped at 1500, the fade starts 5000 ms after the stroke's end: 1000 +
    // 5000 = 6000. Waiting since 1500 holds it for 30000 ms, to 31500. In the pending, committed
    // and canceled rows it starts at the later of the state's time and the capture at 2000.
    const Case cases[] = {
        {"no state", std::nullopt, 6000},
        {"waiting long", InkRequest::waiting(1500), 31500},
        {"pending", InkRequest::pending(1200), 2000},
        {"committed after capture", InkRequest::committed(9000), 9000},
        {"dropped early", InkRequest::dropped(1500), 6000},
        {"canceled", InkRequest::canceled(1100), 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InkBook book;
        InkStroke s;
        s.request = QStringLiteral("r");
        s.points = {{0, 0}, {10, 0}};
        s.endedAt = 1000;
        s.capturedAt = 2000;
        // The stroke is placed in the book directly, so pens, marks and their waits play no part
        // in the result.
        book.strokes.push_back(s);
        if (c.state)
            book.requests.insert(QStringLiteral("r"), *c.state);
        EXPECT_DOUBLE_EQ(book.rawOpacity(s, c.fadeStart + 250), 0.75);
        book.removeFaded(c.fadeStart + 999);
        EXPECT_EQ(book.strokes.size(), 1u);
        book.removeFaded(c.fadeStart + 1000);
        EXPECT_TRUE(book.strokes.empty());
    }
    InkBook book;
    InkStroke s;
    s.request = QStringLiteral("r");
    s.endedAt = 1000;
    s.capturedAt = 2000;
    book.requests.insert(QStringLiteral("r"), InkRequest::waiting(1500));
    EXPECT_EQ(book.rawOpacity(s, 31499), 1); // waiting under 30 s stays opaque
    // Inserting under the same key replaces the waiting state. A drawing request keeps captured
    // ink opaque however late it gets.
    book.requests.insert(QStringLiteral("r"), InkRequest::drawing());
    EXPECT_EQ(book.rawOpacity(s, 1e9), 1);
    // Without a capture time even a stroke with no request state stays opaque.
    s.capturedAt.reset();
    book.requests.clear();
    EXPECT_EQ(book.rawOpacity(s, 1e9), 1); // never faded before capture
}

TEST(InkBook, CaptureRecordsTimeAndKeepsAnEarlierBadge)
{
    InkBook book;
    book.setPen(QStringLiteral("r1"), 0);
    draw(book, {100, 100}, 40, 0, 100);
    const QUuid id = book.strokes[0].id;
    book.markCaptured(id, 200, QRectF(1, 2, 18, 18));
    // A second capture moves the time on to 300, but having no badge to give, it leaves the one
    // set before.
    book.markCaptured(id, 300, std::nullopt);
    // An id that matches no stroke must leave the existing stroke untouched.
    book.markCaptured(QUuid::createUuid(), 400, QRectF());
    EXPECT_EQ(book.strokes[0].capturedAt, 300);
    EXPECT_EQ(book.strokes[0].badge, QRectF(1, 2, 18, 18));
}

TEST(InkBook, StrokesOfARequestOnADisplay)
{
    InkBook book;
    book.setPen(QStringLiteral("r1"), 0);
    draw(book, {100, 100}, 40, 0, 100);
    // This stroke starts only 100 ms after the first ended, but on the other screen, so it becomes
    // mark 2 of "r1". The next one is the first of "r2", where numbering starts at 1 again.
    draw(book, {2000, 100}, 40, 200, 300, 2, screenB);
    book.setPen(QStringLiteral("r2"), 400);
    draw(book, {100, 300}, 40, 500, 600);
    EXPECT_EQ(book.strokesOf(QStringLiteral("r1"), 1).size(), 1u);
    EXPECT_EQ(book.strokesOf(QStringLiteral("r1"), 2).size(), 1u);
    // Asking without a request gives no strokes, not those of all requests.
    EXPECT_TRUE(book.strokesOf(std::nullopt, 1).empty());
    EXPECT_EQ(numbers(book), (std::vector<int>{1, 2, 1}));
    // Only the pen's request is live now.
    ASSERT_EQ(book.liveStrokes(1).size(), 1u);
    EXPECT_EQ(book.liveStrokes(1)[0].request, QStringLiteral("r2"));
}
