/*
 * Draws panels, cards, rows and screens into images and compares chosen pixels with the palette,
 * next to checks of sizes, texts and visible buttons. A test sets up the model through ViewRig,
 * builds the widget, gives it a size and passes it to render(), whose image has two pixels per
 * point. pixel() takes positions in points, whereas pixelColor() on the image takes real pixels.
 * The countdown's frozen time and the palette's theme are shared between tests, so a test that
 * sets them has to reset them.
 */
#include "ViewsTestSupport.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/CanceledToast.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/PermissionsView.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/PetPill.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/TaskDetail.h"
#include "Pemblit/Views/TaskRow.h"

#include <gtest/gtest.h>

#include "Glimmet/VoiceGlow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Pemblit;
using namespace Pemblit::viewtests;

namespace {

// Looks for any pixel that differs from the top left one, sampling every third pixel both ways. It
// only proves that the image is not one flat colour, and a detail thinner than three pixels can
// slip between the samples.
bool hasInk(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// A pending edit under review that is sent at `sendsAt`, in milliseconds like the rig's clock.
// Marks are numbered from 1 and go round the five shapes, so a sixth would be a loop again; with 0
// marks the review still has its two screenshots.
PetTask reviewTask(double sendsAt, int marks)
{
    PetTask t = task("review", "pending", 10);
    t.title = "Make this button a softer green";
    t.previewTitle = "Soften the button and match the title";
    t.sourceKind = "pushToTalk";
    t.source = "Make this button a softer green, and give this title the same green so they read as one.";
    t.sendsAt = sendsAt;
    PendingReview review;
    const char* shapes[] = {"loop", "underline", "arrow", "strike", "cross-out"};
    for (int i = 0; i < marks; ++i)
        review.marks.push_back({i + 1, shapes[i % 5], "Mark " + std::to_string(i + 1) + " circles “Get started”",
                                std::nullopt});
    review.screenshots = 2;
    t.review = review;
    return t;
}

} // namespace

TEST(Renders, PetPanelWithLongTranscriptAndCards)
{
    ViewRig rig(true);
    rig.state([&](PetState& s) {
        s.partial = "So what I would like is for the hero section to breathe a bit more, give these cards a little "
                    "more room between them, and make the headline one size smaller on small screens.";
        s.tasks.push_back(reviewTask(rig.now + 1800, 2));
        s.canceled = CanceledEdit{"demo4", rig.now + 4000};
    });
    PetOverlay panel(*rig.model, false);
    // The panel's height depends on how many lines the transcript takes, so the pill is asked for
    // them before the size is worked out. The long partial text fills three.
    const QSize size = PetOverlay::panelSize(*rig.model, panel.pill()->transcriptLines());
    EXPECT_EQ(panel.pill()->transcriptLines(), 3);
    panel.resize(size);
    const QImage image = render(panel, "pet-panel-transcript");
    EXPECT_EQ(image.size(), size * 2);
    EXPECT_TRUE(hasInk(image));
    EXPECT_EQ(panel.pill()->statusText(), "Listening");
    // The pill sits in the bottom right corner, filled with the surface colour.
    EXPECT_TRUE(near(pixel(image, size.width() - 114, size.height() - 4), Palette::surface(), 16));
    EXPECT_EQ(pixel(image, 2, size.height() - 4).alpha(), 0); // left of the 228-point pill: clear
    EXPECT_TRUE(panel.pill()->accessibleDescription().startsWith("Live transcription: So what I would like"));
}

TEST(Renders, PaddedPanelKeepsShadowsAndGlowWhole)
{
    // As the floating window hosts it: 14 points of clear margin on every side.
    ViewRig rig(true);
    rig.state([&](PetState& s) {
        s.tasks.push_back(reviewTask(rig.now + 1800, 0));
        s.canceled = CanceledEdit{"demo4", rig.now + 4000};
    });
    // Built as the live panel, since the preview's panel does not glow.
    PetOverlay panel(*rig.model, true);
    constexpr int pad = 14;
    panel.setContentsMargins(pad, pad, pad, pad);
    const QSize content = PetOverlay::panelSize(*rig.model, panel.pill()->transcriptLines());
    // panelSize() leaves the margins out, so they are added on both sides: 28 points each way.
    panel.resize(content + QSize(2 * pad, 2 * pad));
    render(panel, "pet-panel-padded"); // shown and laid out first: the glow takes its size per frame
    auto* glow = panel.pill()->findChild<Glimmet::VoiceGlow*>();
    ASSERT_NE(glow, nullptr);
    double t = 0;
    // The glow reads its time from `t`, so the frames below run at 0, 0.1 and so on up to 1.1
    // without any real waiting.
    glow->setClock([&t] { return t; });
    for (int i = 0; i < 12; ++i, t += 0.1)
        glow->advanceFrame();
    EXPECT_GT(glow->presence(), 0.5) << "listening lights the glow";
    const QImage image = render(panel, "pet-panel-padded");
    const QSize size = panel.size();
    EXPECT_EQ(image.size(), size * 2);

    // The content sits inside the margin: the pill's bottom right corner is 14 points in.
    const QRect pill = panel.pill()->geometry();
    // QRect::right() and bottom() name the last point inside, one less than the edge, hence the +
    // 1.
    EXPECT_EQ(pill.right() + 1, size.width() - pad);
    EXPECT_EQ(pill.bottom() + 1, size.height() - pad);
    // The glow lies along the pill's bottom edge, inside the pill.
    int lit = 0;
    // Leaves out 40 points at each end, clear of the round corners. In a 228-point pill that makes
    // 74 samples, of which more than 20 must differ from the plain surface.
    for (int x = pill.left() + 40; x < pill.right() - 40; x += 2)
        lit += near(pixel(image, x, pill.bottom() - 4), Palette::surface(), 30) ? 0 : 1;
    EXPECT_GT(lit, 20) << "the voice glow shows";

    // The shadows fall into the margin (below the pill, beside the cards) and fade out before
    // the window's edge, so nothing is cut off.
    EXPECT_GT(pixel(image, pill.center().x(), pill.bottom() + 4).alpha(), 8) << "shadow under the pill";
    // The list starts exactly at the margin, so any colour found to its left can only come from a
    // shadow.
    const QRect list = panel.cardList()->geometry();
    EXPECT_EQ(list.left(), pad);
    EXPECT_GT(pixel(image, list.left() - 2, list.center().y()).alpha(), 4) << "shadow left of the cards";
    EXPECT_GT(pixel(image, list.right() + 3, list.center().y()).alpha(), 4) << "shadow right of the cards";
    // Walks real pixels, not points, so no pixel of the outermost ring is skipped. ASSERT stops at
    // the first one that is not clear instead of reporting hundreds.
    for (int x = 0; x < image.width(); ++x) {
        ASSERT_EQ(image.pixelColor(x, 0).alpha(), 0) << "top edge at " << x;
        ASSERT_EQ(image.pixelColor(x, image.height() - 1).alpha(), 0) << "bottom edge at " << x;
    }
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(image.pixelColor(0, y).alpha(), 0) << "left edge at " << y;
        ASSERT_EQ(image.pixelColor(image.width() - 1, y).alpha(), 0) << "right edge at " << y;
    }
}

