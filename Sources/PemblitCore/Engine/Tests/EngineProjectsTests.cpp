/*
 * Checks how the engine keeps its projects and its session file: which folders it takes, where the
 * selection goes, when the agents are started or asked, and what a load does with a file that is
 * missing, broken or unreadable. Each test calls make() itself and then runs operations that
 * return promises. outcome() gives the error text, empty on success, and settle() lets pending
 * work run before the state is read through probe(). The load tests use real files in a data
 * folder and move the clock on 200 ms where a delayed save has to be written.
 */
#include "EngineTestSupport.h"

#include <algorithm>
#include <sys/stat.h>

using namespace pemblit;
using namespace pemblit::testing;

class EngineProjects : public EngineFixture {};

TEST_F(EngineProjects, RefusesFoldersThatAreNoUsableProject)
{
    Engine& engine = make();
    // Null counts as no folder chosen, but a number gets the type error with its value quoted. The
    // root is refused although it exists and is a folder.
    const std::vector<std::pair<JSValue, std::string>> cases{
        {JSValue(""), "Choose a project folder."},
        {JSValue::null(), "Choose a project folder."},
        {JSValue("relative/path"), "Choose a project folder."},
        {JSValue("/"), "Choose a project folder."},
        {JSValue(data / "missing"), "Choose a project folder."},
        {JSValue(42), "The \"path\" argument must be of type string. Received '42'"},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(outcome(engine.addProject(path)), text) << JSON::stringifyUTF8(path);
    writeText(data / "file.txt", "x");
    EXPECT_EQ(outcome(engine.addProject(JSValue(data / "file.txt"))), "Choose a project folder.");
    // The root folder under other names.
    std::filesystem::create_symlink("/", data / "rootlink");
    // Neither name is "/" as text: this link has to be followed, and /tmp/.. has to be reduced,
    // before the check for the root can catch them.
    EXPECT_EQ(outcome(engine.addProject(JSValue(data / "rootlink"))), "Choose a project folder.");
    EXPECT_EQ(outcome(engine.addProject(JSValue("/tmp/.."))), "Choose a project folder.");
    EXPECT_TRUE(probe(engine).projects.empty());
}

TEST_F(EngineProjects, TheSameFolderTwiceOrThroughALinkIsOneProject)
{
    Engine& engine = make();
    std::filesystem::create_directories(data / "site");
    std::filesystem::create_directory_symlink(data / "site", data / "link");

    Engine::Ref first = addFolderProject("site");
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["cwd"].jsString().utf8(), data / "site");
    EXPECT_EQ((*first)["name"].jsString().utf8(), "site");
    EXPECT_TRUE(probe(engine).activeProjectId.strictEquals((*first)["id"]));

    Engine::Ref other = addFolderProject("other");
    EXPECT_TRUE(probe(engine).activeProjectId.strictEquals((*other)["id"]));

    // The link has another path but leads to the same folder, so no project is added.
    auto again = engine.addProject(JSValue(data / "link"));
    settle();
    ASSERT_TRUE(again.settled()->ok());
    // Compares references, not contents: the project object already in the list comes back.
    EXPECT_EQ(again.settled()->value(), first);
    auto trailing = engine.addProject(JSValue(data / "site/"));
    settle();
    EXPECT_EQ(trailing.settled()->value(), first);
    EXPECT_EQ(probe(engine).projects.size(), 2u);
    // Adding a known folder still selects it, which moves the selection from the other project
    // back to this one.
    EXPECT_TRUE(probe(engine).activeProjectId.strictEquals((*first)["id"]));
    EXPECT_GE(codex->starts, 1);
}

TEST_F(EngineProjects, NewProjectTakesClaudeWhenOnlyClaudeIsUsable)
{
    Engine& engine = make();
    Engine::Ref unknown = addFolderProject("a");
    EXPECT_TRUE((*unknown)["agent"].isUndefined());

    // The two states are set by hand before the project is added, because the agent is written
    // into the project at that moment. The first project, added without them, has none.
    probe(engine).codexStatus = AgentStatus::notFound();
    probe(engine).claudeStatus = AgentStatus::ready();
    Engine::Ref claudeProject = addFolderProject("b");
    EXPECT_EQ(JSON::stringifyUTF8((*claudeProject)["agent"]), R"({"agent":"claude"})");
}

