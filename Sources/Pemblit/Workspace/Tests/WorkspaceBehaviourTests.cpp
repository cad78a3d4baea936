/*
 * Drives the workspace's widgets through clicks and model changes, then checks what they show,
 * what the model holds, which JSON messages were sent and what the settings file keeps. Every test
 * starts with a WorkspaceRig: its state() edits the state as the helper would publish it, and sent
 * collects the outgoing messages, newest last. Views are built on the rig's model, so the rig is
 * declared first and outlives them. Effects that come one event loop turn later are looked at only
 * after processEvents(). Most clicks merely send a message; the state stays as it was until a test
 * changes it.
 */
#include "AppSupport/OnlyProject.h"
#include "AppSupport/PetTaskOf.h"
#include "Moppetry/BotAvatar.h"
#include "Pemblit/Views/CanceledToast.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/TaskRow.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/TaskDetail.h"
#include "Pemblit/Workspace/AddProjectList.h"
#include "Pemblit/Workspace/AddProjectRow.h"
#include "Pemblit/Workspace/CommandField.h"
#include "Pemblit/Workspace/EditsList.h"
#include "Pemblit/Workspace/ErrorBanner.h"
#include "Pemblit/Workspace/ModelButton.h"
#include "Pemblit/Workspace/ModelPicker.h"
#include "Pemblit/Workspace/PetPicker.h"
#include "Pemblit/Workspace/ProjectRow.h"
#include "Pemblit/Workspace/ServiceKeyRow.h"
#include "Pemblit/Workspace/SettingsView.h"
#include "Pemblit/Workspace/SetupCard.h"
#include "Pemblit/Workspace/SwitchRow.h"
#include "Pemblit/Workspace/TalkCard.h"
#include "Pemblit/Workspace/TalkShortcutRow.h"
#include "Pemblit/Workspace/WorkspaceSidebar.h"
#include "Pemblit/Workspace/WorkspaceView.h"

#include "WorkspaceRig.h"

#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>


using namespace Pemblit;
using namespace Pemblit::workspacetests;

namespace {

// The name is derived from the id, so p1 is called "Project p1"; no agent choice is set.
Project project(const std::string& id, const std::string& cwd = "/work/p")
{
    return Project{id, cwd, "Project " + id, std::nullopt};
}

// createdAt gives an edit its age, and lists show the newest first; tests that check an order must
// pass rising values. An empty projectId makes an edit that belongs to no project.
PetTask task(const std::string& id, const std::string& status, const std::string& projectId, double createdAt = 1)
{
    PetTask t = testsupport::petTask(id, "Task " + id, status, createdAt);
    t.projectId = projectId;
    return t;
}

// A live model with one project that the helper has published.
void oneProject(WorkspaceRig& rig, std::vector<PetTask> tasks = {})
{
    rig.state([&](PetState& s) {
        s.projects = {project("p1", "/home/a/shop")};
        s.activeProjectId = "p1";
        s.connected = true;
        s.tasks = std::move(tasks);
    });
}

// The workspace of one project whose Codex is in `readiness`, shown at its usual size.
std::unique_ptr<WorkspaceView> shownWithCodex(WorkspaceRig& rig, const char* readiness)
{
    // The state and the readiness are set before the view is built, so its setup card is there
    // from the first showing. The view refers to the rig's model, so the caller must let it go
    // before the rig.
    oneProject(rig);
    rig.model->setAgents({{"codex", AgentReadiness{readiness, std::nullopt}}});
    auto view = std::make_unique<WorkspaceView>(*rig.model);
    showAt(*view, QSize(940, 710));
    return view;
}

QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

// Searches from the newest message back and returns it as JSON text, so the expectations also fix
// which keys are left out and in what order the rest come. Without a message of that type the
// result is empty and the comparison fails. Every message in the list must carry a string "type".
std::string lastOf(const WorkspaceRig& rig, const std::string& type)
{
    for (auto it = rig.sent.rbegin(); it != rig.sent.rend(); ++it)
        if ((*it)["type"].stringValue()->utf8() == type)
            return pemblit::JSON::stringify(pemblit::JSValue(*it))->utf8();
    return {};
}

} // namespace