TEST(Renders, EmptyPanelIsOnlyThePill)
{
    ViewRig rig;
    rig.state([](PetState& s) { s.hasKey = true; });
    PetOverlay panel(*rig.model, false);
    // With no cards and no undo strip the content is the pill alone, with no space left over for
    // an empty list.
    EXPECT_EQ(panel.contentSize(), QSize(228, 64));
    panel.resize(panel.contentSize());
    const QImage image = render(panel, "pet-panel-empty");
    // The middle of the pill, 4 points above its bottom edge.
    EXPECT_TRUE(near(pixel(image, 114, 60), Palette::surface(), 16));
    EXPECT_EQ(panel.pill()->statusText(), "Ready");
    EXPECT_EQ(panel.pill()->statusWidth(), 108); // the talk button alone
}

TEST(Renders, ReviewCardStates)
{
    ViewRig rig;
    // Every case counts from the same moment, so the elapsed time alone decides how much of the
    // bar is left.
    const double start = rig.now;
    struct Case {
        const char* name;
        double elapsed;
        bool paused;
        bool compact;
        int marks;
    };
    // Elapsed times are milliseconds of a 3000 ms countdown. The cases cover a full bar, a partly
    // run one, one almost at its end and a paused one, in the compact and the wide layout.
    const std::vector<Case> cases = {
        {"review-card-0ms", 0, false, true, 2},        {"review-card-1200ms", 1200, false, true, 0},
        {"review-card-2900ms", 2900, false, true, 5},  {"review-card-paused", 0, true, true, 1},
        {"review-card-full-1200ms", 1200, false, false, 3}, {"review-card-full-paused", 0, true, false, 0},
    };
    for (const Case& c : cases) {
        PetTask t = reviewTask(start + 3000, c.marks);
        // A paused task has no sending time, only the time it has left: 1200 of 3000 ms, which is
        // the 0.4 used below.
        if (c.paused) {
            t.sendsAt.reset();
            t.paused = true;
            t.sendsIn = 1200;
        }
        // Set before the card is built and drawn, so the bar does not depend on how long the
        // rendering takes.
        PendingCard::frozenNow = start + c.elapsed;
        PendingCard card(*rig.model, t, c.compact);
        // The compact height comes from the panel's own card layout; the wide card works its
        // height out from its width.
        card.resize(c.compact ? 320 : 560, c.compact ? int(PetOverlay::card(t).height) : card.heightForWidth(560));
        const QImage image = render(card, c.name);
        EXPECT_TRUE(hasInk(image)) << c.name;
        // The bar's right end: accent inside the fraction left, surface beyond it.
        const double fraction = c.paused ? 0.4 : (3000 - c.elapsed) / 3000;
        const double w = card.width();
        // At 2900 ms about 0.03 is left, some 11 of 320 points, too short to sample beside the
        // round corner. At 1200 ms the bar ends at 192: the accent is expected at 189 and must be
        // gone at 196. A full bar is sampled at 303, before the right corner.
        if (fraction > 0.05) {
            EXPECT_TRUE(near(pixel(image, std::min(w * fraction, w - 14) - 3, card.height() - 1.5), Palette::accent(), 30)) << c.name;
        }
        // A full bar has nothing beyond its end to look at.
        if (fraction < 0.95) {
            EXPECT_FALSE(near(pixel(image, w * fraction + 4, card.height() - 1.5), Palette::accent(), 30)) << c.name;
        }
    }
    // Left set, it would hold the countdown of cards in later tests at this time.
    PendingCard::frozenNow.reset();
}

