// Offscreen renders at 2x of the workspace's states, written as PNGs for a person to look at.
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PrimaryButtonStyle.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Workspace/AddProjectMenu.h"
#include "Pemblit/Workspace/EditsList.h"
#include "Pemblit/Workspace/ErrorBanner.h"
#include "Pemblit/Workspace/LimitedText.h"
#include "Pemblit/Workspace/PaintedButton.h"
#include "Pemblit/Workspace/TalkCard.h"
#include "Pemblit/Workspace/ModelPicker.h"
#include "Pemblit/Workspace/PetIcon.h"
#include "Pemblit/Workspace/PetPicker.h"
#include "Pemblit/Workspace/Popover.h"
#include "Pemblit/Workspace/ProjectRow.h"
#include "Pemblit/Workspace/SettingsView.h"
#include "Pemblit/Workspace/SetupCard.h"
#include "Pemblit/Workspace/WorkspaceSidebar.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include "WorkspaceRig.h"

#include "AppSupport/WidgetRender.h"
#include "Cirvane/VoiceRing.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLineEdit>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

namespace {

// Logical size; at 2x the image is 1880 by 1420 pixels. The probe points in renderWindow, such as
// (900, 700), lie inside it, so a smaller window means moving them too.
const QSize window(940, 710);

// Compares red, green and blue one by one and leaves alpha out, so a caller that cares about
// transparency has to check it separately. With the default tolerance, 240 against 250 passes and
// 240 against 251 fails.
bool near(const QColor& a, const QColor& b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Renders the whole window at 2x and checks the parts every state shares.
QImage renderWindow(WorkspaceView& view, const QString& name)
{
    // Showing comes before drawing: it gives the view its size and runs the pending layout. The
    // callers' isVisible() checks depend on it as well, since a widget that was never shown
    // reports false.
    showAt(view, window);
    const QImage image = render(view, name);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns an image. The name in each message tells which state failed.
    EXPECT_EQ(image.size(), window * 2) << name.toStdString();
    // The sidebar is on the surface colour, the main column on the background.
    EXPECT_TRUE(near(pixel(image, 5, 690), Palette::surface())) << name.toStdString();
    EXPECT_TRUE(near(pixel(image, 900, 700), Palette::background())) << name.toStdString();
    return image;
}

} // namespace

TEST(WorkspaceRenders, demoProjectsWithEditsAndLiveTranscript)
{
    WorkspaceRig rig(true);
    WorkspaceView view(*rig.model);
    renderWindow(view, "workspace-demo");
    EXPECT_EQ(view.headerText(), "your-webapp");
    ASSERT_NE(view.talkCard(), nullptr);
    EXPECT_TRUE(view.talkCard()->isVisible());
    EXPECT_EQ(view.setupCard(), nullptr);
    ASSERT_NE(view.edits()->entry("demo3"), nullptr);
    EXPECT_EQ(view.edits()->entry("demo4"), nullptr) << "an edit of another project";

    // A dark pet repaints the same window in its theme.
    rig.model->setPet(Moppetry::BotAvatarType::square);
    // setPet changes the theme in the shared store, which the colour probes read. Stopping here
    // keeps a light window from being drawn and saved under the dark name.
    ASSERT_TRUE(Palette::store().theme().dark);
    renderWindow(view, "workspace-demo-dark");
}

TEST(WorkspaceRenders, noProjectShowsTaglineAndTheAddList)
{
    WorkspaceRig rig(true);
    rig.model->clearDemo();
    // With the project list emptied, the active id has to go too, or it would name a project that
    // is no longer in the state.
    rig.state([](PetState& s) {
        s.projects.clear();
        s.activeProjectId.reset();
    });
    rig.model->setListening(false);
    WorkspaceView view(*rig.model);
    renderWindow(view, "workspace-no-project");
    EXPECT_EQ(view.headerText(), WorkspaceView::tagline);
    EXPECT_EQ(view.modelButton(), nullptr);
    EXPECT_EQ(view.edits()->emptyState(), "noProject");
    // showsReconnect needs at least one project, so the link stays hidden here whether or not the
    // state says connected.
    EXPECT_FALSE(view.sidebar()->reconnectButton()->isVisible());
}

TEST(WorkspaceRenders, suggestionsInTheEmptyStateAndThePopover)
{
    WorkspaceRig rig(true);
    rig.state([](PetState& s) {
        s.projects.clear();
        s.activeProjectId.reset();
    });
    // One short path and one far too long for the menu, so that the picture shows both a whole and
    // a shortened row.
    rig.model->setSuggestions({"/home/someone/code/shop-frontend", "/srv/a-very-long-folder-name-that-needs-cutting/in-the-middle/app"});
    WorkspaceView view(*rig.model);
    renderWindow(view, "workspace-suggestions");
    QWidget anchor;
    showAt(anchor, QSize(20, 20));
    Popover popover(new AddProjectMenu(*rig.model, [] {}), &anchor);
    // The popover lives on the stack. If closing it also deleted it, the destructor at the end of
    // the scope would run on an object already destroyed.
    popover.setAttribute(Qt::WA_DeleteOnClose, false);
    popover.setAttribute(Qt::WA_DontShowOnScreen);
    popover.open();
    const QImage image = render(popover, "add-project-menu");
    // The body is 300 points wide with the shadow margin on either side, and the whole is doubled
    // because the image has two pixels to a point.
    EXPECT_EQ(image.width(), (300 + 2 * Popover::shadowMargin) * 2);
}

TEST(WorkspaceRenders, popoverArrowPointsAtTheMiddleOfTheAnchorsBottomEdge)
{
    WorkspaceRig rig(true);
    rig.model->setSuggestions({"/home/someone/code/shop"});
    QWidget window;
    showAt(window, QSize(700, 300));
    // One anchor near the screen's left edge (the body is held on screen, the arrow still
    // points at the anchor) and one with room on both sides.
    for (const int x : {40, 330}) {
        // The window owns both anchors, and the popover declared below is destroyed at the end of
        // each pass, before the anchor it points at.
        auto* anchor = new QWidget(&window);
        anchor->setGeometry(x, 30, 20, 20);
        anchor->show();
        Popover popover(new AddProjectMenu(*rig.model, [] {}), anchor);
        popover.setAttribute(Qt::WA_DeleteOnClose, false);
        popover.setAttribute(Qt::WA_DontShowOnScreen);
        popover.open();
        const QString name = QStringLiteral("popover-arrow-%1").arg(x);
        const QImage image = render(popover, name);

        const QPointF tip = popover.arrowTip();
        // The anchor is 20 by 20, so (10, 20) is the middle of its bottom edge. Anchor and tip are
        // in different widgets' coordinates and can only be compared after both are mapped to
        // global ones.
        const QPoint anchorBottom = anchor->mapToGlobal(QPoint(10, 20));
        EXPECT_NEAR(popover.mapToGlobal(tip).x(), anchorBottom.x(), 1) << x;
        EXPECT_NEAR(popover.mapToGlobal(tip).y(), anchorBottom.y(), 1) << x;
        const QRectF body = popover.body();
        EXPECT_DOUBLE_EQ(body.top() - tip.y(), Popover::arrowHeight);
        // Half the arrow's width lies to the left of its tip. The tip therefore needs that much
        // plus the corner radius, or the arrow's base would run into the rounded corner.
        EXPECT_GE(tip.x() - body.left(), Popover::cornerRadius + Popover::arrowWidth / 2) << "clear of the corner";
        // Only this anchor leaves room to centre the 300 point body: its middle is at 340, giving
        // 190 to 490 in the window. For the anchor at 40 the middle is 50, and a centred body
        // would start at -100.
        if (x == 330) {
            EXPECT_NEAR(tip.x(), body.center().x(), 1);
        }

        // The arrow is filled with the surface just below its tip and tapers: beside it, at the same
        // height, only shadow.
        const QColor inArrow = pixel(image, tip.x(), tip.y() + 4);
        // Alpha is tested as well, since near() would accept a see-through pixel of the right
        // colour.
        EXPECT_TRUE(near(inArrow, Palette::surface(), 14) && inArrow.alpha() > 240) << x;
        // A full arrow width from the tip is twice the distance to the end of the arrow's base, so
        // this point is outside the arrow at any height.
        const QColor beside = pixel(image, tip.x() + Popover::arrowWidth, tip.y() + 4);
        EXPECT_LT(beside.alpha(), 60) << x;
        // The body is the surface; below it lies a soft shadow, never an opaque edge.
        EXPECT_TRUE(near(pixel(image, body.center().x(), body.center().y()), Palette::surface(), 14));
        const QColor shadow = pixel(image, body.center().x(), body.bottom() + 4);
        EXPECT_GT(shadow.alpha(), 5) << x;
        EXPECT_LT(shadow.alpha(), 120) << x;
        EXPECT_EQ(pixel(image, 1, 1).alpha(), 0) << "clear outside the shadow";
    }
}

TEST(WorkspaceRenders, setupCardForEachReadiness)
{
    struct Case {
        const char* name;
        std::string status;
        std::optional<std::string> code;
        bool codexReady;
    };
    // The signed-out case is the one with a second agent ready, and the card is expected there
    // just the same.
    const std::vector<Case> cases = {
        {"setup-not-found", "not_found", std::nullopt, false},
        {"setup-signed-out", "signed_out", std::nullopt, true},
        {"setup-error", "error", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so no readiness set for one case is left over in the next.
        WorkspaceRig rig(true);
        rig.model->clearDemo();
        std::map<std::string, AgentReadiness> agents{{"claude", AgentReadiness{c.status, c.code}}};
        if (c.codexReady)
            agents["codex"] = AgentReadiness{"ready", std::nullopt};
        rig.model->setAgents(agents);
        WorkspaceView view(*rig.model);
        renderWindow(view, c.name);
        ASSERT_NE(view.setupCard(), nullptr) << c.name;
        // "Open Terminal" leads with its symbol: it draws other than the bare label.
        StyledButton* terminal = view.setupCard()->terminalButton();
        StyledButton bare(terminal->text(), [](bool p, bool e) { return PrimaryButtonStyle{}.look(p, e); });
        // Without equal sizes the two images would differ for that reason alone, and the
        // comparison below would pass even with the symbol gone.
        bare.resize(terminal->size());
        EXPECT_NE(render(*terminal, QStringLiteral("%1-terminal").arg(c.name)), render(bare, "terminal-bare")) << c.name;
        EXPECT_FALSE(view.talkCard()->isVisible()) << c.name;
        EXPECT_FALSE(view.sidebar()->reconnectButton()->isVisible()) << c.name;
    }
}

TEST(WorkspaceRenders, errorBannerAndOfflineLink)
{
    WorkspaceRig rig(true);
    rig.model->clearDemo();
    // Together with the demo's projects, which stay in the state, connected = false is what makes
    // showsReconnect true. The edits list then reports "noEdits" and not "noProject".
    rig.state([](PetState& s) {
        s.connected = false;
        s.error = "Codex disconnected.";
    });
    rig.model->setListening(false);
    rig.model->setLocalError("Couldn't open Terminal. Copy the command and run it there.");
    WorkspaceView view(*rig.model);
    renderWindow(view, "workspace-error");
    EXPECT_TRUE(view.banner()->isVisible());
    EXPECT_TRUE(view.sidebar()->reconnectButton()->isVisible());
    EXPECT_EQ(view.edits()->emptyState(), "noEdits");
}

TEST(WorkspaceRenders, settingsSheetInLightAndDarkThemes)
{
    for (const auto& [pet, name] : {std::pair{Moppetry::BotAvatarType::clover, "settings-light"},
                                    std::pair{Moppetry::BotAvatarType::circle, "settings-dark"}}) {
        // The rig's constructor puts the store back on clover, so the pet has to be set after it.
        WorkspaceRig rig(true);
        rig.model->setPet(pet);
        rig.model->setSettingsOpen(true);
        WorkspaceView view(*rig.model);
        // Shows and draws directly rather than through renderWindow, so that function's two colour
        // probes don't run with the sheet open.
        showAt(view, window);
        const QImage image = render(view, name);
        EXPECT_EQ(image.size(), window * 2);
        // The cast also gives null when no modal is open, so this one check covers a missing sheet
        // and a wrong one.
        ASSERT_NE(dynamic_cast<SettingsView*>(view.modal()), nullptr) << name;
        EXPECT_FALSE(view.workspace()->isEnabled());
    }
}

TEST(WorkspaceRenders, modelPickerWithAndWithoutSearch)
{
    WorkspaceRig rig(true);
    // Taken as a copy, so it doesn't depend on the state it came from. The demo has an active
    // project; without one there would be nothing to dereference.
    const Project project = *rig.model->state().activeProject();
    // Drawn in its popover, which gives it the surface behind.
    QWidget anchor;
    showAt(anchor, QSize(100, 20));
    auto* picker = new ModelPicker(*rig.model, project);
    Popover popover(picker, &anchor);
    popover.setAttribute(Qt::WA_DeleteOnClose, false);
    popover.setAttribute(Qt::WA_DontShowOnScreen);
    popover.open();
    QImage image = render(popover, "model-picker");
    EXPECT_EQ(image.width(), (ModelPicker::pickerWidth + 2 * Popover::shadowMargin) * 2);
    EXPECT_TRUE(near(pixel(image, 200, 100), Palette::surface()));
    EXPECT_EQ(picker->modelRows().size(), 4u);
    EXPECT_FALSE(picker->pills().empty()) << "the chosen model's effort row";

    // Typed in capitals while the id is lower case: the one row left, "gpt-6-luna", shows that the
    // search ignores case.
    picker->searchField()->setText("LUNA");
    // Four rows have become one, so the popover is fitted to its content again before it is drawn.
    popover.adjustSize();
    render(popover, "model-picker-search");
    ASSERT_EQ(picker->modelRows().size(), 1u);
    EXPECT_EQ(picker->modelRows()[0]->objectName(), "gpt-6-luna");
    // Claude is ready in the demo: its group shows no sign-in text even though the search hides its models.
    EXPECT_FALSE(picker->shownTexts().contains("Connect Codex to see its models."));
}

TEST(WorkspaceRenders, petPickerAndAppIcons)
{
    WorkspaceRig rig(true);
    PetPicker picker(*rig.model, 32);
    showAt(picker, QSize(454, 48));
    render(picker, "pet-picker");
    ASSERT_EQ(picker.tiles().size(), 8u);
    for (PetTile* tile : picker.tiles())
        EXPECT_EQ(tile->height(), 48);
    // These themes are made directly from the pets and handed to the icon, so the store's current
    // theme is not touched.
    for (const Theme& theme : {Theme::of(Moppetry::BotAvatarType::flower), Theme::of(Moppetry::BotAvatarType::ghost)}) {
        const std::optional<QImage> icon = PetIcon::image(theme);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->size(), QSize(512, 512));
        // QImage::save creates no missing folder. The picker's render above writes to the same
        // folder and so has to come first.
        icon->save(QStringLiteral(PEMBLIT_BINARY_DIR "/workspace-renders/app-icon-") +
                   QString::fromUtf8(Moppetry::rawValue(theme.pet).data()) + ".png");
        // The tile's centre is opaque, the corner outside the tile clear.
        EXPECT_EQ(icon->pixelColor(256, 120).alpha(), 255);
        EXPECT_EQ(icon->pixelColor(4, 4).alpha(), 0);
    }
}

// A long live transcript: three whole lines 2 points apart, the third cut with "…", and no
// sliver of a fourth line below them; a short one takes the lines it needs.
TEST(WorkspaceRenders, theTranscriptShowsThreeWholeLinesAndAnEllipsis)
{
    WorkspaceRig rig(true);
    WorkspaceView view(*rig.model);
    QString said;
    // Thirty pieces of 34 or 35 characters make 1040 in all, far more than three lines of the card
    // hold.
    for (int i = 0; i < 30; ++i)
        said += QStringLiteral("and the button %1 a little greener ").arg(i);
    // Changed after the view was built, so the text has to reach the transcript line through the
    // model's change notice.
    rig.state([&](PetState& s) { s.partial = said.toStdString(); });
    showAt(view, window);
    LimitedText* line = view.talkCard()->transcriptLine();
    const QStringList lines = line->shownLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("…"))) << lines[2].toStdString();
    // The kept text begins where the speech begins: the cut is made at the end and not at the
    // start.
    EXPECT_TRUE(said.startsWith(lines[0]));
    // Three line spacings and the two gaps between them, rounded up to a whole point. A spacing of
    // 15.5 gives 46.5 + 4 = 50.5, so 51.
    EXPECT_EQ(line->height(), int(std::ceil(3 * QFontMetricsF(line->textFont()).lineSpacing() + 2 * 2)));

    const QImage image = render(*view.talkCard(), "talk-card-long-transcript");
    // Below the third line down to the card's padding nothing is drawn but the card.
    const QRect shown(line->mapTo(view.talkCard(), QPoint(0, 0)), line->size());
    const QColor card = pixel(image, shown.left() + 2, shown.bottom() + 6);
    // Half a point is one pixel row at 2x, so no row is skipped. QRect::bottom() is the last row
    // inside the line, which is why the scan starts 2 below it; it ends 4 points short of the
    // card's edge.
    for (double y = shown.bottom() + 2; y < view.talkCard()->height() - 4; y += 0.5)
        for (double x = shown.left(); x < shown.right(); x += 1)
            ASSERT_TRUE(near(pixel(image, x, y), card, 6)) << "ink at " << x << "," << y;

    // No second showAt here: the line that is already on show has to pick up the new text by
    // itself.
    rig.state([](PetState& s) { s.partial = "make it"; });
    EXPECT_EQ(line->shownLines(), QStringList{"make it"});
}