TEST_F(EngineProjects, RemovingAProjectWaitsForItsEditsAndMovesTheSelection)
{
    Engine& engine = make();
    Engine::Ref a = addFolderProject("a");
    Engine::Ref b = addFolderProject("b");
    Engine::Ref c = addFolderProject("c");
    // c was added last and is therefore the selected project, so removing it also tests where the
    // selection goes.
    addTask("t1", (*c)["id"], "queued");
    EXPECT_EQ(outcome(engine.removeProject((*c)["id"])),
              "Wait for this project\xE2\x80\x99s edits to finish before removing it.");
    EXPECT_EQ(probe(engine).projects.size(), 3u);

    // A finished task no longer holds the project back; it is removed together with it.
    probe(engine).tasks[0]->set("status", "done");
    EXPECT_EQ(outcome(engine.removeProject((*c)["id"])), "");
    EXPECT_TRUE(probe(engine).tasks.empty());
    EXPECT_TRUE(probe(engine).activeProjectId.strictEquals((*b)["id"]));

    // An unknown id is ignored and leaves the selection as it was.
    engine.selectProject(JSValue("nobody"));
    EXPECT_TRUE(probe(engine).activeProjectId.strictEquals((*b)["id"]));
    // a is not the selected project, so its removal does not touch the selection. Removing b, the
    // last one left, sets it to null.
    EXPECT_EQ(outcome(engine.removeProject((*a)["id"])), "");
    EXPECT_TRUE(probe(engine).activeProjectId.strictEquals((*b)["id"]));
    EXPECT_EQ(outcome(engine.removeProject((*b)["id"])), "");
    EXPECT_TRUE(probe(engine).activeProjectId.isNull());
}

TEST_F(EngineProjects, ClearEditsKeepsUnfinishedTasksAndOtherProjects)
{
    Engine& engine = make();
    Engine::Ref a = addFolderProject("a");
    Engine::Ref b = addFolderProject("b");
    addTask("done", (*a)["id"], "done");
    addTask("queued", (*a)["id"], "queued");
    addTask("failed", (*a)["id"], "failed");
    addTask("other", (*b)["id"], "done");
    EXPECT_EQ(outcome(engine.clearEdits((*a)["id"])), "");
    std::vector<std::string> left;
    for (const Engine::Ref& task : probe(engine).tasks)
        left.push_back((*task)["id"].jsString().utf8());
    // In project a both "done" and "failed" count as finished, so only the queued task stays. The
    // done task of b is untouched, and the order is kept.
    EXPECT_EQ(left, (std::vector<std::string>{"queued", "other"}));
}

TEST_F(EngineProjects, ConnectCallsDuringAnAttemptShareIt)
{
    Engine& engine = make();
    // Holds the agent's start open, so that the second connect comes while the first is still
    // under way.
    JSPromise<void> starting(loop);
    codex->startResult = starting;
    JSPromise<void> first = engine.connect();
    JSPromise<void> second = engine.connect();
    EXPECT_TRUE(first == second);
    EXPECT_EQ(codex->starts, 1);
    starting.resolve();
    settle();
    EXPECT_TRUE(probe(engine).connected);
    EXPECT_EQ(probe(engine).status.jsString().utf8(), "Ready when you are");

    // The next start fails at once. connected is put back by hand, because the first attempt left
    // it true.
    codex->startResult = JSPromise<void>::rejected(JSError("spawn codex ENOENT"), loop);
    probe(engine).connected = false;
    EXPECT_EQ(outcome(engine.connect()), "spawn codex ENOENT");
    // The finished attempt is not shared: this one started the agent again.
    EXPECT_EQ(codex->starts, 2);
    // Searches from the end, as the first attempt may have left agents events too and only the
    // newest tells of this failure. The ENOENT of the start is reported there as not_found.
    const auto agents = std::find_if(events.rbegin(), events.rend(),
                                     [](const EngineEvent& event) { return event.kind == EngineEvent::Kind::agents; });
    ASSERT_NE(agents, events.rend());
    EXPECT_EQ(JSON::stringifyUTF8(agents->object["codex"]), R"({"status":"not_found"})");
}

