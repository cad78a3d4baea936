/*
 * Runs the seams that put blocking lookups, fetches and title summaries behind promises of one JS
 * loop, then checks both the settled promises and the transcript lines. A lookup has two halves: a
 * starter called within the lookup call, and an optional finisher whose result settles the
 * promise. Tests with a gate hold the blocking half back, look at the loop while work is
 * outstanding, open the gate and then settle the loop. Reading a result before the loop has been
 * settled would find the promise still pending there. The last test stands apart and maps start-up
 * error messages to status values.
 */
#include "PemblitCore/Clients/AgentStatus.h"
#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/Engine/Shell/GitRecording.h"
#include "PemblitCore/Engine/Shell/HelperTranscript.h"
#include "PemblitCore/Engine/Shell/LoopSeams.h"
#include "ShellTestSupport.h"

#include <future>
#include <gtest/gtest.h>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

using Excerpts = LoopSeams::Excerpts;

// Blocks a side thread until the test lets it go.
class Gate {
public:
    // Call this once per gate, because a second set_value on the same promise throws.
    void open() { m_promise.set_value(); }
    // Returns at once if the gate is already open, so it does not matter whether the side thread
    // or the test gets there first.
    void wait() { m_future.wait(); }

private:
    std::promise<void> m_promise;
    // Shared because two fetches wait on one gate in the fetch test. It must stay declared after
    // m_promise, which its initializer reads.
    std::shared_future<void> m_future = m_promise.get_future().share();
};

class LoopSeamsTest : public ::testing::Test {
protected:
    // Reads the file afresh, so the result shows what has been written up to the moment of the
    // call. The "t" member is dropped so that whole lines can be compared with fixed strings.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const JSValue& line : readLines(file))
            out.push_back(compact(JSValue(line.objectValue()->without({"t"}))));
        return out;
    }

    // Declaration order matters from here on: the path needs the folder, and the transcript needs
    // both the path and the loop. Destruction runs the other way, so the folder goes last.
    TempFolder folder;
    std::string file = folder / "transcript.jsonl";
    DrivenLoop driven;
    JSLoop& loop = driven.loop;
    std::shared_ptr<HelperTranscript> transcript = HelperTranscript::open(file, false, loop);
};

TEST_F(LoopSeamsTest, ALookupWithNothingToSearchResolvesEmptyWithoutCountingWork)
{
    // Starts as true so that the later false proves the starter really ran and saw a null
    // observer.
    bool observed = true;
    auto lookup = LoopSeams::sourceLookup(loop, nullptr,
                                          [&](const JSString& root, const std::vector<Context>& contexts,
                                              std::shared_ptr<GitObserver> observer) {
                                              EXPECT_EQ(root, JSString("/project"));
                                              EXPECT_EQ(contexts.size(), 1u);
                                              observed = observer != nullptr;
                                              // An empty optional means there is no finisher to
                                              // run, so the lookup can resolve to no excerpts
                                              // without the loop becoming busy.
                                              return std::optional<LoopSeams::LookupFinisher>();
                                          });
    JSPromise<Excerpts> result = lookup("/project", {Context(JSObject{{"kind", "screen"}})});
    EXPECT_FALSE(observed) << "no observer without a recorder";
    EXPECT_TRUE(loop.isIdle());
    // The loop has not been turned since the call, so a result that settled later would fail here.
    ASSERT_FALSE(result.isPending()) << "resolved at once";
    EXPECT_TRUE(result.settled()->value().empty());
}

TEST_F(LoopSeamsTest, StartAndFinisherFailuresRejectTheLookup)
{
    // Two places can throw: the starter, during the lookup call itself, and the finisher, later.
    // Both must come out as a rejected promise. If the starter's error escaped from the call
    // instead, the test would end at that call.
    auto throwing =
        LoopSeams::sourceLookup(loop, transcript,
                                [](const JSString&, const std::vector<Context>&,
                                   std::shared_ptr<GitObserver>) -> std::optional<LoopSeams::LookupFinisher> {
                                    throw JSError("bad root");
                                });
    auto failing = LoopSeams::sourceLookup(
        loop, transcript, [](const JSString&, const std::vector<Context>&, std::shared_ptr<GitObserver>) {
            return std::optional<LoopSeams::LookupFinisher>(
                []() -> Excerpts { throw JSError("read failed"); });
        });
    JSPromise<Excerpts> first = throwing("/p", {});
    JSPromise<Excerpts> second = failing("/p", {});
    driven.settle();
    EXPECT_EQ(describeError(failureOf(first)), "bad root");
    EXPECT_EQ(describeError(failureOf(second)), "read failed");
}

