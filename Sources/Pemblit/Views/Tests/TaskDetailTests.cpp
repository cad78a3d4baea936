/*
 * Checks the detail sheet of one edit, from its static text helpers to a live sheet that follows
 * the model. A sheet is opened for a task id, asks for that task's details, and redraws as states
 * and details arrive through the model. Most checks look for a label with an exact text somewhere
 * below the sheet, or read the ids of the taskDetails requests. The last test puts the sheet in a
 * shown window, because scroll ranges exist only once a layout has run.
 */
#include "ViewsTestSupport.h"

#include "Pemblit/Views/SectionLabel.h"
#include "Pemblit/Views/TaskDetail.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace Pemblit;
using namespace Pemblit::viewtests;

namespace {

// Compares the whole text, not a part of it, and searches children at any depth. Visibility is not
// looked at, so a label that exists but is hidden counts as shown.
bool shows(QWidget& w, const QString& text)
{
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

} // namespace

TEST(EditDetailsSheet, DurationsInTheLocale)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
    // The unit is picked from the raw value before rounding: 999.5 is below 1000 and so stays in
    // milliseconds, reading 1000 ms, whereas 1000 itself becomes 1.0 s. Seconds keep one decimal,
    // with the locale's own decimal and group signs, so 1234567 ms is 1234.567 s and reads 1,234.6
    // s.
    const std::vector<std::tuple<double, QLocale, std::string>> cases = {
        {640.5, en, "641 ms"}, {999.5, en, "1000 ms"}, {1000, en, "1.0 s"},
        {2430, en, "2.4 s"},   {2430, de, "2,4 s"},    {1234567, en, "1,234.6 s"},
        {0, en, "0 ms"},
    };
    for (const auto& [ms, locale, text] : cases)
        EXPECT_EQ(TaskDetail::durationText(ms, locale), text) << ms;
}

TEST(EditDetailsSheet, TimingRowsNeedBothEndsInOrder)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    PetTask t = task("a", "done");
    EXPECT_TRUE(TaskDetail::timingRows(t, en).empty());
    t.latency = std::map<std::string, double>{};
    EXPECT_TRUE(TaskDetail::timingRows(t, en).empty());
    // Input is 1640.5 - 1000 = 640.5, rounded to 641 ms. The agent's row is 4500 - 2000 = 2.5 s,
    // and Total is finishedAt 6000 - 1000 = 5.0 s. queuedAt lies after approvedAt and
    // turnRequestedAt, so a wait counted from it would be negative, and no row appears for it.
    t.latency = std::map<std::string, double>{{"inputEndedAt", 1000}, {"requestReadyAt", 1640.5},
                                              {"queuedAt", 3000},     {"approvedAt", 2000},
                                              {"turnRequestedAt", 2000}, {"turnEndedAt", 4500}};
    t.finishedAt = 6000;
    using Row = TaskDetail::TimingRow;
    EXPECT_EQ(TaskDetail::timingRows(t, en),
              (std::vector<Row>{{"Input", "641 ms"}, {"Codex", "2.5 s"}, {"Total", "5.0 s"}}));
    // The agent's row takes its label from the task's agent; with none set it read Codex above.
    t.agent = AgentChoice{"claude", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(TaskDetail::timingRows(t, en)[1].label, "Claude Code");
}

TEST(EditDetailsSheet, AsksForDetailsOnOpenAndWhenThePromptIsSaved)
{
    ViewRig rig;
    rig.state([](PetState& s) {
        PetTask t = task("t1", "editing", 1);
        t.startedAt = 1;
        s.tasks = {t};
    });
    TaskDetail sheet(*rig.model, "t1", [] {});
    EXPECT_EQ(rig.sentIds("taskDetails"), (std::vector<std::string>{"t1"}));
    // A state that changes only the title must not ask again, or each update of a running edit
    // would cost another request.
    rig.state([](PetState& s) { s.tasks[0].title = "renamed"; });
    EXPECT_EQ(rig.sentIds("taskDetails").size(), 1u);
    // Once the prompt is saved there is more to fetch than the first answer could hold, so the
    // sheet asks a second time.
    rig.state([](PetState& s) { s.tasks[0].hasPrompt = true; });
    EXPECT_EQ(rig.sentIds("taskDetails"), (std::vector<std::string>{"t1", "t1"}));
}