// Connecting refreshes the models; the check that connected shares that refresh, so Claude
// Code is asked once.
TEST_F(EngineProjects, CheckThatConnectsAsksClaudeOnce)
{
    Engine& engine = make();
    addFolderProject("site");
    // Codex was not ready when the project came: nothing connected then.
    probe(engine).connected = false;
    // Both counters go back to 0, so that what the project's arrival already asked or started is
    // not counted.
    claude->statusChecks = codex->starts = 0;
    claude->readiness = AgentStatus::ready();
    EXPECT_EQ(outcome(engine.checkAgents()), "");
    EXPECT_TRUE(probe(engine).connected);
    EXPECT_EQ(claude->statusChecks, 1);
    EXPECT_EQ(outcome(engine.checkAgents()), "");
    EXPECT_EQ(claude->statusChecks, 2) << "a later check asks again";
    // Still 1 after two checks: the second found the engine connected and started nothing.
    EXPECT_EQ(codex->starts, 1);
}

class EngineLoad : public EngineFixture {};

TEST_F(EngineLoad, AMissingFileLoadsSilentlyAndAValidOneIsRestored)
{
    Engine& engine = make();
    EXPECT_EQ(outcome(engine.load()), "");
    EXPECT_EQ(engine.error().utf8(), "");

    writeText(data / "session.json",
              R"({"config":{"codingModel":"m"},"projects":[{"id":"p","cwd":"/x","name":"x"}],)"
              R"("activeProjectId":"p","tasks":[{"id":"t","projectId":"p","status":"done"},)"
              R"({"id":"waiting","projectId":"p","status":"pending","contexts":[{"imagePath":"/c/1.jpg"}]}]})");
    // Another engine reads the file just written, since the first had done its load before the
    // file existed. From here on only this one is used.
    Engine& again = make();
    EXPECT_EQ(outcome(again.load()), "");
    EXPECT_EQ(probe(again).projects.size(), 1u);
    // The file holds two tasks. The finished one is restored; the pending one is dropped, and the
    // path of its capture goes to removedCaptures.
    ASSERT_EQ(probe(again).tasks.size(), 1u);
    EXPECT_EQ(probe(again).removedCaptures, (std::vector<JSString>{"/c/1.jpg"}));
    EXPECT_EQ(again.configuration()["codingModel"].jsString().utf8(), "m");
}

TEST_F(EngineLoad, InvalidJSONIsCopiedAsideThenSavedOver)
{
    writeText(data / "session.json", "{not json");
    Engine& engine = make();
    EXPECT_EQ(outcome(engine.load()), "");
    EXPECT_EQ(engine.error().utf8(), "Saved edits could not be loaded.");
    int copies = 0;
    // rfind with position 0 matches only at the start of the name, so a copy is found whatever
    // follows "corrupt-".
    for (const auto& entry : std::filesystem::directory_iterator(data.path()))
        if (entry.path().filename().string().rfind("session.json.corrupt-", 0) == 0) {
            ++copies;
            EXPECT_EQ(readText(entry.path().string()), "{not json");
        }
    EXPECT_EQ(copies, 1);
    // Once the copy exists the broken file may be replaced, and the delayed save does so without
    // any further change to the engine.
    advanceBy(200);
    settle();
    // The first 10 characters are exactly {"config": and so tell a new save from the old text.
    EXPECT_EQ(readText(data / "session.json").substr(0, 10), R"({"config":)");
}

