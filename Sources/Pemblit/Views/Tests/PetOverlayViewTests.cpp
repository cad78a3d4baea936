#include "ViewsTestSupport.h"

#include "AppSupport/OnlyProject.h"
#include "Pemblit/Views/CircleButton.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/PenButton.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/PetPill.h"
#include "Pemblit/Views/TaskRow.h"
#include "Pemblit/Presence/Presence.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>

using namespace Pemblit;
using namespace Pemblit::viewtests;

namespace {

void finished(ViewRig& rig, int count)
{
    rig.state([&](PetState& s) {
        for (int i = 0; i < count; ++i)
            s.tasks.push_back(task("t" + std::to_string(i), "queued", i));
    });
}

// The panel over `count` finished edits, shown at its content size.
std::unique_ptr<PetOverlay> shownPanel(ViewRig& rig, int count)
{
    finished(rig, count);
    auto panel = std::make_unique<PetOverlay>(*rig.model, false);
    panel->resize(panel->contentSize());
    panel->show();
    return panel;
}

} // namespace

TEST(PetPanelView, FiveFinishedEditsScrollToTheFifth)
{
    for (int count : {4, 5}) {
        ViewRig rig;
        rig.model->setReviewEdits(false);
        const auto panel = shownPanel(rig, count);
        QScrollArea* list = panel->cardList();
        EXPECT_EQ(list->height(), 4 * 54 + 3 * 7) << count;
        EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, count == 5) << count;
    }
}

TEST(PetPanelView, FadingCardsAreInvisibleUnlessFrozen)
{
    ViewRig rig;
    rig.state([](PetState& s) { s.tasks = {task("a", "editing", 1)}; });
    rig.state([](PetState& s) {
        s.tasks[0].status = "done";
        s.tasks[0].finishedAt = 5;
    });
    PetOverlay panel(*rig.model, false);
    // The model moves a finished card on through its exit phases.
    auto phase = [&] {
        auto found = rig.model->leavingEdits().find("a");
        return found == rig.model->leavingEdits().end() ? std::optional<CardExit::Phase>() : found->second;
    };
    ASSERT_EQ(phase(), CardExit::Phase::holding);
    auto row = [&] { return panel.cardList()->widget()->findChild<TaskRow*>(); };
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(row()->graphicsEffect(), nullptr);
    for (int i = 0; i < 200 && phase() == CardExit::Phase::holding; ++i)
        rig.advance(0.05);
    ASSERT_EQ(phase(), CardExit::Phase::fading);
    auto effect = qobject_cast<QGraphicsOpacityEffect*>(row()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0);

    PetOverlay::frozenFade = 0.5;
    panel.refresh();
    effect = qobject_cast<QGraphicsOpacityEffect*>(row()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0.5);
    PetOverlay::frozenFade.reset();
}

TEST(PetPanelView, StatusRowButtonsAndLabelWidth)
{
    ViewRig rig;
    rig.state([](PetState& s) {
        testsupport::onlyProject(s, Project{"p1", "/w", "w", std::nullopt});
        s.hasKey = true;
    });
    PetOverlay panel(*rig.model, false);
    PetPill* pill = panel.pill();
    // Hands-free listening: pen and stop buttons, the narrow label.
    rig.model->startListening(false);
    rig.model->setListening(true);
    EXPECT_TRUE(pill->penButton()->isVisibleTo(pill));
    EXPECT_TRUE(pill->talkButton()->isVisibleTo(pill));
    EXPECT_EQ(pill->talkButton()->symbol(), "stop.fill");
    EXPECT_EQ(pill->talkButton()->toolTip(), "Stop listening");
    EXPECT_EQ(pill->statusWidth(), 62);
    EXPECT_FALSE(pill->glowActive()); // the preview's panel never glows
    PetOverlay live(*rig.model, true);
    EXPECT_TRUE(live.pill()->glowActive());

    // Push-to-talk with the pet only during talk, all ready: no buttons, the wide label.
    ViewRig quiet;
    quiet.model->setPetOnlyDuringTalk(true);
    quiet.state([](PetState& s) { s.hasKey = true; });
    PetOverlay calm(*quiet.model, false);
    EXPECT_FALSE(calm.pill()->penButton()->isVisibleTo(calm.pill()));
    EXPECT_FALSE(calm.pill()->talkButton()->isVisibleTo(calm.pill()));
    EXPECT_EQ(calm.pill()->statusWidth(), 152);

    // Without permission: "record.circle" opening the window.
    ViewRig closed;
    closed.permissions->granted = false;
    closed.model->refreshPermissions();
    PetOverlay gate(*closed.model, false);
    EXPECT_EQ(gate.pill()->talkButton()->symbol(), "record.circle");
    EXPECT_EQ(gate.pill()->talkButton()->toolTip(), "Open Pemblit");
    EXPECT_EQ(gate.pill()->talkButton()->accessibleName(), "Open Pemblit");
    int opened = 0;
    closed.model->showWindow = [&] { ++opened; };
    gate.pill()->talkButton()->click();
    EXPECT_EQ(opened, 1);
}