TEST(EditDetailsSheet, ShowsOnlyItsOwnDetails)
{
    ViewRig rig;
    rig.state([](PetState& s) {
        PetTask t = task("t1", "done", 1);
        t.references = 3;
        t.startedAt = 1;
        s.tasks = {t};
    });
    // Declared before the sheet, which takes it as parent. Locals are destroyed in reverse order,
    // so the sheet goes first; the other way round the window would delete a child that lives on
    // the stack.
    QWidget window;
    window.resize(900, 700);
    TaskDetail sheet(*rig.model, "t1", [] {}, false, false, &window);
    EXPECT_TRUE(shows(sheet, "3 captured"));
    EXPECT_TRUE(sheet.promptNotSaved());
    EXPECT_TRUE(shows(sheet, "Full prompt wasn\u2019t saved for this edit."));

    EditDetails other;
    other.id = "t2";
    other.attachments = {EditAttachment{0, std::nullopt, std::nullopt, "mark", 1}};
    // The model holds details for t2 now, but this sheet is for t1: it must go on showing the bare
    // reference count.
    rig.model->setEditDetails(other);
    EXPECT_EQ(sheet.evidence(), nullptr);
    EXPECT_TRUE(shows(sheet, "3 captured"));

    // The copy keeps the attachment, so the id decides whether the evidence appears. Once it does,
    // it takes the place of the 3 captured line.
    EditDetails mine = other;
    mine.id = "t1";
    mine.prompt = "The whole prompt";
    rig.model->setEditDetails(mine);
    ASSERT_NE(sheet.evidence(), nullptr);
    EXPECT_FALSE(shows(sheet, "3 captured"));
    EXPECT_TRUE(shows(sheet, "The whole prompt"));

    // The task leaves: only the header remains.
    rig.state([](PetState& s) { s.tasks.clear(); });
    // With its task gone the sheet has no title to take, so the header falls back to a fixed word.
    EXPECT_EQ(sheet.headerTitle(), "Edit");
    EXPECT_TRUE(sheet.findChildren<SectionLabel*>().isEmpty());
    EXPECT_FALSE(shows(sheet, "The whole prompt"));
}

TEST(EditDetailsSheet, SectionTitlesAndFallbacks)
{
    ViewRig rig;
    rig.state([](PetState& s) {
        PetTask spoken = task("s", "queued", 1);
        spoken.sourceKind = "pushToTalk";
        PetTask typed = task("t", "queued", 2);
        typed.source = "";
        PetTask files = task("f", "done", 3);
        files.changedFiles = std::vector<std::string>{"a.css", "b.html"};
        PetTask loose = task("l", "done", 4);
        loose.diff = "@@ -1 +1 @@\n-old\n+new\n";
        s.tasks = {spoken, typed, files, loose};
    });
    TaskDetail spoken(*rig.model, "s", [] {});
    EXPECT_EQ(spoken.headerTitle(), "Processing…");
    EXPECT_TRUE(shows(spoken, "Unavailable"));
    EXPECT_TRUE(shows(spoken, "None"));
    // Queued, no agent, not started, no prompt: no full-prompt section at all.
    EXPECT_FALSE(shows(spoken, "Full prompt"));
    TaskDetail files(*rig.model, "f", [] {});
    // Changed files alone, without a diff, are enough for the count and for a list with one path
    // per line.
    EXPECT_TRUE(shows(files, "2 files"));
    EXPECT_TRUE(shows(files, "a.css\nb.html"));
    // A diff without a file header: the changes without a count or a path line.
    TaskDetail loose(*rig.model, "l", [] {});
    EXPECT_TRUE(shows(loose, "View changes"));
    // Looks at every label, because a count could appear with any number in front of the word.
    for (QLabel* l : loose.findChildren<QLabel*>())
        EXPECT_FALSE(l->text().endsWith("file") || l->text().endsWith("files")) << l->text().toStdString();
    // The line break that ends the diff is dropped in the label.
    EXPECT_TRUE(shows(loose, "@@ -1 +1 @@\n-old\n+new"));
}

