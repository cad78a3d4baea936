/*
 * Tests the event loop by comparing the order in which callbacks leave labels with the order Node
 * prints for the same scenarios, then checks draining, timers, manual driving, live mode and the
 * serial queue below it. A manual loop is built from a start time and moves only when the test
 * drives it. A live loop is built on a SerialQueue and runs there, so those tests wait on
 * promises, latches or sync, and destroy the loop on its queue. Label lists have no lock, so live
 * tests read them on the queue or after a sync.
 */
#include "PemblitCore/JS/JSLoop.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/JS/JSPromise.h"
#include "PemblitCore/JS/JSRuntime.h"
#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

#include "Support/NodeOracle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pemblit;

namespace {

using Labels = std::vector<std::string>;
using Log = std::function<void(const std::string&)>;

// The closure from log() holds its own share of the label list, so callbacks still stored in a
// loop can write to it whatever happens to the recorder.
struct Recorder {
    std::shared_ptr<Labels> labels = std::make_shared<Labels>();
    Log log() const
    {
        auto out = labels;
        return [out](const std::string& label) { out->push_back(label); };
    }
};

// Keeps the calls in arrival order, so a test can tell what the loop passed on to its host from
// what it handled by itself.
class RecordingHost : public JSTimerHost {
public:
    void set(int64_t id, double delay) override { sets.push_back({id, delay}); }
    void clear(int64_t id) override { clears.push_back(id); }
    std::vector<std::pair<int64_t, double>> sets;
    std::vector<int64_t> clears;
};

// Runs every timer of a manual loop, in due order, until none is left.
void runToEnd(JSLoop& loop)
{
    // The posted scenario has to run first, since it is what sets the timers: before that no timer
    // is due and the loop below would end at once. The due time is read again on every pass
    // because a callback may set an earlier timer than those left.
    loop.runUntilIdle();
    while (std::optional<double> due = loop.nextTimerDue())
        loop.advance(*due);
}

// --- Ordering scenarios, mirrored one to one from oracles/loop.js ----------------------

// Promise.resolve().then(() => log('1')).then(() => log('2')) ... up to n.
void counter(JSLoop& loop, const Log& log, int n)
{
    // Every link runs one microtask round after the link before it, so the numbers work as a
    // ruler: a label printed between "2" and "3" took as many rounds as its place shows. Scenarios
    // call this last, so within a round their own reactions tend to come before the number.
    JSPromise<void> chain = JSPromise<void>::resolved(loop);
    for (int i = 1; i <= n; ++i)
        chain = chain.then([log, i] { log(std::to_string(i)); });
}

using Scenario = std::function<void(JSLoop&, const Log&)>;

const std::map<std::string, Scenario>& scenarios()
{
    // Built on the first call and kept for the whole run, so references into it stay valid,
    // including the one the live test captures in a job.
    static const std::map<std::string, Scenario> table = {
        {"ticksBeforeMicrotasks",
         [](JSLoop& loop, const Log& log) {
             JSPromise<void>::resolved(loop).then([log] { log("p1"); });
             // Ticks run ahead of promise jobs even when queued later, and nothing runs before the
             // scenario returns: sync, t1, t2, p1, m1.
             loop.nextTick([log] { log("t1"); });
             loop.microtask([log] { log("m1"); });
             loop.nextTick([log] { log("t2"); });
             log("sync");
         }},
        {"tickQueuedByMicrotask",
         [](JSLoop& loop, const Log& log) {
             // A tick queued from inside a microtask waits until the microtask queue is empty,
             // including jobs added meanwhile: m1, m2, m3, t-from-m1.
             loop.microtask([&loop, log] {
                 log("m1");
                 loop.nextTick([log] { log("t-from-m1"); });
                 loop.microtask([log] { log("m3"); });
             });
             loop.microtask([log] { log("m2"); });
         }},
        {"microtaskQueuedByTick",
         [](JSLoop& loop, const Log& log) {
             // The mirror case: the tick queue is emptied first, with t3 joining it on the way,
             // then the microtasks run, then ticks are looked at again. The order is t1, t2, t3,
             // m-from-t1, t-from-m.
             loop.nextTick([&loop, log] {
                 log("t1");
                 loop.microtask([&loop, log] {
                     log("m-from-t1");
                     loop.nextTick([log] { log("t-from-m"); });
                 });
                 loop.nextTick([log] { log("t3"); });
             });
             loop.nextTick([log] { log("t2"); });
         }},
        {"timerClamping",
         [](JSLoop& loop, const Log& log) {
             // The delays 0, -5, NaN and 2^31 all become 1 ms, so they fire together with the real
             // 1 ms timer in the order they were set: 0ms, 1ms, -5ms, NaN, 2^31, then 30ms and
             // 60ms.
             loop.setTimeout(60, [log] { log("60ms"); });
             loop.setTimeout(0, [log] { log("0ms"); });
             loop.setTimeout(1, [log] { log("1ms"); });
             loop.setTimeout(-5, [log] { log("-5ms"); });
             loop.setTimeout(std::nan(""), [log] { log("NaN"); });
             loop.setTimeout(2147483648.0, [log] { log("2^31"); });
             loop.setTimeout(30, [log] { log("30ms"); });
             // 2^31 - 1 is still a legal delay and is not clamped, which would keep the run open
             // for almost 25 days. The 90 ms timer clears it so that the scenario can end.
             JSLoop::Timer never = loop.setTimeout(2147483647.0, [log] { log("max"); });
             loop.setTimeout(90, [&loop, never] { loop.clearTimeout(never); });
         }},
        {"microtasksBetweenTimers",
         [](JSLoop& loop, const Log& log) {
             // Both timers are due at the same time, yet ticks and microtasks are drained between
             // them. The inner delay of 0 becomes 1 ms counted from the callback's time, so timer3
             // comes last: timer1, tick-in-timer1, p-in-timer1, timer2, timer3.
             loop.setTimeout(1, [&loop, log] {
                 log("timer1");
                 JSPromise<void>::resolved(loop).then([log] { log("p-in-timer1"); });
                 loop.nextTick([log] { log("tick-in-timer1"); });
                 loop.setTimeout(0, [log] { log("timer3"); });
             });
             loop.setTimeout(1, [log] { log("timer2"); });
         }},
        {"clearedTimers",
         [](JSLoop& loop, const Log& log) {
             JSLoop::Timer a = loop.setTimeout(1, [log] { log("a"); });
             loop.setTimeout(1, [log] { log("b"); });
             JSLoop::Timer c = loop.setTimeout(50, [log] { log("c"); });
             loop.clearTimeout(a);
             // Clearing a timer again, or clearing no timer, must have no effect. Only b and d are
             // left to print, since c is cleared at 1 ms, well before its 50.
             loop.clearTimeout(a);
             loop.clearTimeout(std::nullopt);
             loop.setTimeout(1, [&loop, c] { loop.clearTimeout(c); });
             loop.setTimeout(100, [log] { log("d"); });
         }},
        {"reactionsInOrder",
         [](JSLoop& loop, const Log& log) {
             // Reactions are queued in registration order when the promise settles, so the job
             // that a queues lands behind b and c. The second resolve is ignored and "resolved" is
             // printed before any reaction: resolved, a1, b1, c1, m-from-a.
             JSPromise<int> p(loop);
             p.then([&loop, log](int v) {
                 log("a" + std::to_string(v));
                 loop.microtask([log] { log("m-from-a"); });
             });
             p.then([log](int v) { log("b" + std::to_string(v)); });
             p.then([log](int v) { log("c" + std::to_string(v)); });
             loop.setTimeout(1, [p, log] {
                 p.resolve(1);
                 p.resolve(2);
                 log("resolved");
             });
         }},
        {"lateRegistration",
         [](JSLoop& loop, const Log& log) {
             // A reaction added to an already settled promise is still queued, not called on the
             // spot, and takes its place behind m1: registered, m1, then7.
             JSPromise<int> p = JSPromise<int>::resolved(7, loop);
             loop.microtask([log] { log("m1"); });
             p.then([log](int v) { log("then" + std::to_string(v)); });
             log("registered");
         }},
        {"adoption",
         [](JSLoop& loop, const Log& log) {
             // Adopting a settled promise costs extra rounds: one job subscribes to the inner
             // promise, a second settles the outer one, and the reaction runs in the third. As it
             // was queued ahead of the counter, the order is 1, 2, adopted-x, 3, 4.
             JSPromise<std::string> inner = JSPromise<std::string>::resolved("x", loop);
             JSPromise<std::string> adopting(loop);
             adopting.resolveAdopting(inner);
             adopting.then([log](const std::string& v) { log("adopted-" + v); });
             counter(loop, log, 4);
         }},
        {"adoptionOfPending",
         [](JSLoop& loop, const Log& log) {
             // Here the subscribing job has run long before the timer fires, so only two rounds
             // remain after inner settles: 1, outer-y, 2, 3. One round more would mean that the
             // subscription was made too late.
             JSPromise<std::string> inner(loop);
             JSPromise<std::string> outer(loop);
             outer.resolveAdopting(inner);
             outer.then([log](const std::string& v) { log("outer-" + v); });
             loop.setTimeout(1, [&loop, inner, log] {
                 inner.resolve("y");
                 counter(loop, log, 3);
             });
         }},
        {"handlerReturnsPromise",
         [](JSLoop& loop, const Log& log) {
             // A handler that returns a promise delays its follower by the rounds of adoption,
             // while one that returns a plain value does not. The follower of the plain one runs
             // in round two, that of the other in round four: 1, plain-plain, 2, 3, flat-v, 4.
             JSPromise<void>::resolved(loop)
                 .thenFlat([&loop] { return JSPromise<std::string>::resolved("v", loop); })
                 .then([log](const std::string& v) { log("flat-" + v); });
             JSPromise<void>::resolved(loop)
                 .then([] { return std::string("plain"); })
                 .then([log](const std::string& v) { log("plain-" + v); });
             counter(loop, log, 4);
         }},
        {"rejectionPassThrough",
         [](JSLoop& loop, const Log& log) {
             // A rejection spends one round in each then it passes, although their handlers are
             // skipped. "boom" crosses two and is caught in round three; "thrown" is raised in
             // round one and caught in round two. The order is 1, caught-thrown, 2, caught-boom,
             // 3, 4.
             JSPromise<void>::rejected(JSError("boom"), loop)
                 .then([log] { log("never"); })
                 .then([log] { log("never2"); })
                 .catchError([log](std::exception_ptr e) { log("caught-" + describeError(e)); });
             JSPromise<void>::resolved(loop)
                 .then([] { throw JSError("thrown"); })
                 .catchError([log](std::exception_ptr e) { log("caught-" + describeError(e)); });
             counter(loop, log, 4);
         }},
        {"finallyOrder",
         [](JSLoop& loop, const Log& log) {
             // finally hands the original outcome on through a promise of its own, so what follows
             // it runs three rounds after the callback, for success and failure alike: fin-ok,
             // fin-bad, 1, 2, 3, after-ok, after-bad, 4, 5, 6.
             JSPromise<std::string>::resolved("ok", loop)
                 .finally([log] { log("fin-ok"); })
                 .then([log](const std::string& v) { log("after-" + v); });
             JSPromise<std::string>::rejected(JSError("bad"), loop)
                 .finally([log] { log("fin-bad"); })
                 .catchError([log](std::exception_ptr e) {
                     log("after-" + describeError(e));
                     return std::string();
                 });
             counter(loop, log, 6);
         }},
        {"executor",
         [](JSLoop& loop, const Log& log) {
             // The executor runs inside the constructor, so "executor" comes before "sync". Once
             // resolve has been called, a later throw changes nothing and p still fulfils; q
             // throws before settling and is therefore rejected.
             JSPromise<std::string> p(loop, [log](auto resolve, auto) {
                 log("executor");
                 resolve("e");
                 throw JSError("ignored");
             });
             p.then([log](const std::string& v) { log("then-" + v); },
                    [log](std::exception_ptr) { log("rejected"); });
             JSPromise<std::string> q(loop, [](auto, auto) { throw JSError("exec-fail"); });
             q.catchError([log](std::exception_ptr e) {
                 log("caught-" + describeError(e));
                 return std::string();
             });
             log("sync");
         }},
        {"timerChainWithPromises",
         [](JSLoop& loop, const Log& log) {
             // Captures everything except the loop by value, because the timer callbacks run after
             // the scenario function has returned and its locals are gone.
             auto wait = [&loop, log](double ms, std::string label) {
                 return JSPromise<std::string>(loop, [&loop, log, ms, label](auto resolve, auto) {
                     loop.setTimeout(ms, [log, label, resolve] {
                         log(label);
                         resolve(label);
                     });
                 });
             };
             // The second wait starts only when the first has finished, so w10 is due near 30 ms
             // and still comes before w60: tick, w20, then-w20, w10, then-w10, w60, then-w60.
             wait(20, "w20")
                 .thenFlat([log, wait](const std::string& v) {
                     log("then-" + v);
                     return wait(10, "w10");
                 })
                 .then([log](const std::string& v) { log("then-" + v); });
             wait(60, "w60").then([log](const std::string& v) { log("then-" + v); });
             loop.nextTick([log] { log("tick"); });
         }},
    };
    return table;
}

// Node's order for every scenario of oracles/loop.js, read once.
const std::map<std::string, Labels>* nodeOrders()
{
    static const std::map<std::string, Labels>* orders = []() -> std::map<std::string, Labels>* {
        const auto run = testsupport::NodeOracle::run(
            {testsupport::NodeOracle::source("Sources/PemblitCore/JS/Tests/oracles/loop.js")});
        // The null result is kept in the static as well, so Node is not started again for every
        // test; each of them skips instead.
        if (!run.ok()) return nullptr;
        const std::string& text = run.output;
        auto* result = new std::map<std::string, Labels>();
        JSValue parsed = JSON::parse(JSString(text));
        // Relies on the script printing one JSON object whose members are arrays of strings. The
        // parsed value has a name of its own because the pointers taken from it are used
        // throughout the walk.
        parsed.objectValue()->forEach([&](const JSString& key, const JSValue& list) {
            Labels& labels = (*result)[key.utf8()];
            for (const JSValue& label : *list.arrayValue())
                labels.push_back(label.stringValue()->utf8());
        });
        return result;
    }();
    return orders;
}

// The parameter is a scenario's name, which is the key both in the C++ table and in Node's answer.
class JSLoopNodeOrder : public testing::TestWithParam<std::string> {};

TEST_P(JSLoopNodeOrder, ManualLoopMatchesNode)
{
    const auto* orders = nodeOrders();
    if (!orders) GTEST_SKIP() << "node is not available";
    // Stops the test here with a clear message, as the lookup with at() further down would throw
    // for a missing name.
    ASSERT_TRUE(orders->count(GetParam())) << "scenario missing from oracles/loop.js";
    JSLoop loop(0.0);
    Recorder recorder;
    Log log = recorder.log();
    const Scenario& scenario = scenarios().at(GetParam());
    // Posted rather than called directly, so the scenario is a task of its own and the ticks and
    // jobs it queues are drained after it returns, like those of a Node main script.
    loop.post([&] { scenario(loop, log); });
    runToEnd(loop);
    EXPECT_EQ(*recorder.labels, orders->at(GetParam()));
    EXPECT_TRUE(loop.isIdle());
}

TEST_P(JSLoopNodeOrder, LiveLoopMatchesNode)
{
    const auto* orders = nodeOrders();
    if (!orders) GTEST_SKIP() << "node is not available";
    auto queue = std::make_shared<SerialQueue>("pemblit.test.loop");
    auto loop = std::make_unique<JSLoop>(queue);
    Recorder recorder;
    Log log = recorder.log();
    const Scenario& scenario = scenarios().at(GetParam());
    JSLoop* raw = loop.get();
    // The scenario gets the raw pointer because the unique_ptr stays with the test. That is valid
    // as long as the loop is destroyed only after its timers and jobs are done, which the wait
    // below ensures.
    loop->post([raw, &scenario, log] { scenario(*raw, log); });
    // Wait (without a fixed sleep) until no timer or job is left.
    for (bool done = false; !done; std::this_thread::yield())
        queue->sync([&] { done = !raw->nextTimerDue() && !raw->hasMicrotasks(); });
    // Destroying the loop on its queue means no turn can be running at that moment. sync returns
    // after the job, so the labels written on the queue can then be read from this thread.
    queue->sync([&] { loop.reset(); });
    EXPECT_EQ(*recorder.labels, orders->at(GetParam()));
}

std::vector<std::string> scenarioNames()
{
    std::vector<std::string> names;
    for (const auto& [name, scenario] : scenarios())
        names.push_back(name);
    return names;
}

// The scenario's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(JSLoop, JSLoopNodeOrder, testing::ValuesIn(scenarioNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The parameterized tests start from the C++ table and would not notice a scenario that exists
// only in the script. This closes that gap.
TEST(JSLoopNodeOracle, EveryNodeScenarioIsMirrored)
{
    const auto* orders = nodeOrders();
    if (!orders) GTEST_SKIP() << "node is not available";
    for (const auto& [name, labels] : *orders)
        EXPECT_TRUE(scenarios().count(name)) << name;
}

// --- Draining ------------------------------------------------------------------------

TEST(JSLoopDrain, NestedDrainReturnsAndOuterDrainKeepsOrder)
{
    JSLoop loop(0.0);
    Recorder recorder;
    Log log = recorder.log();
    // The nested call finds a drain already under way and returns at once. Since m2 was queued
    // before the drain began, m3 lands behind it, and t1 waits until the microtasks have run out.
    loop.microtask([&loop, log] {
        log("m1");
        loop.microtask([log] { log("m3"); });
        loop.nextTick([log] { log("t1"); });
        loop.drainMicrotasks(); // must not run m2, m3 or t1 here
        log("m1-end");
    });
    loop.microtask([log] { log("m2"); });
    loop.drainMicrotasks();
    EXPECT_EQ(*recorder.labels, (Labels{"m1", "m1-end", "m2", "m3", "t1"}));
    EXPECT_FALSE(loop.hasMicrotasks());
}

TEST(JSLoopDrain, LongMicrotaskChainsRunInOneDrain)
{
    JSLoop loop(0.0);
    int remaining = 100000;
    // Each step queues the next, giving 100000 jobs in a row. They must run from a flat loop: if a
    // drain nested a call for each job, a chain this long could exhaust the stack.
    std::function<void()> step = [&] {
        if (--remaining > 0) loop.microtask(step);
    };
    loop.microtask(step);
    loop.drainMicrotasks();
    EXPECT_EQ(remaining, 0);
}

TEST(JSLoopDrain, TasksAndTimersNeverRunInsideADrain)
{
    JSLoop loop(0.0);
    Recorder recorder;
    Log log = recorder.log();
    loop.post([&loop, log] {
        log("task1");
        loop.post([log] { log("task3"); });
        loop.setTimeout(0, [log] { log("timer"); });
        loop.microtask([log] { log("m-from-task1"); });
    });
    loop.post([log] { log("task2"); });
    // One call covers everything: the posted tasks run first, each followed by its own drain, with
    // task3 behind task2 because it was posted later. Only then does the timer fire, its delay of
    // 0 having become 1.
    loop.advance(1);
    EXPECT_EQ(*recorder.labels, (Labels{"task1", "m-from-task1", "task2", "task3", "timer"}));
}

TEST(JSLoopDrain, EscapingErrorsGoToTheHookAndTheLoopCarriesOn)
{
    JSLoop loop(0.0);
    std::vector<std::string> errors;
    loop.uncaughtException = [&](std::exception_ptr e) { errors.push_back(describeError(e)); };
    Recorder recorder;
    Log log = recorder.log();
    // The task queues its jobs and then throws. Its error reaches the hook first, yet the jobs are
    // still drained, with the tick ahead of the microtask, and the next task and the timer run as
    // usual.
    loop.post([&loop, log] {
        loop.microtask([] { throw JSError("from microtask"); });
        loop.microtask([log] { log("next microtask"); });
        loop.nextTick([] { throw std::runtime_error("from tick"); });
        throw JSError("from task");
    });
    loop.post([log] { log("next task"); });
    loop.setTimeout(1, [] { throw JSError("from timer"); });
    loop.advance(1);
    EXPECT_EQ(errors, (std::vector<std::string>{"from task", "from tick", "from microtask", "from timer"}));
    EXPECT_EQ(*recorder.labels, (Labels{"next microtask", "next task"}));
    EXPECT_TRUE(loop.isIdle());
}

// --- Timers --------------------------------------------------------------------------

TEST(JSLoopTimers, DelaysOutsideTheRangeBecomeOneMillisecond)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double delay;
        double used;
    } cases[] = {
        {0, 1},
        {-5, 1},
        {std::nan(""), 1},
        {2147483648.0, 1},
        {inf, 1},
        {-inf, 1},
        {0.5, 1},
        {1, 1},
        {1.5, 1.5},
        {2147483647.0, 2147483647.0},
        {-0.0, 1},
        {2147483646.5, 2147483646.5},
    };
    for (const auto& c : cases) {
        // A fresh loop for each case keeps the host's list at one entry. Starting at 100 rather
        // than 0 shows that the delay is added to the clock: a delay of -5 is due at 101.
        JSLoop loop(100.0);
        RecordingHost host;
        loop.timerHost = &host;
        loop.setTimeout(c.delay, [] {});
        EXPECT_EQ(loop.nextTimerDue(), 100.0 + c.used) << "delay " << c.delay;
        ASSERT_EQ(host.sets.size(), 1u);
        // The host hears the delay as given, before the clamp.
        if (std::isnan(c.delay))
            EXPECT_TRUE(std::isnan(host.sets[0].second));
        else
            EXPECT_EQ(host.sets[0].second, c.delay);
    }
}