TEST(WorkspaceRenders, theWorkingMarkOfAnEditingProjectOverflowsItsButtonUncut)
{
    WorkspaceRig rig(true);
    const Project project = rig.model->state().projects[0];
    // Makes sure the demo's first project is being edited, as the ring looked for below belongs to
    // that state.
    ASSERT_TRUE(ProjectRow::work(rig.model->state(), project).editing);
    for (const auto pet : {Moppetry::BotAvatarType::clover, Moppetry::BotAvatarType::square}) {
        rig.model->setPet(pet);
        const std::string name = Palette::store().theme().dark ? "dark" : "light";
        // The sidebar's surface under the row, as in the window.
        QWidget sidebar;
        sidebar.setAutoFillBackground(true);
        QPalette surface = sidebar.palette();
        surface.setColor(QPalette::Window, Palette::surface());
        sidebar.setPalette(surface);
        // The row sits at the sidebar's origin, so positions in the row, doubled, are also pixel
        // positions in the sidebar's image.
        auto* row = new ProjectRow(*rig.model, project, &sidebar);
        row->resize(194, 28);
        showAt(sidebar, QSize(194, 28));
        const QImage image = render(sidebar, QString::fromStdString("project-row-editing-" + name));
        const auto* ring = row->findChild<Cirvane::VoiceRing*>();
        ASSERT_NE(ring, nullptr) << name;
        // The ring's glow reaches past the select button above, below and to the right of the
        // mark's square: across each of those edges it goes on fading as it did just before.
        const QPoint centre = ring->mapTo(row, ring->rect().center()) * 2;
        // In device pixels, and QRect's right() and bottom() are the last ones inside. A button at
        // y 4 and 20 high covers rows 8 to 47, so 47 is inside and 48 outside.
        const QRect button(row->selectButton()->pos() * 2, row->selectButton()->size() * 2);
        const std::pair<QPoint, QPoint> seams[] = {
            {{centre.x(), button.top()}, {centre.x(), button.top() - 1}},
            {{centre.x(), button.bottom()}, {centre.x(), button.bottom() + 1}},
            {{button.right(), centre.y() - 12}, {button.right() + 1, centre.y() - 12}},
            {{button.right(), centre.y() + 12}, {button.right() + 1, centre.y() + 12}}};
        for (const auto& [inside, outside] : seams) {
            const int across = testsupport::channelStep(image, inside, outside);
            // Reflects the outer pixel about the inner one to get the pixel one further in. At the
            // top edge, with outside at y 7 and inside at 8, that is y 9.
            const int before = testsupport::channelStep(image, inside + (inside - outside), inside);
            // A glow cut off at the edge would drop to the surface in one jump. The step across
            // may be twice the step before it plus 2, so 3 before allows 8 across, and a flat
            // stretch still allows 2.
            EXPECT_LE(across, 2 * before + 2) << name << " at " << inside.x() << "," << inside.y();
        }
    }
    // The store outlives the rig, and the last pet of the loop has left it on the dark theme.
    Palette::store().setTheme(Theme::clover());
}
