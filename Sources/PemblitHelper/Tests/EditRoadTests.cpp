// The whole edit road through the built helper: a spoken push-to-talk request with one ink
// mark goes to fake transcription and card-title services, becomes a task, is edited by a fake
// agent in a real git project and survives a restart. Real time; every wait has a deadline.

#include "EditRoadSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace pemblit::road {
namespace {

const std::string fakes = std::string(PEMBLIT_SOURCE_DIR) + "/Sources/PemblitHelper/Tests/fakes";
const char* const pixel =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
// The project file before and after the edit. SetUp commits the first, and the test compares the
// whole file with the second, so a partial or extra edit fails.
const std::string original = "<h1>Hello</h1>\n";
const std::string edited = "<h1>Hello, edited</h1>\n";

// Milliseconds since the epoch, as a double because the messages carry JS numbers. The test adds
// small offsets to one reading, which puts speech, mark and stop on a single timeline.
double wallNow()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Gives back the raw status of std::system, so callers only compare it with 0. The command goes
// through a shell, which is why the callers put paths in single quotes.
int run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// One combination to run. The agent's name also serves as the expected value in the task and as
// the key looked for in the agents' log.
struct Road {
    const char* agent;
    bool review;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages instead of raw bytes.
void PrintTo(const Road& road, std::ostream* out)
{
    *out << road.agent << (road.review ? " with review" : " without review");
}

// The suffix of each test's name. It must be unique and made of letters, digits or underscores:
// {"codex", true} gives codexWithReview.
std::string roadName(const ::testing::TestParamInfo<Road>& info)
{
    return std::string(info.param.agent) + (info.param.review ? "WithReview" : "WithoutReview");
}

// A fresh folder tree, git project and fake service process for each combination, so no run sees
// another's saved session or logs.
class EditRoadTest : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override
    {
        node = folderOnPath("node");
        // A skip here returns from SetUp and also keeps the test body from running, so a machine
        // without these tools reports a skip and not a failure.
        if (node.empty()) GTEST_SKIP() << "node is not on PATH";
        if (folderOnPath("git").empty()) GTEST_SKIP() << "git is not on PATH";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(home + "/.local/bin");
        std::filesystem::create_directories(project);
        // Codex is found on PATH, Claude Code at its place under HOME.
        std::filesystem::create_symlink(fakes + "/codex", bin + "/codex");
        std::filesystem::create_symlink(fakes + "/claude", home + "/.local/bin/claude");
        FileContents::write(project + "/index.html", original);
        // The identity is passed on the command line, so the commit works where git has no user
        // configured.
        const std::string git = "git -C '" + project + "' -c user.name=Road -c user.email=road@example.com ";
        ASSERT_EQ(run(git + "init -q"), 0);
        ASSERT_EQ(run(git + "add index.html"), 0);
        ASSERT_EQ(run(git + "commit -q -m start"), 0);
        // The constructor waits for the script to print its port, so url() is usable once this
        // returns. environment() depends on that and may only be called afterwards.
        services.emplace(
            node + "/node", std::string(PEMBLIT_SOURCE_DIR) + "/Tests/Support/fakes/services.js",
            process::ChildProcess::Environment{{"FAKE_LOG", serviceLog}, {"PATH", node + ":/usr/bin:/bin"},
                                               {"FAKE_TRANSCRIPT", "Change the heading text"},
                                               {"FAKE_TITLE", "Heading text change"}},
            root.path());
        // The port stays 0 when no line came within the constructor's ten seconds.
        ASSERT_GT(services->port, 0) << "the fake services did not start";
    }

    // The saved task of this id, none when session.json lacks it.
    std::optional<JSValue> savedTask(const std::string& id) const
    {
        // Reads the file anew on each call, so the result is what is on disk now. Call it after
        // the helper has exited, when its last save is done.
        const JSValue saved = JSON::parse(std::string_view(FileContents::read(data + "/session.json")));
        for (size_t i = 0; i < length(saved["tasks"]); ++i)
            if (text(element(saved["tasks"], i)["id"]) == id) return element(saved["tasks"], i);
        return std::nullopt;
    }