TEST(JSLoopTimers, IdsGrowFromOneAndClearingIsQuietForGoneTimers)
{
    JSLoop loop(0.0);
    RecordingHost host;
    loop.timerHost = &host;
    int fired = 0;
    JSLoop::Timer first = loop.setTimeout(1, [&] { ++fired; });
    JSLoop::Timer second = loop.setTimeout(5, [&] { ++fired; });
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(second.id, 2);
    loop.clearTimeout(second);
    // The first timer fires and the cleared one does not, so the count is 1. Firing is not
    // reported to the host as a clear, which is why id 2 stands alone in the list below.
    loop.advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(host.clears, (std::vector<int64_t>{2}));
    // Fired, cleared twice, never existed, absent: nothing reaches the host.
    loop.clearTimeout(first);
    loop.clearTimeout(second);
    loop.clearTimeout(JSLoop::Timer{99});
    loop.clearTimeout(std::nullopt);
    EXPECT_EQ(host.clears, (std::vector<int64_t>{2}));
    // Ids of fired or cleared timers are not given out again, so a stale handle cannot clear a
    // newer timer.
    EXPECT_EQ(loop.setTimeout(1, [] {}).id, 3);
    EXPECT_EQ(std::hash<JSLoop::Timer>()(JSLoop::Timer{3}), std::hash<JSLoop::Timer>()(JSLoop::Timer{3}));
}