// Follows four git runs through one lookup. The starter spawns two and the finisher spawns two
// more from a side thread, while the transcript still has to show them in a fixed order with
// increasing numbers.
TEST_F(LoopSeamsTest, GitRunsAreNumberedAtStartAndTheirEndsPostedToTheLoop)
{
    Gate gate;
    // The finisher reaches this vector and the gate by reference, so the loop must be settled
    // before the test returns.
    std::vector<std::shared_ptr<GitRun>> runs;
    auto lookup = LoopSeams::sourceLookup(
        loop, transcript,
        [&](const JSString& root, const std::vector<Context>&, std::shared_ptr<GitObserver> observer) {
            for (const char* pattern : {"Sign in", "Welcome"})
                runs.push_back(observer->spawned("/usr/bin/git", {"grep", "-F", pattern}, root, 1500));
            // The observer is captured by value because the finisher uses it after the starter has
            // returned.
            return std::optional<LoopSeams::LookupFinisher>([&, observer]() -> Excerpts {
                // Keeps the finisher from ending a run until the test has checked the two spawn
                // lines and the busy loop.
                gate.wait();
                std::string found = std::string("index.html") + '\0';
                // Output and exit code arrive together and become two lines, stdout and then
                // close. The next run has no output, so it leaves a close line only.
                runs[0]->closed(std::vector<uint8_t>(found.begin(), found.end()), 0, std::nullopt);
                runs[1]->closed({}, 1, std::nullopt);
                // A run started by the finisher, off the loop, is recorded on the loop.
                auto late = observer->spawned("/usr/bin/git", {"grep", "late"}, "/site", 1500);
                late->killed();
                late->closed({}, std::nullopt, JSString("SIGTERM"));
                auto missing = observer->spawned("/usr/bin/git", {"grep"}, "/site", 1500);
                // One call yields two lines here: a spawnError with ENOENT and a close with code
                // -2. No separate closed call is made for this run.
                missing->failed();
                return Excerpts{SourceExcerpt{"index.html", "<h1>Sign in</h1>", 3, 3, 10}};
            });
        });
    // Uses up number 1, so the runs of the starter get 2 and 3 and those of the finisher 4 and 5.
    // Agent processes and git runs thus draw on one sequence.
    transcript->nextProcess(); // an agent process took number 1
    JSPromise<Excerpts> result = lookup("/site", {});
    // Both spawn lines are in the file as soon as the lookup call returns, before the loop is
    // turned.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           R"({"k":"spawn","p":2,"command":"/usr/bin/git",)"
                           R"("args":["grep","-F","Sign in"],"cwd":"/site","timeout":1500})",
                           R"({"k":"spawn","p":3,"command":"/usr/bin/git",)"
                           R"("args":["grep","-F","Welcome"],"cwd":"/site","timeout":1500})",
                       }));
    EXPECT_FALSE(loop.isIdle()) << "the lookup counts as outstanding work";
    gate.open();
    driven.settle();
    ASSERT_FALSE(result.isPending());
    EXPECT_EQ(result.settled()->value(),
              (Excerpts{SourceExcerpt{"index.html", "<h1>Sign in</h1>", 3, 3, 10}}));
    std::vector<std::string> recorded = lines();
    // Removes the two spawn lines checked above, leaving what was written after the gate opened.
    recorded.erase(recorded.begin(), recorded.begin() + 2);
    EXPECT_EQ(
        recorded,
        (std::vector<std::string>{
            R"({"k":"stdout","p":2,"data":"index.html\u0000"})",
            R"({"k":"close","p":2,"code":0,"signal":null})",
            R"({"k":"close","p":3,"code":1,"signal":null})",
            R"({"k":"spawn","p":4,"command":"/usr/bin/git",)"
            R"("args":["grep","late"],"cwd":"/site","timeout":1500})",
            R"({"k":"kill","p":4,"signal":"SIGTERM"})",
            R"({"k":"close","p":4,"code":null,"signal":"SIGTERM"})",
            R"({"k":"spawn","p":5,"command":"/usr/bin/git","args":["grep"],"cwd":"/site","timeout":1500})",
            R"({"k":"spawnError","p":5,)"
            R"("error":{"name":"Error","message":"spawn /usr/bin/git ENOENT","code":"ENOENT"}})",
            R"({"k":"close","p":5,"code":-2,"signal":null})",
        }));
}

TEST_F(LoopSeamsTest, ARecorderWithoutNumberingGivesRunsZero)
{
    // Overrides record and nothing else, so process numbers come from the base class, and that
    // yields 0.
    class Sink : public HelperRecorder {
    public:
        void record(const JSString& kind, const JSObject& payload) override
        {
            // The kind is the receiver of the merge, which puts "k" ahead of the payload members
            // in the text.
            lines.push_back(compact(JSObject{{"k", kind}}.merging(payload)));
        }
        std::vector<std::string> lines;
    };
    auto sink = std::make_shared<Sink>();
    GitRecording recording(sink, loop);
    // Set by hand because no lookup drives this recording.
    recording.starting = true;
    recording.spawned("/usr/bin/git", {}, "/p", 1500)->closed({}, 0, std::nullopt);
    // The end of a run is posted to the loop, so the close line is there only after the loop has
    // run.
    loop.runUntilIdle();
    EXPECT_EQ(sink->lines,
              (std::vector<std::string>{
                  R"({"k":"spawn","p":0,"command":"/usr/bin/git","args":[],"cwd":"/p","timeout":1500})",
                  R"({"k":"close","p":0,"code":0,"signal":null})",
              }));
}

