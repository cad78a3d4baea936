/*
 * Covers the engine's basics: the state it publishes, the parts it insists on at construction, the
 * order of its listeners, debounced saving, error texts, EngineMap keys and the release of mark
 * captures. The fixture builds the engine through make, records events that states reads back, and
 * drives a manual loop whose clock the tests move with advanceBy. Private members are reached
 * through probe.
 */
#include "EngineTestSupport.h"

#include "PemblitCore/Clients/FetchError.h"
#include "Support/PlainText.h"

#include <cmath>
#include <functional>
#include <stdexcept>

using namespace pemblit;
using namespace pemblit::testing;

using testsupport::json;

class EngineCore : public EngineFixture {};

TEST_F(EngineCore, FreshEnginePublishesItsInitialState)
{
    make().publish(false);
    ASSERT_EQ(states().size(), 1u);
    // Comparing the JSON text fixes the key order as well as the values, so a renamed, added or
    // reordered field fails here.
    EXPECT_EQ(json(states()[0]),
              R"({"tasks":[],"reviewDelay":3000,"projects":[],"activeProjectId":null,"models":[],)"
              R"("claudeReady":false,"config":{"cwd":""},"listening":false,"connected":false,"partial":"",)"
              R"("status":"Add a project to begin","error":"","hasKey":false})");
}

TEST_F(EngineCore, RefusesToStartWithoutAnyOfItsParts)
{
    struct Case {
        const char* missing;
        std::function<void(Engine::Options&)> remove;
    };
    // Each row takes one part out of otherwise complete options, and its label must turn up in the
    // exception text. The two agent rows show that one missing table is enough to refuse.
    const std::vector<Case> cases = {
        {"summarizer", [](Engine::Options& o) { o.summarize = nullptr; }},
        {"source lookup", [](Engine::Options& o) { o.lookup = nullptr; }},
        {"file layer", [](Engine::Options& o) { o.files = nullptr; }},
        {"agent tables", [](Engine::Options& o) { o.agents.claudeModels = nullptr; }},
        {"agent tables", [](Engine::Options& o) { o.agents.appendCodexModels = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        Engine::Options options = testOptions(loop, nullptr);
        c.remove(options);
        try {
            std::make_unique<Engine>(JSString(data.path()), loop, codex, claude, voice, options);
            ADD_FAILURE() << "started without its " << c.missing;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.missing), std::string::npos) << error.what();
        }
    }
    // The Claude client is a constructor argument rather than an option, so it gets its own check.
    // The last call, with the fixture's client, proves that the base options are complete and that
    // the earlier throws came from the removed part.
    const auto start = [&](std::shared_ptr<ClaudeClient> withClaude) {
        return std::make_unique<Engine>(JSString(data.path()), loop, codex, withClaude, voice, testOptions(loop, nullptr));
    };
    EXPECT_THROW(start(nullptr), std::invalid_argument);
    // With every part it starts.
    EXPECT_NO_THROW(start(claude));
}

TEST_F(EngineCore, ListenersHearEventsInRegistrationOrder)
{
    Engine& engine = make();
    std::vector<std::string> heard;
    engine.on([&](const EngineEvent&) { heard.push_back("second"); });
    engine.on([&](const EngineEvent&) { heard.push_back("third"); });
    events.clear();
    engine.report(std::make_exception_ptr(JSError("first")));
    probe(engine).status = "changed";
    engine.publish(false);
    // One event reaches both listeners before the next one starts. The two recorded states also
    // differ in status, so an event carries a snapshot that later changes leave alone.
    EXPECT_EQ(heard, (std::vector<std::string>{"second", "third", "second", "third"}));
    ASSERT_EQ(states().size(), 2u);
    EXPECT_EQ(states()[0]["status"].jsString(), JSString("Add a project to begin"));
    EXPECT_EQ(states()[1]["status"].jsString(), JSString("changed"));
}

TEST_F(EngineCore, SavingPublishesAreDebouncedTo200msAfterTheLast)
{
    Engine& engine = make();
    // Saving publishes fall at 0, 50 and 100 ms and each restarts the wait, so the write is due at
    // 100 + 200 = 300 ms and nothing may be written at 299. The publish(false) at 100 ms does not
    // cancel it.
    const double start = loop.now();
    engine.publish(true);
    advanceBy(50);
    engine.publish(true);
    advanceBy(50);
    engine.publish(true);
    engine.publish(false);
    advanceBy(199);
    EXPECT_TRUE(log->sessionWrites().empty());
    advanceBy(1);
    settle();
    ASSERT_EQ(log->sessionWrites().size(), 1u);
    EXPECT_EQ(log->sessionWrites()[0], start + 300);
    EXPECT_TRUE(exists(data / "session.json"));
    EXPECT_FALSE(exists(data / "session.json.next"));

    // A publish without saving must not arm the timer, however long the clock then runs.
    engine.publish(false);
    advanceBy(1000);
    EXPECT_EQ(log->sessionWrites().size(), 1u);
}