TEST(JSLoopTimers, AdvanceFiresDueTimersInOrderIncludingOnesSetOnTheWay)
{
    JSLoop loop(0.0);
    Recorder recorder;
    Log log = recorder.log();
    // Three callbacks end up due at 5. They fire in the order they were set, which puts c last
    // although it is set at time 3, while b and d were set at 0.
    loop.setTimeout(5, [log] { log("b-5"); });
    loop.setTimeout(3, [&loop, log] {
        log("a-3");
        loop.setTimeout(2, [log] { log("c-5"); });   // due 5, larger id than b
        loop.setTimeout(10, [log] { log("late"); }); // due 13, beyond the target
        JSPromise<void>::resolved(loop).then([log] { log("p-after-a"); });
    });
    // Prints 5 and not 8: the clock stops at each timer's due time on the way and reaches the
    // target only after the last due timer.
    loop.setTimeout(5, [&loop, log] { log("d-5 at " + std::to_string(static_cast<int>(loop.now()))); });
    loop.advance(8);
    EXPECT_EQ(*recorder.labels, (Labels{"a-3", "p-after-a", "b-5", "d-5 at 5", "c-5"}));
    EXPECT_EQ(loop.now(), 8);
    EXPECT_EQ(loop.nextTimerDue(), 13);
    loop.advance(2); // in the past: the clock stays
    EXPECT_EQ(loop.now(), 8);
}