TEST(SettingsSheet, switchesWriteThroughTheModelAndTheSettingsFile)
{
    WorkspaceRig rig;
    SettingsView sheet(*rig.model, [] {});
    showAt(sheet, QSize(940, 710));
    // The starting values are asserted first, because a click only flips a switch and the
    // expectations below depend on where it began.
    ASSERT_TRUE(rig.model->reviewEdits());
    ASSERT_FALSE(rig.model->petOnlyDuringTalk());

    EXPECT_TRUE(sheet.keepPetSwitch()->isOn());
    // This switch shows the opposite of the stored setting: on means petOnlyDuringTalk is false.
    sheet.keepPetSwitch()->click();
    EXPECT_TRUE(rig.model->petOnlyDuringTalk()) << "keeping the pet off means only during talk";
    EXPECT_FALSE(sheet.keepPetSwitch()->isOn());

    sheet.reviewSwitch()->click();
    EXPECT_FALSE(rig.model->reviewEdits());
    EXPECT_EQ(lastOf(rig, "setReview"), R"({"type":"setReview","on":false})");

    sheet.usageSwitch()->click();
    EXPECT_FALSE(rig.model->shareUsage());

    // Read once after all three clicks, so a later save must also have kept the values written by
    // the earlier ones.
    const SavedSettings saved = rig.saved();
    EXPECT_EQ(saved.petOnlyDuringTalk, std::optional<bool>(true));
    EXPECT_EQ(saved.reviewEdits, std::optional<bool>(false));
    EXPECT_EQ(saved.shareUsage, std::optional<bool>(false));

    // The pet tiles choose the pet, also again for the chosen one.
    PetTile* flower = sheet.petPicker()->tiles()[1];
    EXPECT_EQ(flower->theme().pet, Moppetry::BotAvatarType::flower);
    flower->click();
    EXPECT_EQ(rig.model->pet(), Moppetry::BotAvatarType::flower);
    EXPECT_TRUE(flower->selected());
    // The chosen pet moves while the first tile, no longer chosen, stands still.
    EXPECT_FALSE(flower->avatar()->settings().paused);
    EXPECT_TRUE(sheet.petPicker()->tiles()[0]->avatar()->settings().paused);
    EXPECT_EQ(rig.saved().pet, std::optional<std::string>("flower"));
    EXPECT_EQ(flower->accessibleName(), "Flower pet");
}

TEST(SettingsSheet, shortcutRecordingStartsStopsAndEndsWithTheSheet)
{
    WorkspaceRig rig;
    // Created on the heap because the test deletes the sheet halfway through to see what happens
    // to a running recording.
    auto* sheet = new SettingsView(*rig.model, [] {});
    showAt(*sheet, QSize(940, 710));
    TalkShortcutRow* row = sheet->shortcutRow();
    EXPECT_EQ(row->shortcutButton()->text(), "Alt+Super");
    EXPECT_FALSE(row->showsReset());
    EXPECT_TRUE(row->noteText().isEmpty());

    row->shortcutButton()->click();
    EXPECT_TRUE(rig.model->recordingTalkShortcut());
    EXPECT_EQ(row->shortcutButton()->text(), "Press keys");
    EXPECT_EQ(row->noteText(), "Hold the keys, then let go. Esc cancels.");
    EXPECT_EQ(row->shortcutButton()->toolTip(), "Stop recording");
    EXPECT_EQ(row->accessibleValue(), "Recording");

    // The same button stops the recording that it started, and the shortcut is left alone.
    row->shortcutButton()->click();
    EXPECT_FALSE(rig.model->recordingTalkShortcut());

    // A different shortcut offers Reset, which brings back the default.
    rig.model->setTalkShortcut(TalkShortcut{TalkShortcut::Modifiers(TalkShortcut::Modifiers::control), std::nullopt});
    EXPECT_TRUE(row->showsReset());
    EXPECT_FALSE(row->resetButton()->isHidden());
    row->resetButton()->click();
    // Reset writes the default into the model, and the button then hides itself because nothing
    // differs any more.
    EXPECT_EQ(rig.model->talkShortcut(), TalkShortcut::defaultShortcut());
    EXPECT_TRUE(row->resetButton()->isHidden());

    // A recording never outlives the sheet.
    row->shortcutButton()->click();
    ASSERT_TRUE(rig.model->recordingTalkShortcut());
    delete sheet;
    // Only the model is asked from here on; the row went with the sheet. The cancelled recording
    // must not have changed the shortcut either.
    EXPECT_FALSE(rig.model->recordingTalkShortcut());
    EXPECT_EQ(rig.model->talkShortcut(), TalkShortcut::defaultShortcut());
}

TEST(SettingsSheet, shortcutButtonIsAtLeast56PointsWithItsLabelCentred)
{
    WorkspaceRig rig;
    SettingsView sheet(*rig.model, [] {});
    showAt(sheet, QSize(940, 710));
    StyledButton* button = sheet.shortcutRow()->shortcutButton();
    // Inset and font are read once and used for every shortcut below, so the button's look must
    // not depend on its text.
    const double inset = button->currentLook().insetX;
    const QFont font = button->currentLook().font;
    using M = TalkShortcut::Modifiers;
    // From a single modifier up to four with a key, so that short and long labels go through the
    // same width rule.
    for (const TalkShortcut& shortcut : {TalkShortcut{M(M::fn), std::nullopt}, TalkShortcut{M(M::control), std::nullopt},
                                         TalkShortcut{M(M::control | M::option | M::shift | M::command), 49}}) {
        rig.model->setTalkShortcut(shortcut);
        QCoreApplication::processEvents();
        const QString text = button->text();
        // The label's width has a floor of 56 and the whole is rounded up. With an inset of 10, a
        // label of 30 gives 56 + 20 = 76, and one of 80.4 gives 100.4, so 101.
        const double label = std::max(56.0, QFontMetricsF(font).horizontalAdvance(text));
        EXPECT_EQ(button->width(), int(std::ceil(label + 2 * inset))) << text.toStdString();
    }

    // "Fn" alone: a short label in the middle of the wide capsule.
    rig.model->setTalkShortcut(TalkShortcut{M(M::fn), std::nullopt});
    QCoreApplication::processEvents();
    // The label has to be narrower than the floor here; otherwise it would fill its space and its
    // centring would show nothing.
    ASSERT_EQ(button->width(), int(56 + 2 * inset));
    const QImage image = render(*button, "shortcut-button-fn");
    const QColor label = button->currentLook().label;
    // Start values beyond both ends: if no pixel matches, left stays greater than right and the
    // assertion after the loop fails.
    int left = image.width(), right = -1;
    // Looks only at the middle half of the height and, through the x limits below, away from both
    // ends, so that the capsule's edge is not taken for the label.
    for (int x = 0; x < image.width(); ++x)
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - label.red()) < 40 && std::abs(c.blue() - label.blue()) < 40 &&
                x > 2 * inset && x < image.width() - 2 * inset) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_LT(left, right) << "no label drawn";
    // Both sides are empty columns: in an image 100 wide with the label from 30 to 69, the left
    // has 30 and the right 100 - 1 - 69 = 30. Three pixels of difference are allowed for the
    // shapes of the letters.
    EXPECT_NEAR(left, image.width() - 1 - right, 3) << "the label is centred";
}