TEST(PetPanelView, ThePillsPetIsThePresenceThatNeverJumpsByItself)
{
    ViewRig rig;
    PetOverlay panel(*rig.model, false);
    auto* presence = panel.pill()->findChild<Presence*>();
    ASSERT_NE(presence, nullptr);
    const Moppetry::BotAvatarSettings& pet = presence->avatar()->settings();
    EXPECT_EQ(pet.size, 36);
    EXPECT_TRUE(pet.interactive);
    // A pet that jumps by itself keeps waking itself up and never rests between moments.
    EXPECT_EQ(pet.jump.every, 0);
    EXPECT_EQ(pet.state, Presence::mood(rig.model->state()));
}

TEST(PetPanelView, ClosingThePanelUnderThePointerResumesTheCard)
{
    ViewRig rig;
    rig.state([&](PetState& s) { s.tasks = {pendingTask("r", rig.now + 3000)}; });
    auto panel = std::make_unique<PetOverlay>(*rig.model, false);
    auto card = panel->cardList()->widget()->findChild<PendingCard*>();
    ASSERT_NE(card, nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    EXPECT_EQ(rig.sentIds("pauseTask"), (std::vector<std::string>{"r"}));
    panel.reset();
    EXPECT_EQ(rig.sentIds("resumeTask"), (std::vector<std::string>{"r"}));
    EXPECT_FALSE(rig.model->pendingHover());
}

// The card list stays where the person scrolled it: a level change or a state change does not
// move it; a card added at the anchored end is followed only from that end, and a card added
// above what is shown pushes nothing under the person's eyes.
TEST(PetPanelView, TheCardListKeepsItsPlaceAcrossChanges)
{
    ViewRig rig;
    rig.model->setReviewEdits(false); // newest first, anchored at the top
    const auto panel = shownPanel(rig, 7);
    QScrollBar* bar = panel->cardList()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    ASSERT_GT(bar->maximum(), 122);
    bar->setValue(122);

    rig.model->setLevel(0.3);
    EXPECT_EQ(bar->value(), 122) << "level change";
    rig.state([](PetState& s) { s.tasks[3].title = "Renamed"; });
    EXPECT_EQ(bar->value(), 122) << "state change";
    rig.model->setListening(true);
    EXPECT_EQ(bar->value(), 122) << "listening";
    // A state the model cannot read leaves the cards as they were.
    const QList<TaskRow*> rows = panel->cardList()->widget()->findChildren<TaskRow*>();
    rig.model->receiveLine(R"({"type":"state","state":{"tasks":"not a list"}})");
    ASSERT_FALSE(rig.model->localError().empty());
    EXPECT_EQ(panel->cardList()->widget()->findChildren<TaskRow*>(), rows);
    EXPECT_EQ(bar->value(), 122) << "unreadable state";

    // A newer card lands above: the cards shown stay put.
    rig.state([](PetState& s) { s.tasks.push_back(task("new", "queued", 50)); });
    EXPECT_EQ(bar->value(), 122 + 54 + 7);
    // At the anchored end the list shows the newest card.
    bar->setValue(0);
    rig.state([](PetState& s) { s.tasks.push_back(task("newer", "queued", 60)); });
    EXPECT_EQ(bar->value(), 0);
}

TEST(PetPanelView, UnderReviewTheListFollowsNewCardsAtTheBottomOnlyFromThere)
{
    ViewRig rig; // review on: oldest first, anchored at the bottom
    const auto panel = shownPanel(rig, 7);
    QScrollBar* bar = panel->cardList()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const int before = bar->maximum();

    rig.model->setLevel(0.3);
    rig.state([](PetState& s) { s.tasks[0].title = "Renamed"; });
    EXPECT_EQ(bar->value(), before);

    rig.state([](PetState& s) { s.tasks.push_back(task("new", "queued", 50)); });
    EXPECT_EQ(bar->maximum(), before + 54 + 7);
    EXPECT_EQ(bar->value(), bar->maximum()) << "followed from the end";

    bar->setValue(30);
    rig.state([](PetState& s) { s.tasks.push_back(task("newer", "queued", 60)); });
    EXPECT_EQ(bar->value(), 30) << "scrolled up, the list stays";

    // Review turned off: the list turns over and starts at its new anchor, the top.
    rig.model->setReviewEdits(false);
    EXPECT_EQ(bar->value(), 0);
}