TEST(JSLoopTimers, FireTimerRunsOneTimerAndDrainsOnlyWhenAsked)
{
    JSLoop loop(10.0);
    int drained = 0;
    // Both timers are due at 60, as the loop starts at 10. Each leaves a microtask behind, so the
    // count shows exactly when a drain took place.
    JSLoop::Timer a = loop.setTimeout(50, [&] { loop.microtask([&] { ++drained; }); });
    JSLoop::Timer b = loop.setTimeout(50, [&] { loop.microtask([&] { ++drained; }); });

    loop.fireTimer(999, 500, true); // not pending: nothing moves
    EXPECT_EQ(loop.now(), 10);
    EXPECT_FALSE(loop.hasMicrotasks());

    loop.fireTimer(a.id, 30, false); // earlier than due is allowed; the clock moves to 30
    EXPECT_EQ(loop.now(), 30);
    EXPECT_TRUE(loop.hasMicrotasks());
    EXPECT_EQ(drained, 0);
    // This call drains, so it runs the job left over from a as well as b's own, taking the count
    // from 0 to 2. The time of 20 is ignored since the clock stands at 30.
    loop.fireTimer(b.id, 20, true); // the clock never goes back
    EXPECT_EQ(loop.now(), 30);
    EXPECT_EQ(drained, 2);
    EXPECT_FALSE(loop.nextTimerDue());
    // The same rule holds for setting the clock directly: 25 lies behind 30 and is dropped, 40.5
    // is accepted.
    loop.setNow(25);
    EXPECT_EQ(loop.now(), 30);
    loop.setNow(40.5);
    EXPECT_EQ(loop.now(), 40.5);
}