TEST(SettingsSheet, editDetailsTakeThePlaceOfSettingsAndEndRecording)
{
    WorkspaceRig rig;
    oneProject(rig, {task("t1", "done", "p1")});
    WorkspaceView view(*rig.model);
    showAt(view, QSize(940, 710));
    view.sidebar()->settingsButton()->click();
    // The type is asserted before the static_cast on the next line, which would be undefined on
    // another widget or on none.
    ASSERT_NE(dynamic_cast<SettingsView*>(view.modal()), nullptr);
    static_cast<SettingsView*>(view.modal())->shortcutRow()->shortcutButton()->click();
    ASSERT_TRUE(rig.model->recordingTalkShortcut());

    rig.model->setSelectedTaskID("t1");
    ASSERT_NE(dynamic_cast<TaskDetail*>(view.modal()), nullptr);
    EXPECT_FALSE(rig.model->recordingTalkShortcut());
    // The model still counts the settings as open while the details cover them, and this is what
    // brings them back when the selection is cleared.
    EXPECT_TRUE(rig.model->settingsOpen());
    rig.model->setSelectedTaskID(std::nullopt);
    EXPECT_NE(dynamic_cast<SettingsView*>(view.modal()), nullptr) << "settings come back once the details close";
    static_cast<SettingsView*>(view.modal())->closeButton()->click();
    EXPECT_FALSE(rig.model->settingsOpen());
    EXPECT_EQ(view.modal(), nullptr);
    // With no sheet left the workspace must accept input again.
    EXPECT_TRUE(view.workspace()->isEnabled());
}

TEST(SetupCard, copyPutsTheWholeCommandOnTheClipboardUntilTheSetupChanges)
{
    WorkspaceRig rig;
    const auto view = shownWithCodex(rig, "not_found");
    SetupCard* card = view->setupCard();
    ASSERT_NE(card, nullptr);
    const QString install = card->commandText();
    EXPECT_TRUE(install.startsWith("curl -fsSL https://")) << install.toStdString();
    EXPECT_TRUE(install.endsWith(" | sh"));

    // Other text goes on the clipboard first, so finding the command there proves that the click
    // put it there.
    clipboard().setText("something else");
    card->copyButton()->click();
    EXPECT_EQ(clipboard().text(), install);
    EXPECT_TRUE(card->copied());
    // A second click copies again; it does not switch the copied mark off.
    card->copyButton()->click();
    EXPECT_TRUE(card->copied());

    // Terminal runs the command through the model.
    card->terminalButton()->click();
    ASSERT_EQ(rig.terminalCommands.size(), 1u);
    EXPECT_EQ(rig.terminalCommands[0], install.toStdString());

    rig.model->setAgents({{"codex", AgentReadiness{"signed_out", std::nullopt}}});
    // The card is updated in place, so its copied mark would survive the new command if it were
    // not cleared with the change of setup.
    ASSERT_EQ(view->setupCard(), card) << "the same card shows the new setup";
    EXPECT_FALSE(card->copied());
    EXPECT_EQ(card->commandText(), "codex login");
    EXPECT_EQ(card->titleText(), "Sign in to Codex");
}

