/*
 * Checks how a task row maps a task to its badge, colors, title and reference help, that a click
 * anywhere on it opens the task, and that the glow of the working ring is not cut off. Rows are
 * built straight from a task and a callback, without a model. Colors come from one palette store
 * shared by the process, so a test sets the theme before it reads a color or builds a row.
 */
#include "ViewsTestSupport.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/TaskRow.h"
#include "Pemblit/Views/ViewPaint.h"
#include "AppSupport/WidgetRender.h"
#include "Cirvane/VoiceRing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

using namespace Pemblit;
using namespace Pemblit::viewtests;

TEST(EditRow, StatusMarkBadgeAndOutline)
{
    // Must come before the table, whose entries read their colors from the palette as they are
    // built.
    Palette::store().setTheme(Theme::clover());
    struct Case {
        const char* name;
        PetTask task;
        QString badge;
        bool bold;
        QColor mark;
        bool strongOutline;
    };
    // Takes the task by value and returns the changed copy, so that a table entry can adjust one
    // field in place.
    auto with = [](PetTask t, const std::function<void(PetTask&)>& f) {
        f(t);
        return t;
    };
    // Fields can outrank the status: appliedAt turns an editing task into a plain Applied row,
    // without bold text or the strong outline, and the noChange outcome replaces the Applied of a
    // done task. A status with no entry of its own, such as verifying, shows its own name
    // capitalized, in the secondary color.
    const std::vector<Case> cases = {
        {"editing", task("a", "editing"), "Editing", true, Palette::accent(), true},
        {"applied while editing", with(task("a", "editing"), [](PetTask& t) { t.appliedAt = 5; }), "Applied", false,
         Palette::accent(), false},
        {"no change", with(task("a", "done"), [](PetTask& t) { t.outcome = "noChange"; }), "No changes", false,
         Palette::secondary(), false},
        {"done", task("a", "done"), "Applied", false, Palette::accent(), false},
        {"queued", task("a", "queued"), "Queued", true, Palette::tertiary(), false},
        {"pending", task("a", "pending"), "Pending", true, Palette::secondary(), false},
        {"interrupted", task("a", "interrupted"), "Stopped", false, Palette::tertiary(), false},
        {"failed", task("a", "failed"), "Needs attention", true, Palette::error(), false},
        {"unlisted", task("a", "verifying"), "Verifying", false, Palette::secondary(), false},
    };
    for (const Case& c : cases) {
        TaskRow row(c.task, std::nullopt, false, [] {});
        // The badge's words come from the task itself; its weight and the colors are the row's
        // decision.
        EXPECT_EQ(QString::fromStdString(c.task.statusTitle()), c.badge) << c.name;
        EXPECT_EQ(row.badgeBold(), c.bold) << c.name;
        EXPECT_EQ(row.markColor(), c.mark) << c.name;
        EXPECT_EQ(row.outlineColor(), c.strongOutline ? ViewPaint::outline() : ViewPaint::hairline()) << c.name;
        // Compact rows always take the stronger outline.
        EXPECT_EQ(TaskRow(c.task, std::nullopt, true, [] {}).outlineColor(), ViewPaint::outline()) << c.name;
    }
}

TEST(EditRow, TitleAndReferenceCount)
{
    PetTask t = task("a", "queued");
    t.sourceKind = "pushToTalk";
    EXPECT_EQ(TaskRow(t, std::nullopt, false, [] {}).rowTitle(), "Processing…");
    // A title handed to the row wins over the placeholder for a spoken request still in the queue.
    EXPECT_EQ(TaskRow(t, std::string("Given"), false, [] {}).rowTitle(), "Given");
    // The same spoken task stops reading Processing… once it is done, even with no result title,
    // and shows its request text. A result title then takes over from that.
    t.status = "done";
    EXPECT_EQ(TaskRow(t, std::nullopt, false, [] {}).rowTitle(), "Task a");
    t.resultTitle = "Result";
    EXPECT_EQ(TaskRow(t, std::nullopt, false, [] {}).rowTitle(), "Result");

    // Missing, zero and negative counts all give no help, and only exactly 1 is singular. Compact
    // rows give none whatever the count.
    const std::vector<std::pair<std::optional<int64_t>, QString>> counts = {
        {std::nullopt, ""}, {0, ""}, {-2, ""}, {1, "1 visual reference"}, {3, "3 visual references"}};
    for (const auto& [n, help] : counts) {
        t.references = n;
        EXPECT_EQ(TaskRow(t, std::nullopt, false, [] {}).referenceHelp(), help);
        EXPECT_EQ(TaskRow(t, std::nullopt, true, [] {}).referenceHelp(), "");
    }
}