// --- Manual driving, work units, posting from other threads ---------------------------

TEST(JSLoopManual, IdleIgnoresTimersButCountsWorkTasksAndJobs)
{
    JSLoop loop(0.0);
    loop.setTimeout(100, [] {});
    // A pending timer does not count against idleness, otherwise running until idle could not end
    // before the timer had been fired.
    EXPECT_TRUE(loop.isIdle());
    loop.beginWork();
    EXPECT_FALSE(loop.isIdle());
    bool completed = false;
    // endWork may be called from another thread because it queues the completion instead of
    // running it there. The plain bool needs no lock: the completion runs in runUntilIdle on the
    // test's own thread, after the join.
    std::thread worker([&] { loop.endWork([&] { completed = true; }); });
    worker.join();
    EXPECT_FALSE(loop.isIdle()); // the completion is queued
    EXPECT_TRUE(loop.hasQueuedTasks());
    loop.runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(loop.isIdle());
    loop.nextTick([] {});
    EXPECT_FALSE(loop.isIdle());
    loop.drainMicrotasks();
    EXPECT_TRUE(loop.isIdle());
}

TEST(JSLoopManual, RunTaskDoesNotDrainAndRunUntilIdleDoes)
{
    JSLoop loop(0.0);
    bool ran = false;
    // The reaction stays queued after the task, leaving it to the driver to decide when to drain.
    loop.runTask([&] { JSPromise<void>::resolved(loop).then([&] { ran = true; }); });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(loop.hasMicrotasks());
    loop.runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST(JSLoopManual, PostsFromOtherThreadsWakeTheDriverAndKeepTheirOrder)
{
    JSLoop loop(0.0);
    std::atomic<int> posts{0};
    std::atomic<bool> visible{true};
    // The hook has to come after the task is queued: a driver woken by it looks for work at once
    // and could go back to sleep if the task were not there yet. The flag cannot turn true again
    // after one miss.
    loop.onPost = [&] {
        visible = visible && loop.hasQueuedTasks();
        ++posts;
    };
    std::vector<int> seen;
    std::thread first([&] {
        for (int i = 0; i < 200; ++i)
            loop.post([&seen, i] { seen.push_back(i); });
    });
    first.join();
    EXPECT_EQ(posts, 200);
    EXPECT_TRUE(visible);
    // Until here the tasks were only queued, so the list is filled by this thread alone, after the
    // poster has been joined.
    loop.runUntilIdle();
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(JSLoopManual, DriversRefuseALiveLoop)
{
    auto queue = std::make_shared<SerialQueue>("pemblit.test.refuse");
    auto loop = std::make_unique<JSLoop>(queue);
    EXPECT_FALSE(loop->isManual());
    // These calls run turns or move the clock on the caller's thread, whereas a live loop's turns
    // belong to its queue. They must throw instead of running anything, even for an id that is not
    // pending.
    EXPECT_THROW(loop->runUntilIdle(), std::logic_error);
    EXPECT_THROW(loop->advance(5), std::logic_error);
    EXPECT_THROW(loop->runTask([] {}), std::logic_error);
    EXPECT_THROW(loop->fireTimer(1, 0, true), std::logic_error);
    queue->sync([&] { loop.reset(); });
}

// --- Live mode -----------------------------------------------------------------------

class JSLoopLive : public testing::Test {
protected:
    void SetUp() override
    {
        queue = std::make_shared<SerialQueue>("pemblit.test.live");
        loop = std::make_unique<JSLoop>(queue);
    }
    void TearDown() override
    {
        // Runs on the queue so that the loop does not go away in the middle of a turn. The queue
        // is released later, with the fixture's members.
        queue->sync([&] { loop.reset(); });
    }
    std::shared_ptr<SerialQueue> queue;
    std::unique_ptr<JSLoop> loop;
};

TEST_F(JSLoopLive, TasksFromManyThreadsRunOnTheQueueWithDrainsBetween)
{
    Recorder recorder;
    Log log = recorder.log();
    JSLoop* raw = loop.get();
    JSPromise<int> finished(*raw);
    std::atomic<int> offQueue{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                raw->post([&, raw, t, i] {
                    if (!queue->isCurrent()) ++offQueue;
                    if (t == 0 && i == 0) {
                        // Both jobs are queued before "first" is logged, so the log also shows
                        // that neither starts until the current task returns.
                        raw->microtask([log] { log("microtask"); });
                        raw->post([log] { log("later-task"); });
                        log("first");
                    }
                });
            }
        });
    }
    // Joining first puts the finishing task behind all 200 posted ones, so by the time value()
    // returns, each of them has checked its thread.
    for (auto& thread : threads)
        thread.join();
    raw->post([finished] { finished.resolve(1); });
    EXPECT_EQ(finished.value(), 1);
    EXPECT_EQ(offQueue, 0);
    // "later-task" may be queued behind the finishing task, so the log is read on the queue,
    // after it.
    Labels labels;
    queue->sync([&] { labels = *recorder.labels; });
    // The microtask ran right after its own task, before any later task.
    EXPECT_EQ(labels, (Labels{"first", "microtask", "later-task"}));
}

