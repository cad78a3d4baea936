/*
 * Checks the values PetState and PetTask compute from their stored fields: agent choice and label,
 * active project, live transcript, task lists, titles, status display and file changes. States are
 * built directly in memory, with no JSON involved. Several tests change one state step by step, so
 * their expectations depend on the order of the statements, and tasks are addressed by their index
 * in the list.
 */
#include "Pemblit/State/PetState.h"
#include "AppSupport/PetTaskOf.h"
#include "Support/IdsOf.h"

#include <gtest/gtest.h>

using namespace Pemblit;
using pemblit::testsupport::idsOf;

namespace {

// The title is derived from the id, so a test can predict it; leaving createdAt out makes an
// undated task.
PetTask task(const std::string& id, const std::string& status, std::optional<double> createdAt = std::nullopt)
{
    return testsupport::petTask(id, "title " + id, status, createdAt);
}

// The effort argument becomes the model's default effort. The list of offered efforts is fixed to
// "low", whatever default is passed.
ModelOption model(const std::string& agent, const std::string& id, std::optional<bool> isDefault,
                  std::optional<std::string> effort = std::nullopt)
{
    return ModelOption{agent, id, "Name " + id, "", {"low"}, effort, std::nullopt, isDefault};
}

} // namespace

TEST(PetStateDerived, ChoiceAndLabel)
{
    PetState s;
    Project bare{"p", "/p", "P", std::nullopt};
    s.models = {model("codex", "c1", false), model("claude", "k1", true)};
    AgentChoice none = s.choice(bare);
    // A project without its own agent gets codex, even though the only default model so far
    // belongs to claude. c1 is not marked as default, so no model is chosen and the label falls
    // back to the agent's name.
    EXPECT_EQ(none, (AgentChoice{"codex", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(s.label(none), "Codex");

    s.models.push_back(model("codex", "c2", true, "xhigh"));
    AgentChoice byDefault = s.choice(bare);
    // Now codex has a default model, so it is picked, and its default effort appears in the label.
    EXPECT_EQ(byDefault.model, "c2");
    EXPECT_EQ(s.label(byDefault), "Name c2 XHigh");

    // A model id that is not in the list is shown as it stands, still followed by the effort's
    // label.
    EXPECT_EQ(s.label(AgentChoice{"claude", "unknown-model", "xhigh", std::nullopt}), "unknown-model XHigh");
    EXPECT_EQ(s.label(AgentChoice{"claude", std::nullopt, std::nullopt, std::nullopt}), "Claude Code");
    // c2 is listed, but under codex; for claude it counts as unknown, so the bare id appears
    // instead of "Name c2".
    EXPECT_EQ(s.label(AgentChoice{"claude", "c2", std::nullopt, std::nullopt}), "c2") << "agent must match too";

    Project own{"q", "/q", "Q", AgentChoice{"claude", "k1", "medium", std::nullopt}};
    // The project's own choice wins over the defaults. The effort is labelled even though k1
    // offers just "low": the label does not check it against the model's list.
    EXPECT_EQ(s.label(s.choice(own)), "Name k1 Med");
}

TEST(PetStateDerived, EffortLabels)
{
    // "medium" and "xhigh" have special forms. Other texts get a capital on each word and lower
    // case after it, so "very HIGH" becomes "Very High", and an empty effort stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"low", "Low"}, {"medium", "Med"}, {"xhigh", "XHigh"}, {"ultra", "Ultra"},
        {"minimal", "Minimal"}, {"very HIGH", "Very High"}, {"", ""},
    };
    for (auto [effort, label] : cases)
        EXPECT_EQ(ModelOption::effortLabel(effort), label) << effort;
}

TEST(PetStateDerived, ActiveProjectAndTranscript)
{
    PetState s;
    s.projects = {Project{"a", "/a", "A", std::nullopt}};
    EXPECT_FALSE(s.activeProject());
    // An id that matches no project gives no active project, the same as no id at all.
    s.activeProjectId = "missing";
    EXPECT_FALSE(s.activeProject());
    s.activeProjectId = "a";
    EXPECT_EQ(s.activeProject()->cwd, "/a");

    s.partial = "  \n ";
    s.partialVoiceRequestId = "r1";
    // The request id matches here, but a transcript of nothing but white space counts as none.
    EXPECT_FALSE(s.liveTranscript("r1"));
    s.partial = " hello there\n";
    EXPECT_EQ(s.liveTranscript("r1"), "hello there");
    // The transcript belongs to one voice request: another id, or no id, gets nothing although
    // text is present.
    EXPECT_FALSE(s.liveTranscript("r2"));
    EXPECT_FALSE(s.liveTranscript(std::nullopt));
}

TEST(PetStateDerived, TaskListsAndOrder)
{
    PetState s;
    s.tasks = {task("undated1", "queued"), task("old", "editing", 10), task("same1", "pending", 20),
               task("same2", "queued", 20), task("undated2", "editing"), task("done", "done", 30),
               task("gone", "queued", 40)};
    s.tasks[1].projectId = "p";
    // Dates run from 40 down to 20, and undated tasks come last. Equal or missing dates keep their
    // list order, so same1 stays before same2. The task "old" is absent because it was given a
    // project above.
    EXPECT_EQ(idsOf(s.activeTasksNewestFirst()),
              (std::vector<std::string>{"gone", "done", "same1", "same2", "undated1", "undated2"}))
        << "no active project lists the tasks without a project";

    CardExit::Phases leaving{{"gone", CardExit::Phase::gone}};
    // This list takes tasks of any project, so "old" is back. "gone" is dropped for its exit phase
    // although it is queued, and "done" is dropped because it has finished and has no exit phase.
    EXPECT_EQ(idsOf(s.petTasksNewestFirst(leaving)),
              (std::vector<std::string>{"same1", "same2", "old", "undated1", "undated2"}));
    for (CardExit::Phase p : {CardExit::Phase::holding, CardExit::Phase::fading}) {
        leaving["done"] = p;
        // While its card is holding or fading, a finished task stays listed. It leads because its
        // date, 30, is the newest left once "gone" is excluded.
        EXPECT_EQ(idsOf(s.petTasksNewestFirst(leaving)).front(), "done");
    }
    EXPECT_TRUE(s.editsRunning());
    // Two tasks are editing, at indexes 1 and 4. One is marked as applied and the other moves to
    // verifying; neither then counts as a running edit, nor do the queued and pending ones.
    s.tasks[1].appliedAt = 1;
    s.tasks[4].status = "verifying";
    EXPECT_FALSE(s.editsRunning());
}

TEST(PetTaskDerived, TitlesAndStatus)
{
    PetTask t = task("a", "queued");
    EXPECT_EQ(t.petTitle(), "title a");
    t.sourceKind = "pushToTalk";
    t.resultTitle = "Result";
    // A spoken task hides its own title until it is finished. The result title is already set
    // here, but displayTitle shows it only after the status becomes done.
    EXPECT_EQ(t.petTitle(), "Processing…");
    EXPECT_EQ(t.displayTitle(), "Processing…");
    t.status = "done";
    EXPECT_EQ(t.displayTitle(), "Result");

    struct Row {
        const char* status;
        std::optional<std::string> outcome;
        bool applied;
        const char* title;
        const char* icon;
        StatusTint tint;
    };
    // An applied time changes the title and icon of a task that is still editing. A status without
    // a special case is capitalised as one word, which is why "needsInput" reads "Needsinput".
    const Row rows[] = {
        {"editing", std::nullopt, false, "Editing", "circle.dotted", StatusTint::accent},
        {"editing", std::nullopt, true, "Applied", "checkmark.circle.fill", StatusTint::accent},
        {"done", "noChange", false, "No changes", "checkmark.circle.fill", StatusTint::secondary},
        {"done", std::nullopt, false, "Applied", "checkmark.circle.fill", StatusTint::accent},
        {"interrupted", std::nullopt, false, "Stopped", "circle.dotted", StatusTint::secondary},
        {"failed", std::nullopt, false, "Needs attention", "exclamationmark.circle", StatusTint::error},
        {"verifying", std::nullopt, false, "Verifying", "circle.dotted", StatusTint::secondary},
        {"needsInput", std::nullopt, false, "Needsinput", "circle.dotted", StatusTint::secondary},
    };
    for (const Row& r : rows) {
        // A new task for each row keeps an outcome or applied time from carrying over to the next
        // one.
        PetTask x = task("x", r.status);
        x.outcome = r.outcome;
        if (r.applied)
            x.appliedAt = 5;
        EXPECT_EQ(x.statusTitle(), r.title) << r.status;
        EXPECT_EQ(x.statusIcon(), r.icon) << r.status;
        EXPECT_EQ(x.statusTint(), r.tint) << r.status;
    }
}

TEST(PetTaskDerived, FileChanges)
{
    PetTask t = task("a", "done");
    EXPECT_TRUE(t.fileChanges().empty());

    t.diff = "diff --git a/src/one.ts b/src/one.ts\nindex 1..2 100644\n--- a/src/one.ts\n+++ b/src/one.ts\n"
             "@@ -1 +1 @@\n-a\n+b\n"
             "diff --git a/two.css b/two.css\nnew file mode 100644\n--- /dev/null\n+++ b/two.css\n@@ -0,0 +1 @@\n+x\n"
             "diff --git a/old.txt b/old.txt\ndeleted file mode 100644\n--- a/old.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-y\n"
             "diff --git a/bin.png b/bin.png\nBinary files differ\n";
    // "one.ts" matches the diff's src/one.ts by file name and is not added again. "third.md" is
    // not in the diff, so both of its entries are appended, duplicates included.
    t.changedFiles = std::vector<std::string>{"one.ts", "third.md", "third.md"};
    // Names lose their folders and bodies start at the first @@ line, without the final newline.
    // old.txt is named although its new side is /dev/null, and the binary file has an empty body.
    std::vector<FileChange> expected = {
        {"one.ts", "@@ -1 +1 @@\n-a\n+b"}, {"two.css", "@@ -0,0 +1 @@\n+x"}, {"old.txt", "@@ -1 +0,0 @@\n-y"},
        {"bin.png", ""},                   {"third.md", ""},                  {"third.md", ""},
    };
    EXPECT_EQ(t.fileChanges(), expected);

    t.diff = "  just some text\n";
    t.changedFiles = std::vector<std::string>{"a.txt"};
    // Text without a diff header is kept as one trimmed, nameless change, ahead of the listed
    // files.
    EXPECT_EQ(t.fileChanges(), (std::vector<FileChange>{{"", "just some text"}, {"a.txt", ""}}));
}