TEST_F(EngineLoad, AnUnreadableSessionFileIsNeverSavedOver)
{
    if (::geteuid() == 0) {
        // Root reads any file; a folder in the file's place stands in for an unreadable file.
        std::filesystem::create_directories(data / "session.json");
        writeText(data / "session.json/inside", "kept");
    } else {
        writeText(data / "session.json", "kept");
        ::chmod((data / "session.json").c_str(), 0);
    }
    Engine& engine = make();
    EXPECT_EQ(outcome(engine.load()), "");
    EXPECT_EQ(engine.error(), Engine::keptSessionText());
    EXPECT_NE(engine.error().utf8().find("kept as it is"), std::string::npos);
    // The notice must also reach the published state, not only error().
    ASSERT_FALSE(states().empty());
    EXPECT_EQ(states().back()["error"].jsString(), Engine::keptSessionText());

    EXPECT_NE(engine.error().utf8().find("session.json.unsaved"), std::string::npos);

    // This run's work is saved beside the kept file, owner-only, and the save succeeds.
    addFolderProject("site");
    advanceBy(200);
    settle();
    EXPECT_EQ(outcome(engine.save()), "");
    // A save that succeeds does not take the notice away.
    EXPECT_EQ(engine.error(), Engine::keptSessionText());
    // With its permissions at 0 the file cannot be read back, so only its presence is checked. The
    // folder used for root can be looked into, so there the text is compared.
    if (::geteuid() == 0)
        EXPECT_EQ(readText(data / "session.json/inside"), "kept");
    else
        EXPECT_TRUE(exists(data / "session.json"));
    const std::string unsaved = readText(data / "session.json.unsaved");
    EXPECT_NE(unsaved.find("\"site\""), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat((data / "session.json.unsaved").c_str(), &info), 0);
    // The mask 0777 cuts off the bits for the file type; 0600 leaves reading and writing to the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(EngineLoad, AnEarlierRunsUnsavedWorkIsMovedAsideNotReplaced)
{
    // A folder in the place of session.json cannot be read as a file, so this run saves to
    // session.json.unsaved, where an earlier run's work already lies.
    std::filesystem::create_directories(data / "session.json");
    writeText(data / "session.json.unsaved", "earlier run");
    Engine& engine = make();
    EXPECT_EQ(outcome(engine.load()), "");
    addFolderProject("site");
    advanceBy(200);
    settle();
    EXPECT_EQ(outcome(engine.save()), "");
    int earlier = 0;
    // The hyphen keeps this run's own session.json.unsaved out of the count, and a moved file adds
    // 1 only if it still holds the old text.
    for (const auto& entry : std::filesystem::directory_iterator(data.path()))
        if (entry.path().filename().string().rfind("session.json.unsaved-", 0) == 0)
            earlier += readText(entry.path().string()) == "earlier run";
    EXPECT_EQ(earlier, 1);
    EXPECT_NE(readText(data / "session.json.unsaved").find("\"site\""), std::string::npos);
}

TEST_F(EngineLoad, ACorruptFileThatCannotBeCopiedAsideIsNeverSavedOver)
{
    // A data folder so deep that "session.json.next" still fits in a path but no corrupt copy
    // beside the file does: the file reads, fails to parse, and cannot be copied aside.
    std::string deep = data.path();
    // From a folder of 4056 characters, /session.json.next comes to 4074 and /session.json.unsaved
    // to 4077, while the corrupt copy has 4078 before its suffix even begins. The margin is
    // narrow: with a smaller target the copy could fit, with a larger one the other files might
    // not.
    constexpr size_t target = 4056;
    // Adds folder names of at most 200 characters, each with a slash, which is the 1 taken off.
    // The path ends at 4056, or at 4055 when a single character is left, too little for a slash
    // and a name. The data path must start out shorter than the target, as the subtraction is
    // unsigned and would wrap.
    while (target - deep.size() > 1)
        deep += "/" + std::string(std::min<size_t>(200, target - deep.size() - 1), 'd');
    std::filesystem::create_directories(deep);
    writeText(deep + "/session.json", "{not json");

    Engine& engine = make(deep);
    EXPECT_EQ(outcome(engine.load()), "");
    EXPECT_EQ(engine.error(), Engine::keptSessionText());
    addFolderProject("site");
    advanceBy(200);
    settle();
    // The broken text is the only copy there is, so it must outlive both the new project and the
    // delayed save.
    EXPECT_EQ(readText(deep + "/session.json"), "{not json");
    EXPECT_EQ(engine.error(), Engine::keptSessionText());
    // No partial corrupt copy and no temporary file may be left behind. The unsaved file is
    // allowed here but not required.
    for (const auto& entry : std::filesystem::directory_iterator(deep)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "session.json" || name == "session.json.unsaved") << name;
    }
}