TEST_F(JSLoopLive, JobsQueuedOutsideATurnGetTheirOwnDrain)
{
    JSLoop* raw = loop.get();
    std::vector<std::string> order;
    JSPromise<void> done(*raw);
    // Hold the queue until both jobs below are queued.
    std::latch queued(1);
    queue->async([&] { queued.wait(); });
    // Straight on the queue, not through post: no turn is running, so the jobs get a drain
    // job of their own, which comes after the queue jobs already waiting.
    queue->async([&, raw] {
        raw->microtask([&] { order.push_back("micro"); });
        raw->nextTick([&] { order.push_back("tick"); });
        order.push_back("job");
    });
    queue->async([&] { order.push_back("next-job"); });
    queued.count_down();
    raw->post([done] { done.resolve(); });
    done.value();
    // Read on the queue: the jobs may be drained at the end of the finishing turn.
    queue->sync([&] { EXPECT_EQ(order, (std::vector<std::string>{"job", "next-job", "tick", "micro"})); });
}

TEST_F(JSLoopLive, TimersFireOnTheQueueAndClearedOnesNever)
{
    JSLoop* raw = loop.get();
    JSPromise<std::string> result(*raw);
    std::string fired;
    raw->post([&, raw, result] {
        // Deadlines are strictly ordered, so the first timer always runs before `cleared`.
        auto cleared = std::make_shared<JSLoop::Timer>();
        // The handle is shared because this callback is made before the second timer exists. It is
        // filled in before either can fire, as all of this happens within one task on the queue.
        // The delay of 0 becomes 1 ms, which is earlier than 2.
        raw->setTimeout(0, [&, raw, cleared] {
            fired += queue->isCurrent() ? "first;" : "off-queue;";
            raw->clearTimeout(*cleared);
        });
        *cleared = raw->setTimeout(2, [&] { fired += "cleared;"; });
        // Due after the cleared timer, so had that one survived, its label would be in the text by
        // now. The text goes back through the promise, so the test thread does not touch the
        // string while the queue uses it.
        raw->setTimeout(5, [&, result] {
            fired += "last;";
            result.resolve(fired);
        });
    });
    EXPECT_EQ(result.value(), "first;last;");
}