// Whether any pixel of the area (device-independent pixels, sampled at the image's 2x) is within
// `tolerance` of the colour; or, with `every`, whether all are.
bool areaNear(const QImage& image, const QRectF& area, const QColor& colour, int tolerance, bool every)
{
    // Stops at the first pixel that settles the answer: one that is off when every pixel must
    // match, or one that matches when any will do. An area without pixels therefore gives true
    // with `every` and false without it.
    for (int y = int(area.top() * 2); y < int(area.bottom() * 2); ++y)
        for (int x = int(area.left() * 2); x < int(area.right() * 2); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance) != every)
                return !every;
    return every;
}

TEST(Renders, CompactCardWithFiveMarks)
{
    ViewRig rig;
    PendingCard::frozenNow = rig.now + 1200;
    // Both cards are 150 high whatever their number of marks, so a position measured in one image
    // also holds in the other.
    auto draw = [&](int marks, const QString& name) {
        PendingCard card(*rig.model, reviewTask(rig.now + 3000, marks), true);
        card.resize(320, int(PetOverlay::card(card.task()).height));
        EXPECT_EQ(card.height(), 150);
        return render(card, name);
    };
    const QImage five = draw(5, "review-card-five-marks");
    const QImage three = draw(3, "review-card-three-marks");
    // Reset before the ASSERT below, which would leave the test early.
    PendingCard::frozenNow.reset();

    // The thumbnails stand 12 in from the left, 62 wide and 6 apart; the first one's top is where
    // its fill starts below the request, across its width (a letter's edge may have its colour).
    const auto fill = [&](double x, double y) {
        // Fill and surface are close in colour, so a point counts only if it is near the one and
        // not near the other.
        return near(pixel(five, x, y), Palette::background(), 3) && !near(pixel(five, x, y), Palette::surface(), 3);
    };
    double top = 0;
    // Half a point is one real pixel. Both 20 and 50 lie inside the first thumbnail, which spans
    // 12 to 74, and the search ends at the first row where both match.
    for (double y = 60; y < 120 && !top; y += 0.5)
        if (fill(20, y) && fill(50, y))
            top = y;
    ASSERT_GT(top, 0) << "no thumbnail fill found";
    for (int i = 0; i < 3; ++i) {
        // 62 wide plus a gap of 6 makes a step of 68, so the three start at 12, 80 and 148. The
        // pencil's area is centred at 31 across and 19 down, half of 62 by 38.
        const double left = 12 + 68 * i;
        EXPECT_TRUE(areaNear(five, QRectF(left + 4, top + 4, 54, 6), Palette::background(), 3, true)) << "thumbnail " << i;
        // No picture file: the pencil, centred, in the tertiary colour.
        EXPECT_TRUE(areaNear(five, QRectF(left + 25, top + 13, 12, 12), Palette::tertiary(), 40, false)) << "pencil " << i;
    }
    // A fourth mark gets no thumbnail: in its place "+2", raised from the captions' bottom.
    const QRectF plus(216, top + 38, 34, 3 + 16);
    // A fourth thumbnail would start at 12 + 3 * 68 = 216. This area lies where its fill would be
    // and must show bare surface.
    EXPECT_TRUE(areaNear(five, QRectF(plus.left() + 4, top + 4, 30, 20), Palette::surface(), 3, true));
    EXPECT_TRUE(areaNear(five, plus, Palette::tertiary(), 40, false)) << "+2 is drawn";
    // The opposite check: the same area is empty with three marks, so what was found above is the
    // "+2" and not part of the card itself.
    EXPECT_TRUE(areaNear(three, plus, Palette::surface(), 3, true)) << "three marks: nothing after them";

    // No footer row: below the captions the card is empty down to its countdown bar, while the
    // screenshot count stands at the right of the marks.
    const double below = top + 38 + 3 + 16;
    // Runs from the captions' bottom to 145: the card's 150 less the 3 points of the bar and 2 to
    // spare. It spans 12 to 308, the card's width without its side margins.
    EXPECT_TRUE(areaNear(five, QRectF(12, below, 296, 150 - 3 - 2 - below), Palette::surface(), 3, true));
    EXPECT_TRUE(areaNear(five, QRectF(280, top + 20, 28, below - top - 20), Palette::tertiary(), 40, false))
        << "the screenshot count";
}