TEST(EditRow, AClickOnThePaddingOpens)
{
    int opened = 0;
    TaskRow row(task("a", "done"), std::nullopt, false, [&] { ++opened; });
    row.resize(500, row.heightForWidth(500));
    row.show();
    // Two points lie 2 pixels from opposite corners and one halfway down the row, so the padding
    // must react just like the middle. The events go to the row itself, not to a child under the
    // point.
    for (QPointF at : {QPointF(2, 2), QPointF(300, row.height() / 2.0), QPointF(498, row.height() - 2.0)}) {
        QMouseEvent press(QEvent::MouseButtonPress, at, row.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&row, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, row.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&row, &release);
    }
    // Each press and release opens exactly once: three points, three calls.
    EXPECT_EQ(opened, 3);
}

TEST(EditRow, TheWorkingRingsGlowFadesIntoTheCardWithoutAnEdge)
{
    // The ring of an editing task overflows the mark's square and its glow reaches past the
    // ring: the canvas it is drawn in must hold all of it, or the glow ends in a square edge.
    struct Case {
        const char* name;
        Theme theme;
        bool compact;
    };
    const std::vector<Case> cases = {{"light compact", Theme::clover(), true},
                                     {"dark compact", Theme::of(Moppetry::BotAvatarType::circle), true},
                                     {"light list", Theme::clover(), false}};
    for (const Case& c : cases) {
        // Set before the row is built and rendered, so that both use the colors of this case's
        // theme.
        Palette::store().setTheme(c.theme);
        TaskRow row(task("a", "editing"), std::string("Spacing"), c.compact, [] {});
        row.resize(c.compact ? QSize(320, 54) : QSize(560, row.heightForWidth(560)));
        // Theme and row kind are both part of the name, which keeps the three images apart in the
        // shared folder.
        const QImage image = render(row, QStringLiteral("edit-row-working-") + (c.compact ? "compact-" : "list-") +
                                             (c.theme.dark ? "dark" : "light"));
        const auto* ring = row.findChild<Cirvane::VoiceRing*>();
        // Stops the test here when there is no ring, because the next lines dereference it.
        ASSERT_NE(ring, nullptr) << c.name;
        // The image has two device pixels for each logical one, so both position and size are
        // doubled. A canvas at x 10 and 40 wide covers device pixels 20 to 99; QRect::right()
        // gives 99, the last one inside, and adding 1 gives the first outside.
        const QRect canvas(ring->mapTo(&row, QPoint()) * 2, ring->size() * 2);
        const QPoint mid = canvas.center();
        // Pairs of the device pixel just inside the canvas and the one just outside.
        const std::pair<QPoint, QPoint> seams[] = {
            {{canvas.left(), mid.y()}, {canvas.left() - 1, mid.y()}},
            {{canvas.right(), mid.y()}, {canvas.right() + 1, mid.y()}},
            {{mid.x(), canvas.top()}, {mid.x(), canvas.top() - 1}},
            {{mid.x(), canvas.bottom()}, {mid.x(), canvas.bottom() + 1}},
            {canvas.topLeft(), canvas.topLeft() - QPoint(1, 1)},
            {canvas.bottomRight(), canvas.bottomRight() + QPoint(1, 1)}};
        for (const auto& [inside, outside] : seams) {
            // Where the canvas meets the row's own edge there is nothing beyond to compare with.
            if (!image.rect().contains(outside))
                continue;
            // A step of 1 leaves room for rounding in a fading color. A glow still visible where
            // the canvas ends would show as a larger jump between the two neighbors.
            EXPECT_LE(testsupport::channelStep(image, inside, outside), 1)
                << c.name << " at " << inside.x() << "," << inside.y();
        }
    }
    // The store outlives this test, so the theme of the last case is replaced by a known one for
    // whatever runs next.
    Palette::store().setTheme(Theme::clover());
}