TEST_F(JSLoopLive, ClearTimeoutCancelsAPendingDeadline)
{
    JSLoop* raw = loop.get();
    std::atomic<bool> ran{false};
    JSPromise<void> done(*raw);
    raw->post([&, raw, done] {
        JSLoop::Timer timer = raw->setTimeout(20, [&] { ran = true; });
        raw->clearTimeout(timer);
        // Set for 20 ms past the cancelled deadline, so a timer that wrongly survived would have
        // run before the promise resolves.
        raw->setTimeout(40, [done] { done.resolve(); });
    });
    done.value();
    EXPECT_FALSE(ran);
}

TEST_F(JSLoopLive, ATaskThatThrowsDoesNotLeaveTheTurnOpen)
{
    JSLoop* raw = loop.get();
    std::vector<std::string> errors; // touched on the queue only
    raw->uncaughtException = [&](std::exception_ptr e) { errors.push_back(describeError(e)); };
    raw->post([] { throw JSError("escaped"); });
    // A job outside any turn: it only gets drained if the failed turn was closed.
    JSPromise<void> drained(*raw);
    queue->async([raw, drained] { raw->microtask([drained] { drained.resolve(); }); });
    // The promise is resolved by a microtask alone, so this returns only if a drain was scheduled
    // for a job outside any turn.
    drained.value();
    queue->sync([&] { EXPECT_EQ(errors, (std::vector<std::string>{"escaped"})); });
}

TEST_F(JSLoopLive, NowReadsTheReplaceableClock)
{
    auto saved = JSRuntime::now;
    // The clock is shared by the whole process, so it is put back before the test ends. The live
    // loop reads it directly, while the manual loop in the last check keeps the 7 it was built
    // with.
    JSRuntime::now = [] { return 1234.5; };
    EXPECT_EQ(loop->now(), 1234.5);
    JSRuntime::now = saved;
    EXPECT_EQ(JSLoop(7.0).now(), 7.0);
}