TEST(Renders, UndoStrip)
{
    ViewRig rig;
    CanceledToast toast(*rig.model);
    toast.resize(toast.sizeHint());
    const QImage image = render(toast, "undo-strip");
    // The strip was given its own size hint, so this fixes the height it asks for.
    EXPECT_EQ(toast.height(), 32);
    EXPECT_TRUE(hasInk(image));
}

TEST(Renders, EditRowsOfEachStatus)
{
    ViewRig rig;
    struct Row {
        PetTask task;
        std::optional<std::string> title;
    };
    std::vector<Row> rows;
    // The change runs last, so it can override or clear the defaults, as the "noChange" row does
    // with its references.
    auto add = [&](const std::string& status, const std::function<void(PetTask&)>& change = {}) {
        PetTask t = task(status, status);
        t.title = "Give the feature cards more space between them";
        t.references = 2;
        if (change)
            change(t);
        rows.push_back({t, std::nullopt});
    };
    add("editing");
    add("editing", [](PetTask& t) { t.appliedAt = 1; t.references = 1; });
    add("done", [](PetTask& t) { t.outcome = "noChange"; t.references.reset(); });
    add("done", [](PetTask& t) { t.resultTitle = "Spaced out the cards"; });
    add("queued", [](PetTask& t) { t.sourceKind = "pushToTalk"; });
    add("pending");
    add("interrupted");
    add("failed");
    add("verifying");
    QWidget column;
    // Nine wide rows at 56 and two compact ones at 62, which is 54 plus the spacing of 8: 628
    // points in all.
    column.resize(560, int(rows.size()) * 56 + 2 * 62);
    auto layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    std::vector<TaskRow*> made;
    for (const Row& r : rows) {
        // The column is the parent and deletes the rows; `made` only points at them.
        auto row = new TaskRow(r.task, r.title, false, [] {}, &column);
        layout->addWidget(row);
        made.push_back(row);
    }
    // The first editing row and the done row with a result title are drawn again in the compact
    // layout, at 320 by 54.
    for (const Row& r : {rows[0], rows[3]}) {
        auto row = new TaskRow(r.task, std::nullopt, true, [] {}, &column);
        row->setFixedSize(320, 54);
        layout->addWidget(row);
    }
    QPalette pal = column.palette();
    pal.setColor(QPalette::Window, Palette::background());
    column.setPalette(pal);
    column.setAutoFillBackground(true);
    const QImage image = render(column, "edit-rows");
    EXPECT_TRUE(hasInk(image));
    // The failed row's mark is drawn in the error red.
    TaskRow* failed = made[7];
    // The mark's centre is 23 points from the row's left edge, at half its height. Any of the 13
    // points across it may be the red one, so the mark's exact shape does not matter.
    const QPoint mark = failed->geometry().topLeft() + QPoint(14 + 9, failed->height() / 2);
    bool red = false;
    for (int dx = -6; dx <= 6 && !red; ++dx)
        red = near(pixel(image, mark.x() + dx, mark.y()), Palette::error(), 40);
    EXPECT_TRUE(red);
}