TEST_F(EngineCore, ErrorTextsHideServiceKeys)
{
    Engine& engine = make();
    // A key is sk- followed by at least one letter, digit, underscore or hyphen. The match is
    // case-sensitive and may begin inside a word, so task-abc becomes ta[redacted], and a full
    // stop ends it.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"bad key sk-proj_ABC-123 here", "bad key [redacted] here"},
        {"task-abc failed", "ta[redacted] failed"},
        {"ends with sk-", "ends with sk-"},
        {"sk- alone", "sk- alone"},
        {"upper SK-abc stays", "upper SK-abc stays"},
        {"two sk-a and sk-b.", "two [redacted] and [redacted]."},
        {"sk-x", "[redacted]"},
    };
    for (const auto& [given, shown] : cases) {
        engine.report(std::make_exception_ptr(JSError(JSString(given))));
        EXPECT_EQ(engine.error().utf8(), shown) << given;
        EXPECT_EQ(states().back()["error"].jsString().utf8(), shown) << given;
    }
    // Every path to the error text redacts: a failed promise reported, a Codex attention message.
    codex->attentionListener("Use sk-zzz instead");
    EXPECT_EQ(engine.error().utf8(), "Use [redacted] instead");
}

TEST(EngineMessage, ShowsTheMessageOfEachErrorKind)
{
    EXPECT_EQ(Engine::message(std::make_exception_ptr(JSError("plain"))).utf8(), "plain");
    EXPECT_EQ(Engine::message(std::make_exception_ptr(FetchError::timeout())).utf8(),
              "The operation was aborted due to timeout");
    EXPECT_EQ(Engine::message(std::make_exception_ptr(HelperFiles::NodeError("ENOENT", "ENOENT: no such file")))
                  .utf8(),
              "ENOENT: no such file");
    // A standard exception outside the kinds above falls back to its what() text.
    EXPECT_EQ(Engine::message(std::make_exception_ptr(std::runtime_error("other"))).utf8(), "other");
}

TEST(EngineMapTest, MatchesKeysBySameValueZero)
{
    EngineMap<int> map;
    map.set(JSValue(1), 10);
    map.set(JSValue("1"), 20);
    map.set(JSValue(2), 30);
    ASSERT_EQ(map.size(), 3u);
    // Setting nullopt removes the entry, and overwriting a key keeps its place: once "1" is gone,
    // 1 changes from 10 to 11 and still comes before 30.
    map.set(JSValue("1"), std::nullopt);
    EXPECT_EQ(map.values(), (std::vector<int>{10, 30}));
    map.set(JSValue(1), 11);
    EXPECT_EQ(map.values(), (std::vector<int>{11, 30}));

    // NaN finds NaN and -0 finds 0. Objects match by identity, so a second empty object misses,
    // and undefined and null are separate keys.
    map.set(JSValue(std::nan("")), 40);
    EXPECT_EQ(map.get(JSValue(std::nan(""))), 40);
    map.set(JSValue(0.0), 50);
    EXPECT_EQ(map.get(JSValue(-0.0)), 50);
    map.set(JSValue(JSObject()), 60);
    EXPECT_FALSE(map.get(JSValue(JSObject())).has_value());
    map.set(JSValue(), 70);
    EXPECT_EQ(map.get(JSValue()), 70);
    EXPECT_FALSE(map.get(JSValue::null()).has_value());
}

TEST_F(EngineCore, ReplacingMarksReleasesOnlyTheCapturesNoLongerHeld)
{
    Engine& engine = make();
    const std::string folder = data / "captures";
    writeText(folder + "/a.jpg", "a");
    writeText(folder + "/b.jpg", "b");
    Context a(JSObject{{"kind", "mark"}, {"imagePath", JSString(folder + "/a.jpg")}});
    Context b(JSObject{{"kind", "mark"}, {"imagePath", JSString(folder + "/b.jpg")}});
    probe(engine).setMarks({a, b});
    settle();

    // Routing still runs: the file stays until the chain has settled.
    JSPromise<void> routing(loop);
    // The promise is left pending to hold back the release of a.jpg; resolving it below lets the
    // chain go on. b.jpg belongs to the old and the new list, so it must survive the swap.
    probe(engine).routeChain = routing;
    probe(engine).setMarks({b});
    settle();
    EXPECT_TRUE(exists(folder + "/a.jpg"));
    routing.resolve();
    settle();
    EXPECT_FALSE(exists(folder + "/a.jpg"));
    EXPECT_TRUE(exists(folder + "/b.jpg"));
}