TEST(SetupCard, aLongCommandIsCutInTheMiddleButSelectedAndCopiedWhole)
{
    WorkspaceRig rig;
    rig.state([](PetState& s) {
        testsupport::onlyProject(
            s, Project{"p1", "/home/a/shop", "shop", AgentChoice{"claude", std::nullopt, std::nullopt, std::nullopt}});
        s.connected = true;
    });
    rig.model->setAgents({{"claude", AgentReadiness{"not_found", std::nullopt}}});
    // The narrowest window leaves the command less room than it needs.
    WorkspaceView view(*rig.model);
    showAt(view, QSize(850, 650));
    SetupCard* card = view.setupCard();
    ASSERT_NE(card, nullptr);
    CommandField* field = card->commandField();
    const QString command = card->commandText();
    ASSERT_TRUE(command.endsWith(" | bash")) << command.toStdString();
    // shownText() is what is painted and may be shortened, while text() stays the whole command.
    // The checks below depend on the field having been laid out by showAt().
    const QString shown = field->shownText();
    render(*card, "setup-card-long-command");
    // The ellipsis stands in the middle, so both the start of the command and its "| bash" end
    // remain readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("curl -fsSL ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("| bash")) << shown.toStdString();
    EXPECT_LE(QFontMetricsF(field->font()).horizontalAdvance(shown), field->width());
    EXPECT_EQ(field->text(), command);

    // Selecting shows and gives the whole command; copying it too.
    field->selectAll();
    EXPECT_EQ(field->selectedText(), command);
    // While selected, the field shows the uncut text, so what is marked is what gets copied.
    EXPECT_EQ(field->shownText(), command);
    field->copy();
    EXPECT_EQ(clipboard().text(), command);
    // The selection is dropped first, so that the button has to take the command from the card and
    // not from what is selected.
    field->deselect();
    card->copyButton()->click();
    EXPECT_EQ(clipboard().text(), command);

    // With room enough nothing is cut.
    showAt(view, QSize(1400, 710));
    // The same field is measured again after the window grows, so the shortening must follow the
    // width and not stay as first computed.
    EXPECT_EQ(field->shownText(), command);
}

TEST(SetupCard, checkAgainAndTheSwitchToAReadyAgent)
{
    WorkspaceRig rig;
    const auto view = shownWithCodex(rig, "error");
    SetupCard* card = view->setupCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->titleText(), "Codex didn't start");
    EXPECT_TRUE(card->alternativeButton()->isHidden()) << "Claude's readiness is not known";

    // Asking again only sends a message; until an answer arrives the button stays disabled with
    // its waiting text, while Terminal remains usable.
    card->checkButton()->click();
    EXPECT_EQ(rig.sentTypes().back(), "checkAgents");
    EXPECT_EQ(card->checkButton()->text(), "Checking…");
    EXPECT_FALSE(card->checkButton()->isEnabled());
    EXPECT_TRUE(card->terminalButton()->isEnabled());

    // Claude is now reported as ready, which is what makes the offer to switch appear; the
    // repeated Codex error keeps the card itself in place.
    rig.model->setAgents({{"codex", AgentReadiness{"error", std::nullopt}}, {"claude", AgentReadiness{"ready", std::nullopt}}});
    ASSERT_FALSE(card->alternativeButton()->isHidden());
    EXPECT_EQ(card->alternativeButton()->text(), "Use Claude Code");
    card->alternativeButton()->click();
    // The message names only the agent, without model or effort.
    EXPECT_EQ(lastOf(rig, "setProjectAgent"), R"({"type":"setProjectAgent","id":"p1","agent":{"agent":"claude"}})");
}

TEST(ModelPicker, buttonAsksForModelsAndClicksSendCompleteChoices)
{
    WorkspaceRig rig;
    oneProject(rig);
    rig.state([](PetState& s) {
        // GPT Sol has a fast text and Claude Opus has none. They share only the effort high, which
        // is the default of neither, so a kept effort can be told from one that fell back.
        s.models = {modelOption("codex", "gpt", "GPT Sol", {"low", "high"}, "low", "Twice as fast"),
                    modelOption("claude", "opus", "Claude Opus", {"high", "max"}, "max")};
        s.models[0].isDefault = true;
        s.projects[0].agent = AgentChoice{"codex", "gpt", "high", true};
    });
    ModelButton button(*rig.model, rig.model->state().projects[0]);
    showAt(button, button.sizeHint());
    // High comes from the project's own choice; the model's default would give "Low".
    EXPECT_EQ(button.labelText(), "GPT Sol High");
    button.click();
    EXPECT_EQ(rig.sentTypes().back(), "models");
    ASSERT_TRUE(button.isOpen());

    // A separate picker is built here instead of reaching into the popover that the button has
    // just opened.
    ModelPicker picker(*rig.model, rig.model->state().projects[0]);
    showAt(picker, picker.sizeHint());
    std::vector<PaintedButton*> rows = picker.modelRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->isChecked());
    rows[1]->click();
    // High is kept because Opus offers it too, although its default is max; fast is dropped
    // because Opus has no fast mode.
    EXPECT_EQ(lastOf(rig, "setProjectAgent"),
              R"({"type":"setProjectAgent","id":"p1","agent":{"agent":"claude","model":"opus","effort":"high"}})");

    // Fast off leaves it out; the pills follow the project's state.
    std::vector<PaintedButton*> pills = picker.pills();
    // The click on Opus only sent a message. The state still names gpt, so the pills are still
    // those of GPT Sol and the Fast click below sends a codex choice.
    ASSERT_EQ(pills.size(), 3u); // Low, High, Fast
    EXPECT_TRUE(pills[1]->isChecked());
    EXPECT_TRUE(pills[2]->isChecked());
    pills[2]->click();
    EXPECT_EQ(lastOf(rig, "setProjectAgent"),
              R"({"type":"setProjectAgent","id":"p1","agent":{"agent":"codex","model":"gpt","effort":"high"}})");
}