TEST(Renders, DetailsSheet)
{
    ViewRig rig(true);
    QWidget window;
    window.resize(940, 710);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Palette::background());
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    // Gives latency times to the task whose details are shown. A task with the id "demo3" must
    // already be in the rig's state, or the loop changes nothing.
    rig.state([](PetState& s) {
        for (PetTask& t : s.tasks)
            if (t.id == "demo3")
                t.latency = std::map<std::string, double>{{"inputEndedAt", 1000}, {"requestReadyAt", 1640.5},
                                                          {"turnRequestedAt", 2000}, {"turnEndedAt", 6430}};
    });
    EditDetails details;
    details.id = "demo3";
    details.prompt = "Change the headline to Build something good.\n\nThe person pointed at the hero headline.";
    details.attachments = {EditAttachment{0, "Start", std::nullopt, "screenshot", std::nullopt},
                           EditAttachment{1, std::nullopt, std::nullopt, "mark", 1}};
    details.images = std::vector<PromptImage>{
        PromptImage{"Screenshot (reference 1).", std::nullopt, "Screenshots", "start"},
        PromptImage{"Close-up", std::nullopt, "Mark 1 · loop · Build something people love.…", "closeUp"}};
    // Carries the same id as the sheet and is set before the sheet is built, so the first drawing
    // already has the prompt and pictures.
    rig.model->setEditDetails(details);
    // Declared after its parent window and so destroyed before it. The other way round, the window
    // would try to delete an object that lives on the stack.
    TaskDetail sheet(*rig.model, "demo3", [] {}, true, true, &window);
    window.show();
    sheet.relayout();
    const QImage image = render(window, "edit-details");
    EXPECT_TRUE(hasInk(image));
    EXPECT_EQ(sheet.cardRect().width(), 530);
    EXPECT_GT(sheet.cardRect().height(), 200);
    // Backdrop: the light theme's 0.3 black over the window background.
    const QColor bg = Palette::background();
    // Black at 0.3 leaves 0.7 of each channel: 200 becomes 140. The point checked, near the
    // window's corner, lies outside the card.
    const QColor dimmed(int(bg.red() * 0.7), int(bg.green() * 0.7), int(bg.blue() * 0.7));
    EXPECT_TRUE(near(pixel(image, 5, 5), dimmed, 6));
}