TEST(JSLoopLifetime, JobsOfADestroyedLoopDoNothing)
{
    auto queue = std::make_shared<SerialQueue>("pemblit.test.gone");
    std::atomic<int> ran{0};
    {
        auto loop = std::make_unique<JSLoop>(queue);
        JSLoop* raw = loop.get();
        // This job occupies the queue, so neither the posted task nor the timer can start before
        // the loop is gone. Their jobs may still come up later and must notice that there is no
        // loop left to run on.
        queue->sync([&, raw] {
            raw->setTimeout(1, [&] { ++ran; });
            raw->post([&] { ++ran; });
            loop.reset(); // on the queue, with a task and a timer outstanding
        });
    }
    // A job queued after both proves the earlier ones had their turn.
    std::atomic<bool> later{false};
    // Five milliseconds is later than the timer's one, and delayed jobs run by deadline, so the
    // timer's job has come up before the flag is set.
    queue->asyncAfter(std::chrono::milliseconds(5), [&] { later = true; });
    while (!later)
        std::this_thread::yield();
    EXPECT_EQ(ran, 0);
}

// --- The dispatch layer under the live loop ---------------------------------------------

TEST(SerialQueueTest, RunsJobsInOrderAndDelayedJobsByDeadline)
{
    SerialQueue queue("pemblit.test.order");
    std::vector<std::string> order; // touched on the queue only
    std::latch held(1), finished(1);
    queue.async([&] { held.wait(); }); // everything below is queued before the worker looks
    queue.async([&] { order.push_back("a"); });
    queue.asyncAfter(std::chrono::milliseconds(4), [&] {
        order.push_back("late");
        finished.count_down();
    });
    queue.asyncAfter(std::chrono::milliseconds(1), [&] { order.push_back("soon"); });
    // A deadline already in the past does not put a job ahead of plain ones: b is queued later and
    // still runs before "now". Among the delayed jobs the deadline decides, not the order of the
    // calls, so "soon" comes before "late".
    queue.asyncAfter(std::chrono::microseconds(-5), [&] { order.push_back("now"); });
    queue.async([&] { order.push_back("b"); });
    held.count_down();
    finished.wait();
    queue.sync([&] { EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "now", "soon", "late"})); });
}

TEST(SerialQueueTest, CancelledJobsNeverStart)
{
    SerialQueue queue("pemblit.test.cancel");
    std::atomic<int> ran{0};
    // The queue is held busy, so the delayed job cannot start before it is cancelled.
    std::latch held(1), finished(1);
    queue.async([&] { held.wait(); });
    SerialQueue::WorkItem item = queue.asyncAfter(std::chrono::milliseconds(1), [&] { ++ran; });
    item.cancel();
    EXPECT_TRUE(item.isCancelled());
    // Due 2 ms after the cancelled job, so once it has run, the other would have had its turn.
    queue.asyncAfter(std::chrono::milliseconds(3), [&] { finished.count_down(); });
    held.count_down();
    finished.wait();
    EXPECT_EQ(ran, 0);
}

TEST(SerialQueueTest, SyncRunsInlineOnItsOwnQueueAndKnowsItsThread)
{
    SerialQueue queue("pemblit.test.sync");
    EXPECT_EQ(queue.label(), "pemblit.test.sync");
    EXPECT_FALSE(queue.isCurrent());
    bool inner = false, current = false;
    // sync returns only after the job has finished, so the plain bools it sets can be read below
    // without a lock.
    queue.sync([&] {
        current = queue.isCurrent();
        queue.sync([&] { inner = true; }); // would deadlock if it queued
    });
    EXPECT_TRUE(current);
    EXPECT_TRUE(inner);
}

TEST(SerialQueueTest, DestructionDropsWaitingJobsAndMayHappenInsideAJob)
{
    auto token = std::make_shared<int>(0);
    {
        SerialQueue queue("pemblit.test.drop");
        // The closure's copy of the token makes the use count 2, so a fall back to 1 shows that
        // the closure was destroyed. With a minute's delay, the test also shows that destruction
        // does not wait for the deadline.
        queue.asyncAfter(std::chrono::seconds(60), [token] { ++*token; });
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1); // the closure is gone, never run
    EXPECT_EQ(*token, 0);

    auto owned = std::make_shared<SerialQueue>("pemblit.test.self");
    std::latch finished(1);
    // The queue is destroyed on the thread that is running this job, so its destructor must not
    // wait for that job to end. The latch orders the reset before the check of the pointer below.
    owned->async([&] {
        owned.reset(); // the queue's last owner goes away inside its own job
        finished.count_down();
    });
    finished.wait();
    EXPECT_FALSE(owned);
}

TEST(SerialQueueTest, ConcurrentPoolRunsJobsSideBySide)
{
    // Each job waits for all four, which only works when four run at once.
    std::latch together(4);
    std::latch finished(4);
    for (int i = 0; i < 4; ++i) {
        SerialQueue::concurrent([&] {
            together.arrive_and_wait();
            finished.count_down();
        });
    }
    // With fewer than four jobs running at once this would hang rather than fail, since the jobs
    // that had started would stay blocked on the first latch.
    finished.wait();
}

} // namespace