TEST(ProjectRows, workMarksClearableAndMenu)
{
    WorkspaceRig rig;
    PetTask applied = task("e3", "editing", "p1");
    // An edit that has been applied but still has the status editing: it no longer counts as work,
    // yet it is not finished.
    applied.appliedAt = 5;
    const std::vector<PetTask> tasks = {task("q1", "queued", "p1"), task("q2", "queued", "p1"), task("p", "pending", "p1"),
                                        applied, task("other", "editing", "p2"), task("loose", "queued", "")};
    oneProject(rig, tasks);
    const PetState& s = rig.model->state();
    const Project p1 = project("p1"), p2 = project("p2");
    // For p1 the two queued edits and the pending one make 3; the applied one is left out, so
    // nothing is marked as running. In p2 the single unapplied edit in progress gives 1 and the
    // mark. The edit with no project counts for neither.
    EXPECT_EQ(ProjectRow::work(s, p1), (ProjectRow::Work{3, false})) << "applied edits do not count";
    EXPECT_EQ(ProjectRow::work(s, p2), (ProjectRow::Work{1, true}));
    EXPECT_FALSE(ProjectRow::clearable(s, p2));
    EXPECT_FALSE(ProjectRow::clearable(s, p1)) << "an applied edit that still runs is not finished";

    rig.state([](PetState& st) { st.tasks = {task("d", "done", "p1"), task("f", "failed", "p1")}; });
    EXPECT_EQ(ProjectRow::work(rig.model->state(), p1), (ProjectRow::Work{0, false}));
    // Done and failed edits both count as finished, so the project can now be cleared.
    EXPECT_TRUE(ProjectRow::clearable(rig.model->state(), p1));

    ProjectRow row(*rig.model, rig.model->state().projects[0]);
    showAt(row, QSize(194, 28));
    row.selectButton()->click();
    EXPECT_EQ(lastOf(rig, "selectProject"), R"({"type":"selectProject","id":"p1"})");
    // The caller owns the returned menu. Its first action clears finished edits and is enabled
    // only when the project is clearable; the second removes the project.
    std::unique_ptr<QMenu> menu(row.buildMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[1]->trigger();
    EXPECT_EQ(lastOf(rig, "removeProject"), R"({"type":"removeProject","id":"p1"})");

    rig.state([](PetState& st) { st.tasks = {task("q", "queued", "p1")}; });
    // Built anew, because the first menu was made for the earlier state.
    menu.reset(row.buildMenu());
    EXPECT_FALSE(menu->actions()[0]->isEnabled());

    // No row is active for an id that names no listed project.
    rig.state([](PetState& st) { st.activeProjectId = "gone"; });
    EXPECT_FALSE(ProjectRow::active(rig.model->state(), rig.model->state().projects[0]));
}

TEST(ProjectRows, keptDrawingFollowsTheWork)
{
    // The row's name keeps its drawing between the working mark's frames: each change of its work
    // must show, as a row made on that state would look. Painted on the device's own pixels, where
    // the kept drawing is used; the mark, which moves, is the row's and not drawn here.
    WorkspaceRig rig;
    oneProject(rig);
    // Renders only the name button with its children, without a background. The image has the
    // device's resolution: at a ratio of 2, a button of 100 by 28 becomes 200 by 56 pixels.
    auto shot = [](ProjectRow& row) {
        QWidget& name = *row.selectButton();
        QImage image(name.size() * name.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(name.devicePixelRatioF());
        image.fill(Qt::transparent);
        QPainter p(&image);
        name.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    ProjectRow row(*rig.model, rig.model->state().projects[0]);
    showAt(row, QSize(194, 28));
    QImage before = shot(row);
    const std::vector<std::pair<const char*, std::vector<PetTask>>> changes = {
        {"queued", {task("q1", "queued", "p1"), task("q2", "queued", "p1")}},
        {"one more queued", {task("q1", "queued", "p1"), task("q2", "queued", "p1"), task("q3", "queued", "p1")}},
        {"editing", {task("e", "editing", "p1")}},
    };
    for (const auto& [name, tasks] : changes) {
        rig.state([&tasks](PetState& st) { st.tasks = tasks; });
        // A row built directly on the new state has no older drawing to reuse, so it serves as the
        // reference. Differing from the previous picture shows that the kept drawing was replaced,
        // and matching this one shows that it was replaced correctly.
        ProjectRow fresh(*rig.model, rig.model->state().projects[0]);
        showAt(fresh, QSize(194, 28));
        const QImage now = shot(row);
        EXPECT_NE(now, before) << name;
        EXPECT_EQ(now, shot(fresh)) << name;
        // Each step is compared with the one before it, not with the first, so every single change
        // must become visible.
        before = now;
    }
}

TEST(AddProject, suggestionsPopoverAndFolderChooser)
{
    WorkspaceRig rig;
    oneProject(rig);
    // HOME decides which paths are shortened to "~". The guard below puts the old value back even
    // when an assertion leaves the test early.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/tester");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    WorkspaceView view(*rig.model);
    showAt(view, QSize(940, 710));

    // Without suggestions the add button goes straight to the folder chooser.
    rig.chosenFolder = "/home/tester/site";
    view.sidebar()->addButton()->click();
    // folderChoices counts how often the chooser was opened, and chosenFolder is what it answers
    // with.
    EXPECT_EQ(rig.folderChoices, 1);
    EXPECT_FALSE(view.sidebar()->adding());
    EXPECT_EQ(lastOf(rig, "addProject"), R"({"type":"addProject","cwd":"/home/tester/site"})");

    // A suggestion that already is a project is not offered.
    rig.model->setSuggestions({"/home/a/shop", "/home/tester/blog", "/srv/app"});
    view.sidebar()->addButton()->click();
    ASSERT_TRUE(view.sidebar()->adding());
    auto* list = view.sidebar()->addPopover()->findChild<AddProjectList*>();
    ASSERT_NE(list, nullptr);
    std::vector<AddProjectRow*> rows = list->rows();
    // Two suggestions and the closing "Add project…" row: /home/a/shop is dropped because it is
    // the folder of p1.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(list->hasDivider());
    EXPECT_EQ(rows[0]->title(), "blog");
    // /home/tester/blog lies under the HOME set above and is shortened, while /srv/app lies
    // outside it and stays whole.
    EXPECT_EQ(rows[0]->path(), std::optional<QString>("~/blog"));
    EXPECT_EQ(rows[1]->path(), std::optional<QString>("/srv/app"));
    EXPECT_EQ(rows[2]->title(), "Add project…");
    EXPECT_FALSE(rows[2]->path());

    rows[0]->click();
    EXPECT_EQ(lastOf(rig, "addProject"), R"({"type":"addProject","cwd":"/home/tester/blog"})");
    // The popover goes away on the next turn of the event loop, not within the click of one of its
    // own rows.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.sidebar()->adding()) << "the popover closes";

    // "Add project…" closes the popover and opens the chooser only later.
    view.sidebar()->addButton()->click();
    ASSERT_TRUE(view.sidebar()->adding());
    // Without a folder the chooser answers as if it had been cancelled, so only its opening is
    // checked below.
    rig.chosenFolder.reset();
    view.sidebar()->addPopover()->findChild<AddProjectList*>()->rows().back()->click();
    // Still 1 straight after the click: the chooser waits until the popover has gone, and the next
    // turn brings the count to 2.
    EXPECT_EQ(rig.folderChoices, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.folderChoices, 2);
    EXPECT_FALSE(view.sidebar()->adding());

    // Nothing is offered when no suggestion lists.
    rig.model->setSuggestions({});
    AddProjectList empty(*rig.model);
    // The single row left is "Add project…", and with nothing above it no divider is needed.
    ASSERT_EQ(empty.rows().size(), 1u);
    EXPECT_FALSE(empty.hasDivider());
}

TEST(Workspace, permissionScreenUntilTheGateOpens)
{
    WorkspaceRig rig;
    rig.permissions->granted = false;
    // The model notices a changed permission only when it is refreshed, so this has to come before
    // the view is built.
    rig.model->refreshPermissions();
    ASSERT_FALSE(rig.model->gate().isOpen);
    WorkspaceView view(*rig.model);
    showAt(view, QSize(940, 710));
    EXPECT_TRUE(view.showsPermissions());
    // The sidebar does not exist while the permission screen is shown, so callers must expect
    // null. The same view replaces its content when the gate opens, without being built again.
    EXPECT_EQ(view.sidebar(), nullptr);
    view.show();
    rig.permissions->granted = true;
    rig.model->refreshPermissions();
    EXPECT_FALSE(view.showsPermissions());
    EXPECT_NE(view.sidebar(), nullptr);
}

TEST(Workspace, bannerTalkCardAndEditsFollowTheModel)
{
    WorkspaceRig rig;
    oneProject(rig, {task("old", "done", "p1", 1), task("new", "queued", "p1", 2), task("wait", "pending", "p1", 3)});
    WorkspaceView view(*rig.model);
    showAt(view, QSize(940, 710));

    // The local error comes first; dismissing clears it and asks the helper to clear its own.
    rig.state([](PetState& s) { s.error = "helper trouble"; });
    // Both errors are now set at once, so the banner has to choose; the helper's one stays in the
    // state behind the local one.
    rig.model->setLocalError("local trouble");
    EXPECT_EQ(view.banner()->text(), "local trouble");
    view.banner()->dismissButton()->click();
    EXPECT_TRUE(rig.model->localError().empty());
    EXPECT_EQ(rig.sentTypes().back(), "dismissError");
    // The dismiss message does not touch the state here, so the helper's error is still set and
    // takes the banner over.
    EXPECT_EQ(view.banner()->text(), "helper trouble");

    EXPECT_EQ(view.talkCard()->statusText(), "Ready when you are");
    EXPECT_EQ(view.talkCard()->transcriptText(), "Hold Alt+Super to talk");
    EXPECT_TRUE(view.talkCard()->penButton()->isHidden());

    // Pending edits are review cards; only finished ones can be deleted.
    EditsList* edits = view.edits();
    EXPECT_NE(dynamic_cast<PendingCard*>(edits->entry("wait")), nullptr);
    auto* newest = dynamic_cast<TaskRow*>(edits->entry("new"));
    ASSERT_NE(newest, nullptr);
    // A queued edit gets no menu at all, so callers must allow for null.
    EXPECT_EQ(edits->buildMenu(newest->task(), newest), nullptr);
    auto* old = dynamic_cast<TaskRow*>(edits->entry("old"));
    std::unique_ptr<QMenu> menu(edits->buildMenu(old->task(), old));
    ASSERT_NE(menu, nullptr);
    menu->actions()[0]->trigger();
    EXPECT_EQ(lastOf(rig, "deleteTask"), R"({"type":"deleteTask","id":"old"})");

    old->click();
    EXPECT_EQ(rig.model->selectedTaskID(), std::optional<std::string>("old"));
    // Clicking a row only selects the edit in the model; the view opens the details in response.
    EXPECT_NE(dynamic_cast<TaskDetail*>(view.modal()), nullptr);

    // A state that keeps an edit keeps its row.
    rig.model->setSelectedTaskID(std::nullopt);
    // Index 1 is "new". Queued and editing are both shown by the same kind of row, so only its
    // content changes and the widget itself must stay.
    rig.state([](PetState& s) { s.tasks[1].status = "editing"; });
    EXPECT_EQ(edits->entry("new"), newest);
}

// The list follows each state in order through additions, removals and kind changes, keeps
// the entries of edits that stay, and shows an id listed twice once.
TEST(Workspace, editsListKeepsOrderAcrossStates)
{
    WorkspaceRig rig;
    EditsList edits(*rig.model);
    // Reads the order from the layout itself, not from the list's bookkeeping, by translating each
    // laid-out widget back to its edit's id.
    auto order = [&] {
        // A widget that belongs to no current edit shows up as "?", so a row left over from a
        // removed edit fails the comparison. An id listed twice yields the same widget twice and
        // thus one entry here.
        std::map<QWidget*, std::string> idOf;
        for (const PetTask& t : rig.model->state().tasks)
            idOf[edits.entry(t.id)] = t.id;
        std::vector<std::string> ids;
        QLayout* layout = edits.widget()->layout();
        // Layout items without a widget, such as spacing, are skipped.
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget())
                ids.push_back(idOf.count(w) ? idOf[w] : "?");
        return ids;
    };
    auto tasks = [](std::vector<std::pair<const char*, const char*>> list) {
        std::vector<PetTask> out;
        // The times rise with the position in the list, so {a, b, c} get 1, 2 and 3 and must be
        // shown as c, b, a.
        double at = 1;
        for (auto [id, status] : list)
            out.push_back(task(id, status, "p1", at++));
        return out;
    };
    struct Step {
        const char* name;
        std::vector<std::pair<const char*, const char*>> tasks; // oldest first
        std::vector<std::string> shown;                          // newest first
    };
    // The steps build on each other, since the same list goes through all of them and each one
    // starts from the rows left by the last.
    const Step steps[] = {
        {"first", {{"a", "done"}, {"b", "pending"}, {"c", "done"}}, {"c", "b", "a"}},
        {"newest added", {{"a", "done"}, {"b", "pending"}, {"c", "done"}, {"d", "queued"}}, {"d", "c", "b", "a"}},
        {"middle removed, pending sent", {{"a", "done"}, {"b", "queued"}, {"d", "queued"}}, {"d", "b", "a"}},
        {"became pending, new oldest", {{"z", "done"}, {"a", "pending"}, {"b", "queued"}, {"d", "queued"}},
         {"d", "b", "a", "z"}},
        {"id twice", {{"z", "done"}, {"b", "queued"}, {"b", "queued"}}, {"b", "z"}},
    };
    oneProject(rig);
    QWidget* kept = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        rig.state([&](PetState& s) { s.tasks = tasks(step.tasks); });
        EXPECT_EQ(order(), step.shown);
        if (kept) {
            // b is pending in the first two steps and keeps its entry. In the third it becomes
            // queued, which needs another kind of widget, and from then on the new entry stays,
            // even when b is listed twice. The old pointer is only compared, never used.
            EXPECT_EQ(edits.entry("b") == kept, std::string(step.name) != "middle removed, pending sent")
                << "an edit's entry stays unless its kind changes";
        }
        kept = edits.entry("b");
    }
}

TEST(Workspace, reconnectLinkOnlyWhileCodexIsDownAndTheHelperRuns)
{
    WorkspaceRig rig;
    oneProject(rig);
    EXPECT_FALSE(WorkspaceSidebar::showsReconnect(*rig.model));
    rig.state([](PetState& s) { s.connected = false; });
    // The link needs three things together: a lost connection, no setup problem with Codex and a
    // running helper. The steps below take away the last two in turn.
    EXPECT_TRUE(WorkspaceSidebar::showsReconnect(*rig.model));
    rig.model->setAgents({{"codex", AgentReadiness{"signed_out", std::nullopt}}});
    EXPECT_FALSE(WorkspaceSidebar::showsReconnect(*rig.model)) << "the setup card explains instead";
    // Clearing the readiness first removes the reason of the step before, so that only the
    // helper's exit can hide the link here.
    rig.model->setAgents({});
    rig.model->helperExited();
    EXPECT_FALSE(WorkspaceSidebar::showsReconnect(*rig.model));
}

TEST(SettingsSheet, serviceKeyIsMaskedSavedPrivatelyAndNeverShownBack)
{
    WorkspaceRig rig;
    SettingsView sheet(*rig.model, [] {});
    showAt(sheet, QSize(940, 710));
    ServiceKeyRow* row = sheet.keyRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->field()->echoMode(), QLineEdit::Password);
    // An empty field has nothing to save, so the button stays disabled until text is entered.
    EXPECT_FALSE(row->saveButton()->isEnabled());

    // The spaces around the key must be gone from both the message and the settings file.
    row->field()->setText("  sk-test-123  ");
    ASSERT_TRUE(row->saveButton()->isEnabled());
    row->saveButton()->click();
    EXPECT_TRUE(row->field()->text().isEmpty()) << "the key is not shown back";
    EXPECT_TRUE(row->hasKey());
    EXPECT_EQ(lastOf(rig, "setKey"), R"({"type":"setKey","key":"sk-test-123"})");
    EXPECT_EQ(rig.saved().apiKey, std::optional<std::string>("sk-test-123"));
    const QFile::Permissions mode = QFile::permissions(QString::fromStdString(rig.folder.path() + "/settings.json"));
    // The key is stored as plain text in this file, so neither the group nor others may read or
    // write it.
    EXPECT_EQ(mode & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    // A new sheet starts with an empty field even though a key is stored.
    SettingsView again(*rig.model, [] {});
    EXPECT_TRUE(again.keyRow()->field()->text().isEmpty());
    // The placeholder must not reveal the stored key either, not even its beginning.
    EXPECT_FALSE(again.keyRow()->field()->placeholderText().contains("sk-"));
}

TEST(ModelPicker, aClickThatChangesTheStateAtOnceRebuildsSafely)
{
    // In demo mode the choice is applied locally, inside the click.
    WorkspaceRig rig(true);
    // A copy, because the click below changes the state, and a reference to the project could then
    // point at replaced data.
    const Project web = *rig.model->state().activeProject();
    ModelPicker picker(*rig.model, web);
    showAt(picker, picker.sizeHint());
    PaintedButton* haiku = nullptr;
    // Rows are found by object name, which carries the model's id, so the test does not depend on
    // their order.
    for (PaintedButton* row : picker.modelRows())
        if (row->objectName() == "claude-haiku-4-5-20251001")
            haiku = row;
    ASSERT_NE(haiku, nullptr);
    // The state changes while the row is still handling its click, so the picker must not destroy
    // that row under it.
    haiku->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(rig.model->state().activeProject()->agent);
    EXPECT_EQ(rig.model->state().activeProject()->agent->model, std::optional<std::string>("claude-haiku-4-5-20251001"));
    EXPECT_EQ(rig.model->state().activeProject()->agent->effort, std::optional<std::string>("max"));
    // The rows are asked for again, since the pointers from before the click, haiku among them,
    // may belong to widgets that have been replaced.
    for (PaintedButton* row : picker.modelRows())
        EXPECT_EQ(row->isChecked(), row->objectName() == "claude-haiku-4-5-20251001") << row->objectName().toStdString();
}

// Under either sheet the workspace cannot be used and assistive tools do not see it; once the
// sheet closes it is back for both.
TEST(Workspace, underASheetTheWorkspaceIsInertAndHiddenFromAccessibility)
{
    WorkspaceRig rig;
    oneProject(rig, {task("t1", "done", "p1")});
    WorkspaceView view(*rig.model);
    showAt(view, QSize(940, 710));
    // The interface is fetched once, while the workspace is usable, and asked again under each
    // sheet. That it has children now gives the later count of 0 its meaning.
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(view.workspace());
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->childCount(), 0);
    EXPECT_FALSE(pane->state().invisible);

    // The edit's details come first and the settings second; the workspace must recover fully in
    // between.
    for (const bool details : {true, false}) {
        if (details)
            rig.model->setSelectedTaskID("t1");
        else
            rig.model->setSettingsOpen(true);
        ASSERT_NE(view.modal(), nullptr) << details;
        EXPECT_FALSE(view.workspace()->isEnabled()) << details;
        EXPECT_TRUE(view.workspace()->testAttribute(Qt::WA_TransparentForMouseEvents)) << details;
        EXPECT_TRUE(pane->state().invisible) << details;
        EXPECT_EQ(pane->childCount(), 0) << details;
        // What is reachable from the window holds the sheet and nothing of the workspace.
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&view);
        // The workspace may still be listed among the window's children, but then it must be
        // empty, so nothing inside it can be reached.
        for (int i = 0; i < top->childCount(); ++i) {
            if (top->child(i)->object() == view.workspace()) {
                EXPECT_EQ(top->child(i)->childCount(), 0);
            }
        }

        // Both are reset whichever was opened, so each round ends without a sheet; resetting the
        // one that was not open changes nothing.
        rig.model->setSelectedTaskID(std::nullopt);
        rig.model->setSettingsOpen(false);
        EXPECT_EQ(view.modal(), nullptr);
        EXPECT_TRUE(view.workspace()->isEnabled());
        EXPECT_FALSE(pane->state().invisible);
        EXPECT_GT(pane->childCount(), 0);
    }
}