TEST(Renders, PermissionScreen)
{
    ViewRig rig(true);
    // The gate goes from not asked, to asked but still closed, to open. The view is not told of
    // any change here; it has to follow the model by itself.
    rig.model->showDemoPermissions(PermissionGate{false, false}, true);
    PermissionsView view(*rig.model);
    view.resize(940, 710);
    QImage image = render(view, "permissions-ask");
    EXPECT_TRUE(hasInk(image));
    EXPECT_EQ(view.actionButton()->text(), "Allow");
    EXPECT_FALSE(view.reopenButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.usageSwitch()->isVisibleTo(&view));
    rig.model->showDemoPermissions(PermissionGate{false, true}, false);
    image = render(view, "permissions-asked");
    EXPECT_EQ(view.actionButton()->text(), "Open System Settings");
    EXPECT_TRUE(view.reopenButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.usageSwitch()->isVisibleTo(&view));
    rig.model->showDemoPermissions(PermissionGate{true, true}, false);
    image = render(view, "permissions-allowed");
    EXPECT_FALSE(view.actionButton()->isVisibleTo(&view));
}

// "Allow" marks the model's gate asked, requests the permission and checks again; under Wayland there is
// nothing to allow, and the screen says how to get an X11 session instead.
TEST(Renders, PermissionScreenAsksAndExplainsWayland)
{
    ViewRig rig;
    rig.permissions->granted = false;
    // The model keeps its own gate, so a changed permission shows only after it checks again.
    rig.model->refreshPermissions();
    PermissionsView view(*rig.model);
    view.resize(940, 710);
    ASSERT_EQ(view.actionButton()->text(), "Allow");
    EXPECT_FALSE(view.sessionHelp()->isVisibleTo(&view));
    view.actionButton()->click();
    // The request is counted but not granted, so the gate is now asked and still closed, which is
    // when the reopen button appears.
    EXPECT_EQ(rig.permissions->requests, 1);
    EXPECT_TRUE(rig.model->gate().asked);
    EXPECT_FALSE(rig.model->gate().isOpen);
    EXPECT_TRUE(view.reopenButton()->isVisibleTo(&view));

    rig.permissions->wayland = true;
    // The session type is changed behind the model's back, so the view has to be refreshed by
    // hand.
    view.refresh();
    render(view, "permissions-wayland");
    EXPECT_FALSE(view.actionButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.reopenButton()->isVisibleTo(&view));
    ASSERT_TRUE(view.sessionHelp()->isVisibleTo(&view));
    EXPECT_TRUE(view.sessionHelp()->text().contains("X11 session"));
    EXPECT_TRUE(view.sessionHelp()->text().contains("login screen"));
}

TEST(Renders, DarkThemeCardsAndRows)
{
    ViewRig rig;
    // Every widget reads its colours from this one store, so the theme is set before the card is
    // built and put back at the end.
    Palette::store().setTheme(Theme::of(Moppetry::BotAvatarType::circle));
    PetTask t = reviewTask(rig.now + 3000, 1);
    PendingCard::frozenNow = rig.now + 1200;
    PendingCard card(*rig.model, t, true);
    card.resize(320, 150);
    const QImage image = render(card, "review-card-dark");
    EXPECT_TRUE(near(pixel(image, 160, 75), Palette::surface(), 10));
    // The border is the text colour at 0.13 over the surface.
    const QColor s = Palette::surface(), tx = Palette::text();
    // Each channel moves 0.13 of the way from surface to text: from 40 towards 240 it would be 40
    // + 26 = 66.
    const QColor edge(int(s.red() + (tx.red() - s.red()) * 0.13), int(s.green() + (tx.green() - s.green()) * 0.13),
                      int(s.blue() + (tx.blue() - s.blue()) * 0.13));
    EXPECT_TRUE(near(pixel(image, 160, 0.5), edge, 10)) << pixel(image, 160, 0.5).name().toStdString() << " " << edge.name().toStdString();
    PetTask row = task("d", "failed");
    TaskRow failed(row, std::nullopt, true, [] {});
    failed.resize(320, 54);
    render(failed, "edit-row-dark-failed");
    // The checks above are EXPECTs, which do not leave the test, so both resets are reached even
    // after a failed one.
    PendingCard::frozenNow.reset();
    Palette::store().setTheme(Theme::clover());
}