// A person reading the diff and the prompt: states that leave the edit alone (a transcript word,
// another edit's progress) and even a new title of this edit keep both scroll places and the
// selection.
TEST(EditDetailsSheet, KeepsScrollAndSelectionWhileOtherStatesArrive)
{
    ViewRig rig;
    std::string diff = "diff --git a/page.css b/page.css\n--- a/page.css\n+++ b/page.css\n@@ -1,60 +1,60 @@\n";
    // Sixty pairs make 120 changed lines, enough for the diff to overflow its box and be scrolled.
    for (int i = 0; i < 60; ++i)
        diff += "-.rule" + std::to_string(i) + " { color: red; }\n+.rule" + std::to_string(i) + " { color: green; }\n";
    rig.state([&](PetState& s) {
        PetTask mine = task("t1", "done", 1);
        mine.diff = diff;
        mine.startedAt = 1;
        mine.hasPrompt = true;
        s.tasks = {mine, task("t2", "editing", 2)};
    });
    QWidget window;
    window.resize(900, 700);
    TaskDetail sheet(*rig.model, "t1", [] {}, true, true, &window);
    window.show();
    EditDetails details;
    details.id = "t1";
    std::string prompt;
    for (int i = 0; i < 40; ++i)
        prompt += "Line " + std::to_string(i) + " of the prompt the agent received\n";
    details.prompt = prompt;
    rig.model->setEditDetails(details);
    // Layout requests are posted, not run at once. Delivering them here gives the scroll bars
    // their ranges before they are read.
    QCoreApplication::sendPostedEvents();

    // Finds a label by a part of its text, then climbs its parents to the nearest scroll area.
    // Either pointer is null if no such pair exists.
    auto boxOf = [&](const QString& start) -> std::pair<QLabel*, QScrollArea*> {
        for (QLabel* l : sheet.findChildren<QLabel*>())
            if (l->text().contains(start))
                for (QWidget* w = l->parentWidget(); w; w = w->parentWidget())
                    if (auto area = qobject_cast<QScrollArea*>(w))
                        return {l, area};
        return {nullptr, nullptr};
    };
    auto [diffLabel, diffBox] = boxOf("-.rule0 {");
    auto [promptLabel, promptBox] = boxOf("Line 0");
    ASSERT_TRUE(diffLabel && diffBox && promptLabel && promptBox);
    // A scroll bar clamps what it is given, so the range must exceed 200 for the value set below
    // to be reached.
    ASSERT_GT(diffBox->verticalScrollBar()->maximum(), 200);
    ASSERT_GT(promptBox->verticalScrollBar()->maximum(), 100);
    diffBox->verticalScrollBar()->setValue(200);
    promptBox->verticalScrollBar()->setValue(100);
    // Filling a label with text again would lose its selection, so this also notices an update
    // that leaves the scroll place alone.
    diffLabel->setSelection(10, 20);
    ASSERT_TRUE(diffLabel->hasSelectedText());
    const QString selected = diffLabel->selectedText();

    rig.state([](PetState& s) { s.partial = "make it"; });
    rig.state([](PetState& s) { s.tasks[1].status = "done"; s.tasks[1].result = "Made it green"; });
    rig.model->setEditDetails(details); // the same answer again
    rig.state([](PetState& s) { s.tasks[0].resultTitle = "Greener rules"; });
    // Runs any layout the four updates posted, since a scroll place could be lost only at that
    // point.
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(sheet.headerTitle(), "Greener rules");
    EXPECT_TRUE(shows(sheet, "Greener rules"));
    // Compares pointers: the very same scroll area must still hold the diff, not a rebuilt one
    // scrolled to the same place.
    EXPECT_EQ(boxOf("-.rule0 {").second, diffBox);
    EXPECT_EQ(diffBox->verticalScrollBar()->value(), 200);
    EXPECT_EQ(promptBox->verticalScrollBar()->value(), 100);
    EXPECT_EQ(diffLabel->selectedText(), selected);

    // What this edit shows does change in place.
    rig.state([](PetState& s) { s.tasks[0].result = "Every rule is green now"; });
    EXPECT_TRUE(shows(sheet, "Every rule is green now"));
    EXPECT_EQ(promptBox->verticalScrollBar()->value(), 100);
}