TEST_F(LoopSeamsTest, LoopFetchSettlesOnTheLoopAndKeepsItBusyMeanwhile)
{
    Gate gate;
    // The handler blocks on the gate, yet both fetch calls below return before it opens. Running
    // the handler inside the call would hang the test.
    LoopFetch fetch = LoopSeams::loopFetch(loop, [&](const FetchRequest& request) -> FetchResponse {
        gate.wait();
        // An exception thrown by the handler must become a rejection of that one promise; the
        // other fetch still resolves with 201.
        if (request.url == JSString("https://slow")) throw FetchError::timeout();
        return FetchResponse{201, {'o', 'k'}};
    });
    JSPromise<FetchResponse> slow = fetch(FetchRequest{"https://slow", "POST", {}, "{}", 10});
    JSPromise<FetchResponse> fine = fetch(FetchRequest{"https://fine", "GET", {}, "", 10});
    EXPECT_FALSE(loop.isIdle());
    gate.open();
    driven.settle();
    try {
        // get rethrows the stored error. Catching it as FetchError checks that its type came
        // through as well as its message and code.
        slow.settled()->get();
        ADD_FAILURE() << "the time-out did not reject";
    } catch (const FetchError& error) {
        EXPECT_EQ(error.message, JSString("The operation was aborted due to timeout"));
        EXPECT_EQ(error.code, 23);
    }
    EXPECT_EQ(fine.settled()->value().status, 201);
    EXPECT_EQ(fine.settled()->value().body, (std::vector<uint8_t>{'o', 'k'}));
}

TEST_F(LoopSeamsTest, SummarizerPassesItsArgumentsLoopAndFetchThrough)
{
    int fetched = 0;
    LoopFetch fetch = [&](const FetchRequest&) {
        ++fetched;
        return JSPromise<FetchResponse>::resolved(FetchResponse{200, {}}, loop);
    };
    // The inner function packs its arguments into the title, so one string comparison covers key,
    // model, source and the number of contexts.
    auto summarize = LoopSeams::summarizer(
        loop, fetch,
        [&](const JSString& key, const JSValue& model, const JSValue& source,
            const std::vector<Context>& contexts, JSLoop& on, const LoopFetch& given) {
            // Compares addresses, since the very same loop has to arrive and not merely an equal
            // one.
            EXPECT_EQ(&on, &loop);
            // The response is ignored. The call is there to raise the counter, which proves that
            // the given fetch leads to the one defined above.
            given(FetchRequest{});
            return JSPromise<JSString>::resolved(key + JSString(" ") + model.jsString() + JSString(" ") +
                                                     source.jsString() + JSString(" ") +
                                                     JSString(std::to_string(contexts.size())),
                                                 on);
        });
    JSPromise<JSString> title = summarize("key", "gpt-mini", "make it blue", {Context(JSObject{})});
    loop.drainMicrotasks();
    EXPECT_EQ(title.settled()->value(), JSString("key gpt-mini make it blue 1"));
    EXPECT_EQ(fetched, 1);
}

TEST(AgentStatusTest, ValuesAndStartFailures)
{
    EXPECT_EQ(compact(AgentStatus::ready().value()), R"({"status":"ready"})");
    EXPECT_EQ(compact(AgentStatus::notFound().value()), R"({"status":"not_found"})");
    EXPECT_EQ(compact(AgentStatus::signedOut().value()), R"({"status":"signed_out"})");
    EXPECT_EQ(compact(AgentStatus::error("timeout").value()), R"({"status":"error","code":"timeout"})");
    // Equality takes the code into account: two error statuses with different codes are not equal.
    EXPECT_EQ(AgentStatus::error("a"), AgentStatus::error("a"));
    EXPECT_FALSE(AgentStatus::error("a") == AgentStatus::error("b"));

    // One message with the status expected from each of the two mappings.
    struct Case {
        const char* message;
        AgentStatus spawn;
        AgentStatus codex;
    };
    // spawnFailure reports the last word of the message as the code, so "Coding session timed out"
    // gives "out" and "(exit 1)" gives "1)". codexStart knows those two messages and gives
    // "timeout" and "exited", and falls back to "start_failed" for "something else". ENOENT
    // becomes not_found in both, and a blank message gets a fallback code of its own in each.
    std::vector<Case> cases = {
        {"spawn codex ENOENT", AgentStatus::notFound(), AgentStatus::notFound()},
        {"spawn codex EACCES", AgentStatus::error("EACCES"), AgentStatus::error("EACCES")},
        {"   ", AgentStatus::error("spawn_failed"), AgentStatus::error("start_failed")},
        {"Coding session timed out", AgentStatus::error("out"), AgentStatus::error("timeout")},
        {"Coding session stopped (exit 1)", AgentStatus::error("1)"), AgentStatus::error("exited")},
        {"something else", AgentStatus::error("else"), AgentStatus::error("start_failed")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgentStatus::spawnFailure(std::make_exception_ptr(JSError(c.message))), c.spawn)
            << c.message;
        EXPECT_EQ(AgentStatus::codexStart(std::make_exception_ptr(JSError(c.message))), c.codex) << c.message;
    }
}

} // namespace