    process::ChildProcess::Environment environment() const
    {
        // `bin` comes first so that the fake codex is found before an installed one. Both helper
        // runs get the same data folder, which is how the second one finds the first one's task.
        return {{"PATH", bin + ":" + node + ":/usr/bin:/bin"},
                {"HOME", home},
                {"PEMBLIT_DATA_DIR", data},
                {"PEMBLIT_OPENAI_URL", services->url()},
                {"FAKE_AGENT_LOG", agentLog}};
    }

    // Declared first because the paths below are built from it, and destroyed last, after the
    // service process that works inside it.
    TempFolder root;
    std::string bin = root / "bin";
    std::string home = root / "home";
    std::string project = root / "project";
    std::string data = root / "data";
    std::string serviceLog = root / "services.log";
    std::string agentLog = root / "agents.log";
    std::string node;
    // Optional because it can start only after SetUp has found node.
    std::optional<FakeServices> services;
};

JSValue firstTask(const JSValue& state)
{
    return element(state["tasks"], 0);
}

// Asks for exactly one task, so a request that produced two would never match and the wait would
// run out.
bool hasTaskWithStatus(const JSValue& state, const std::string& status)
{
    return length(state["tasks"]) == 1 && text(firstTask(state)["status"]) == status;
}

TEST_P(EditRoadTest, SpokenRequestWithOneMarkIsEditedAndKept)
{
    const Road road = GetParam();
    const std::string agent = road.agent;
    // Kept outside the block below because the checks after the restart look for the same task.
    std::string taskId;
    {
        HelperUnderTest helper(environment(), root.path());
        // The messages travel down one stream in order, so review is set before any request is
        // made, without waiting for a reply.
        helper.send(JSObject{{"type", "setReview"}, {"on", road.review}});
        helper.send(JSObject{{"type", "setKey"}, {"key", "sk-road"}});
        helper.send(JSObject{{"type", "addProject"}, {"cwd", project}});
        auto added = helper.nextState([](const JSValue& state) { return length(state["projects"]) == 1; });
        ASSERT_TRUE(added) << helper.tail();
        // The helper assigns the id, so it has to be read from the state before the project's
        // agent can be changed.
        const JSValue projectId = element((*added)["projects"], 0)["id"];
        // Nothing is sent for codex: that run relies on it being the agent a new project gets, and
        // the finished task's agent is checked further down.
        if (agent == "claude") {
            helper.send(JSObject{
                {"type", "setProjectAgent"}, {"id", projectId}, {"agent", JSObject{{"agent", "claude"}}}});
            ASSERT_TRUE(helper.nextState([](const JSValue& state) {
                return text(element(state["projects"], 0)["agent"]["agent"]) == "claude";
            })) << helper.tail();
        }

        helper.send(JSObject{{"type", "listen"}, {"id", "r1"}, {"pushToTalk", true}});
        // Speech is sent only after the helper has asked for audio for this request.
        ASSERT_TRUE(helper.nextOfType("audioStart", "r1")) << helper.tail();
        // All times hang on this reading: the mark at +10 lies inside the speech, which was last
        // voiced at +350 and ends at +400, before the stop at +450.
        const double start = wallNow();
        helper.send(JSObject{{"type", "speechStart"}, {"at", start}, {"id", "r1"}});
        // The service log must later report exactly these three chunks, so a lost or repeated one
        // shows.
        for (int chunk = 0; chunk < 3; ++chunk)
            helper.send(JSObject{{"type", "audio"}, {"data", "AAAAAAAAAAAAAAAA"}});
        helper.send(JSObject{{"type", "mark"},
                             {"requestId", "r1"},
                             {"number", 1},
                             {"at", start + 10},
                             {"shape", "circle"},
                             {"data", pixel}});
        helper.send(JSObject{{"type", "speechEnd"},
                             {"at", start + 400},
                             {"lastVoicedAt", start + 350},
                             {"id", "r1"},
                             {"marks", 1}});
        helper.send(JSObject{{"type", "stop"}, {"id", "r1"}, {"at", start + 450}, {"marks", 1}});
        // event() also looks through lines already read, so the order in which this one arrives
        // among others does not matter.
        ASSERT_TRUE(helper.event("audioStop", "r1")) << helper.tail();

        if (road.review) {
            auto pending =
                helper.nextState([](const JSValue& state) { return hasTaskWithStatus(state, "pending"); });
            ASSERT_TRUE(pending) << helper.tail();
            // Taken when the test reads the pending state, slightly after the helper entered it.
            // The measured wait can therefore come out shorter than the countdown, which the lower
            // bound of 2500 ms allows for.
            const Clock::time_point pendingSince = Clock::now();
            const JSValue task = firstTask(*pending);
            EXPECT_EQ(text(task["source"]), "Change the heading text");
            EXPECT_EQ(task["references"].toNumber(), 1) << "the mark belongs to the task";
            EXPECT_EQ(length(task["review"]["marks"]), 1u);
            ASSERT_TRUE(helper.event("marksPending", "r1")) << helper.tail();
            // The card-title service names the card while it waits.
            auto titled = helper.nextState([](const JSValue& state) {
                return text(firstTask(state)["previewTitle"]) == "Heading text change";
            });
            ASSERT_TRUE(titled) << helper.tail();
            // The title must arrive while the task is still waiting, not after it was let through.
            EXPECT_EQ(text(firstTask(*titled)["status"]), "pending");
            // Either status proves that the countdown ended, so the test does not depend on
            // catching the task while it is still queued. The deadline of 8 s leaves room beyond
            // the 3 s countdown.
            auto queued = helper.nextState(
                [](const JSValue& state) {
                    const std::string status = text(firstTask(state)["status"]);
                    return status == "queued" || status == "editing";
                },
                8s);
            ASSERT_TRUE(queued) << helper.tail();
            const auto waited = Clock::now() - pendingSince;
            EXPECT_GE(waited, 2500ms) << "the review countdown runs 3000 ms";
            EXPECT_LE(waited, 6000ms);
            ASSERT_TRUE(helper.event("marksSettled", "r1")) << helper.tail();
            EXPECT_EQ((*helper.event("marksSettled", "r1"))["committed"], JSValue(true));
        } else {
            auto queued = helper.nextState([](const JSValue& state) {
                const std::string status = text(firstTask(state)["status"]);
                return length(state["tasks"]) == 1 && (status == "queued" || status == "editing");
            });
            ASSERT_TRUE(queued) << helper.tail();
            EXPECT_EQ(text(firstTask(*queued)["source"]), "Change the heading text");
            auto settled = helper.event("marksSettled", "r1");
            ASSERT_TRUE(settled) << helper.tail();
            EXPECT_EQ((*settled)["committed"], JSValue(true));
            // Lines that earlier waits skipped are kept in `seen`, so a brief pending state would
            // still be found there. The zero deadline adds no waiting for new ones.
            EXPECT_FALSE(
                helper.anyState([](const JSValue& state) { return hasTaskWithStatus(state, "pending"); }, 0s))
                << "without review nothing waits";
        }

        // The wait for queued may already have consumed the editing state, so this one has to look
        // back as well as ahead.
        ASSERT_TRUE(helper.anyState([](const JSValue& state) { return hasTaskWithStatus(state, "editing"); }))
            << helper.tail();
        auto done =
            helper.nextState([](const JSValue& state) { return hasTaskWithStatus(state, "done"); }, 15s);
        ASSERT_TRUE(done) << helper.tail();
        const JSValue task = firstTask(*done);
        taskId = text(task["id"]);
        EXPECT_EQ(text(task["outcome"]), "applied");
        // Only Codex reports a diff during its turn; Claude Code's edits show as changed files.
        if (agent == "codex") {
            EXPECT_NE(text(task["diff"]).find("diff --git a/index.html b/index.html"), std::string::npos)
                << JSON::stringifyUTF8(task);
            EXPECT_NE(text(task["diff"]).find("+<h1>Hello, edited</h1>"), std::string::npos);
        } else {
            EXPECT_EQ(text(task["diff"]), "");
        }
        EXPECT_EQ(length(task["changedFiles"]), 1u) << JSON::stringifyUTF8(task["changedFiles"]);
        // Searches for the name instead of comparing, so the path may be reported in relative or
        // absolute form.
        EXPECT_NE(text(element(task["changedFiles"], 0)).find("index.html"), std::string::npos);
        EXPECT_EQ(text(task["agent"]["agent"]), agent);
        EXPECT_EQ(FileContents::read(project + "/index.html"), edited);
        // `git diff --quiet` exits with 0 when nothing differs, so a non-zero status means the
        // edit is in the working tree and was not committed.
        EXPECT_NE(run("git -C '" + project + "' diff --quiet -- index.html"), 0) << "git sees the edit";

        // The end of input is the normal way to stop. The helper must be gone before the logs and
        // the session file are read and before a second one opens the same data folder.
        helper.closeInput();
        EXPECT_EQ(helper.exitStatus(), std::optional<int>(0));
    }

    // The services saw the whole conversation; the agent that ran is the project's.
    const std::string services = FileContents::read(serviceLog);
    // Here `services` is the log's text and hides the fixture's process. Each fragment stands for
    // one step: connection, key, session set-up, audio, commit and the title request.
    for (const char* seen :
         {"\"upgrade\":\"/v1/realtime?intent=transcription\"", "\"auth\":\"Bearer sk-road\"",
          "session.update", "\"chunks\":3", "input_audio_buffer.commit", "POST /v1/responses"})
        EXPECT_NE(services.find(seen), std::string::npos) << seen << "\n" << services;
    const std::string agents = FileContents::read(agentLog);
    // For codex this looks for {"codex": in the log, so a run by the other agent does not pass.
    EXPECT_NE(agents.find("{\"" + agent + "\":"), std::string::npos) << agents;

    EXPECT_TRUE(savedTask(taskId)) << FileContents::read(data + "/session.json").substr(0, 2000);

    HelperUnderTest restarted(environment(), root.path());
    restarted.send(JSObject{{"type", "dismissError"}});
    // Matching the id as well as the status shows that this is the saved task and not a new one.
    auto loaded = restarted.nextState([&](const JSValue& state) {
        return hasTaskWithStatus(state, "done") && text(firstTask(state)["id"]) == taskId;
    });
    ASSERT_TRUE(loaded) << restarted.tail();
    EXPECT_EQ(text(firstTask(*loaded)["outcome"]), "applied");
    restarted.closeInput();
    EXPECT_EQ(restarted.exitStatus(), std::optional<int>(0));
    // Read again after the second exit, since that helper may have written the file too; its save
    // must not drop or alter the finished task.
    auto kept = savedTask(taskId);
    ASSERT_TRUE(kept) << "a restart keeps the task\n" << FileContents::read(data + "/session.json").substr(0, 2000);
    EXPECT_EQ(text((*kept)["status"]), "done");
    EXPECT_EQ(text((*kept)["outcome"]), "applied");
}

// Both agents with and without review, four runs in all.
INSTANTIATE_TEST_SUITE_P(BothAgents, EditRoadTest,
                         ::testing::Values(Road{"codex", true}, Road{"claude", true}, Road{"codex", false},
                                           Road{"claude", false}),
                         roadName);

} // namespace
} // namespace pemblit::road
