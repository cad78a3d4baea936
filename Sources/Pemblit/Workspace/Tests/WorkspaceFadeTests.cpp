// The status line's and the undo strip's fades, read on the rig's fake clock.
#include "AppSupport/OnlyProject.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/CanceledToast.h"
#include "Pemblit/Workspace/Fade.h"
#include "Pemblit/Workspace/TalkCard.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include "WorkspaceRig.h"

#include <gtest/gtest.h>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

namespace {

void oneProject(WorkspaceRig& rig)
{
    rig.state([](PetState& s) {
        testsupport::onlyProject(s, Project{"p1", "/home/a/shop", "shop", std::nullopt});
        s.connected = true;
    });
}

} // namespace

TEST(Fade, curvesAndRetargeting)
{
    // Points of the two curves, checked against cubic-bezier(0,0,.58,1) and (.42,0,.58,1).
    struct Case {
        EaseCurve curve;
        double x, y;
    } cases[] = {
        {EaseCurve::easeOut(), 0, 0},          {EaseCurve::easeOut(), 1, 1},
        {EaseCurve::easeOut(), 0.5, 0.6846},   {EaseCurve::easeOut(), 0.25, 0.3781},
        {EaseCurve::easeInOut(), 0.5, 0.5},    {EaseCurve::easeInOut(), 0.25, 0.1291},
        {EaseCurve::easeOut(), -1, 0},         {EaseCurve::easeOut(), 2, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve.at(c.x), c.y, 0.002) << c.x;

    Fade fade(0.2, EaseCurve::easeOut(), 0);
    fade.to(1, 1000);
    EXPECT_TRUE(fade.running(1100));
    EXPECT_NEAR(fade.value(1100), 0.6846, 0.002);
    EXPECT_EQ(fade.value(1200), 1);
    EXPECT_FALSE(fade.running(1200));
    // Turned back half-way, it leaves from where it was, not from the end.
    fade.set(0);
    fade.to(1, 0);
    const double halfway = fade.value(100);
    fade.to(0, 100);
    EXPECT_NEAR(fade.value(100), halfway, 1e-9);
    EXPECT_LT(fade.value(150), halfway);
    EXPECT_EQ(fade.value(300), 0);
    // The same target again does not restart the easing.
    fade.to(1, 1000);
    fade.to(1, 1100);
    EXPECT_EQ(fade.value(1200), 1);
    // A clock set back counts as the start.
    fade.to(0, 5000);
    EXPECT_EQ(fade.value(4000), 1);
}

TEST(TalkCardFade, statusEasesOutOverListeningChanges)
{
    WorkspaceRig rig;
    oneProject(rig);
    TalkCard card(*rig.model);
    showAt(card, QSize(640, 140));
    ASSERT_EQ(card.statusLayers().size(), 1u);
    EXPECT_EQ(card.statusOpacity(), 1);

    // Off to connecting: "Ready when you are" fades out while "Listening to you" fades in to 0.45.
    const double start = rig.now;
    rig.model->setConnectingVoice(true);
    std::vector<TalkCard::StatusLayer> layers = card.statusLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].text, "Ready when you are");
    EXPECT_EQ(layers[0].opacity, 1);
    EXPECT_EQ(layers[1].text, "Listening to you");
    EXPECT_EQ(layers[1].opacity, 0);
    rig.now = start + 90;
    layers = card.statusLayers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_NEAR(layers[1].opacity, 0.45 * 0.6846, 0.005) << "ease-out: past half-way at half the time";
    EXPECT_NEAR(layers[0].opacity, 1 - 0.6846, 0.005);
    render(card, "talk-card-fading-in");
    rig.now = start + 180;
    ASSERT_EQ(card.statusLayers().size(), 1u);
    EXPECT_EQ(card.statusOpacity(), 0.45);

    // Connecting to live keeps the words: one text whose opacity moves from 0.45 to 1.
    rig.now += 1000;
    const double live = rig.now;
    // The model ends connecting before it starts listening: for a moment it is off.
    rig.model->setConnectingVoice(false);
    rig.model->setListening(true);
    layers = card.statusLayers();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].opacity, 0.45) << "the passing off state between the two steps is not shown";
    rig.now = live + 90;
    EXPECT_NEAR(card.statusOpacity(), 0.45 + 0.55 * 0.6846, 0.005);
    rig.now = live + 180;
    EXPECT_EQ(card.statusOpacity(), 1);
    EXPECT_EQ(card.statusLayers()[0].color, Palette::text());

    // Back to off: the secondary "Ready when you are" ends fully opaque.
    rig.model->setListening(false);
    rig.now += 180;
    layers = card.statusLayers();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].text, "Ready when you are");
    EXPECT_EQ(layers[0].color, Palette::secondary());
    EXPECT_EQ(layers[0].opacity, 1);
}

TEST(TalkCardFade, aCardNotYetShownTakesTheStateAtOnce)
{
    WorkspaceRig rig;
    TalkCard card(*rig.model);
    rig.model->setConnectingVoice(true);
    ASSERT_EQ(card.statusLayers().size(), 1u);
    EXPECT_EQ(card.statusOpacity(), 0.45);
}

TEST(WorkspaceFade, undoStripFadesInAndOutThenLeaves)
{
    WorkspaceRig rig;
    oneProject(rig);
    WorkspaceView view(*rig.model);
    showAt(view, QSize(940, 710));
    EXPECT_FALSE(view.canceledToast()->isVisible());

    const double start = rig.now;
    rig.state([](PetState& s) { s.canceled = CanceledEdit{"t1", 0}; });
    EXPECT_TRUE(view.canceledToast()->isVisible());
    EXPECT_EQ(view.toastOpacity(), 0);
    rig.now = start + 100;
    view.stepFades();
    EXPECT_NEAR(view.toastOpacity(), 0.6846, 0.005);
    render(view, "workspace-undo-fading-in");
    rig.now = start + 200;
    EXPECT_FALSE(view.stepFades()) << "the fade is over";
    EXPECT_EQ(view.toastOpacity(), 1);

    // Leaving: still shown while it fades, hidden once it has.
    rig.now += 1000;
    const double leave = rig.now;
    rig.state([](PetState& s) { s.canceled.reset(); });
    EXPECT_TRUE(view.canceledToast()->isVisible());
    rig.now = leave + 100;
    EXPECT_TRUE(view.stepFades());
    EXPECT_NEAR(view.toastOpacity(), 1 - 0.6846, 0.005);
    EXPECT_TRUE(view.canceledToast()->isVisible());
    rig.now = leave + 200;
    view.stepFades();
    EXPECT_FALSE(view.canceledToast()->isVisible());
    EXPECT_EQ(view.toastOpacity(), 0);

    // Canceled again half-way out: it turns round from where it was.
    rig.state([](PetState& s) { s.canceled = CanceledEdit{"t2", 0}; });
    rig.now += 200;
    view.stepFades();
    rig.state([](PetState& s) { s.canceled.reset(); });
    rig.now += 50;
    const double part = view.toastOpacity();
    rig.state([](PetState& s) { s.canceled = CanceledEdit{"t3", 0}; });
    EXPECT_NEAR(view.toastOpacity(), part, 1e-9);
    EXPECT_GT(part, 0);
    EXPECT_TRUE(view.canceledToast()->isVisible());
}
