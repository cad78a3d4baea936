/*
 * Checks how JSPromise settles, orders its reactions, chains, adopts other promises and hands
 * results to blocked threads. The first fixture owns a loop that is pumped by hand: a case
 * registers handlers, calls drainMicrotasks() and then reads settled(), so the order of jobs is
 * deterministic. The second fixture ties its loop to a SerialQueue; promises are created and
 * destroyed inside queue->sync, while the test thread blocks in value(). Errors travel as
 * std::exception_ptr and are compared by text, or by pointer where identity matters.
 */
#include "PemblitCore/JS/JSPromise.h"

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSValue.h"
#include "PemblitCore/Dispatch/SerialQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace pemblit;

namespace {

// Every case runs on a manual loop; nothing runs until the test drains it.
class JSPromiseTest : public testing::Test {
protected:
    std::string message(std::exception_ptr error) { return describeError(error); }
    JSLoop loop{0.0};
    // Handlers append here as they run, so one comparison of the whole vector checks both their
    // order and that none ran twice.
    std::vector<std::string> order;
};

TEST_F(JSPromiseTest, SettlesOnceAndIgnoresLaterSettlementsSilently)
{
    JSPromise<int> fulfilled(loop);
    fulfilled.resolve(1);
    fulfilled.reject(JSError("late"));
    fulfilled.resolve(2);
    JSPromise<int> rejected(loop);
    rejected.reject(JSError("first"));
    rejected.resolve(3);
    bool uncaught = false;
    // Set before the drain, so a report made by a queued job would flip the flag.
    loop.uncaughtException = [&](std::exception_ptr) { uncaught = true; };
    loop.drainMicrotasks();
    // ASSERT instead of EXPECT, because the next line reads through settled(), which has to hold a
    // result by then.
    ASSERT_TRUE(fulfilled.settled());
    EXPECT_EQ(fulfilled.settled()->value(), 1);
    ASSERT_TRUE(rejected.settled());
    EXPECT_EQ(message(rejected.settled()->error()), "first");
    EXPECT_FALSE(uncaught);
}

TEST_F(JSPromiseTest, ReactionsRunInRegistrationOrderEachInItsOwnMicrotask)
{
    JSPromise<std::string> p(loop);
    for (const char* name : {"a", "b", "c"}) {
        p.then([this, name](const std::string& v) {
            order.push_back(name + v);
            // Only "a" sees a size of 1 after its own push. The jobs for "b" and "c" are already
            // queued at that moment, so the extra job lands behind "c!".
            if (order.size() == 1) loop.microtask([this] { order.push_back("queued-by-a"); });
        });
    }
    p.resolve("!");
    EXPECT_TRUE(order.empty()); // nothing during resolve
    loop.drainMicrotasks();
    EXPECT_EQ(order, (std::vector<std::string>{"a!", "b!", "c!", "queued-by-a"}));
}

TEST_F(JSPromiseTest, RegisteringOnASettledPromiseNeverRunsDuringTheCall)
{
    auto p = JSPromise<int>::resolved(5, loop);
    bool ran = false;
    p.observe([&](const JSPromise<int>::Result& r) { ran = r.ok() && r.value() == 5; });
    EXPECT_FALSE(ran);
    // The reaction has been queued rather than dropped; the drain below is what runs it.
    EXPECT_TRUE(loop.hasMicrotasks());
    loop.drainMicrotasks();
    EXPECT_TRUE(ran);
}

TEST_F(JSPromiseTest, ThenPropagatesValuesErrorsAndHandlerFailures)
{
    auto boom = std::make_exception_ptr(JSError("boom"));
    // The return type is spelled out because a body that only throws would otherwise deduce void.
    auto failed = JSPromise<int>::resolved(1, loop).then([](int) -> int { throw JSError("handler failed"); });
    // With no error handler the lambda is skipped and the rejection passes through, which is why
    // the check below can compare exception pointers.
    auto passed = JSPromise<int>::rejected(boom, loop).then([](int v) { return v + 1; });
    // The second handler's plain return value turns the rejection into a fulfilment, so the
    // derived promise holds 42.
    auto recovered = JSPromise<int>::rejected(boom, loop)
                         .then([](int v) { return v; }, [](std::exception_ptr) { return 42; });
    // The handler's return type becomes the derived promise's type: int 20 is doubled and comes
    // out as the string "40".
    auto mapped = JSPromise<int>::resolved(20, loop).then([](int v) { return std::to_string(v * 2); });
    auto rethrown = JSPromise<int>::rejected(boom, loop).catchError([](std::exception_ptr e) -> int {
        std::rethrow_exception(e);
    });
    loop.drainMicrotasks();
    EXPECT_EQ(message(failed.settled()->error()), "handler failed");
    EXPECT_EQ(passed.settled()->error(), boom); // the same error object, unchanged
    EXPECT_EQ(recovered.settled()->value(), 42);
    EXPECT_EQ(mapped.settled()->value(), "40");
    EXPECT_EQ(message(rethrown.settled()->error()), "boom");
}

TEST_F(JSPromiseTest, AdoptionDeliversInTheSecondMicrotaskAndIgnoresDirectSettling)
{
    JSPromise<std::string> adopting(loop);
    adopting.resolveAdopting(JSPromise<std::string>::resolved("adopted", loop));
    // First microtask after the adoption's own: still pending; settling now is ignored.
    loop.microtask([&] {
        order.push_back(adopting.isPending() ? "pending" : "settled");
        // isPending() is still true here, yet both calls are ignored: once adoption has begun,
        // only the adopted promise decides the outcome.
        adopting.resolve("direct");
        adopting.reject(JSError("direct"));
        // Queued after the adoption's delivery job.
        loop.microtask([&] { order.push_back(adopting.isPending() ? "pending" : "settled"); });
    });
    adopting.then([&](const std::string& v) { order.push_back(v); });
    loop.drainMicrotasks();
    // Delivery settles the promise and only then queues the then() reaction, behind the second
    // probe. The probe therefore records "settled" before the reaction records "adopted".
    EXPECT_EQ(order, (std::vector<std::string>{"pending", "settled", "adopted"}));
}

TEST_F(JSPromiseTest, AdoptionIsIgnoredWhenAdoptingOrSettledAndSelfAdoptionNeverSettles)
{
    JSPromise<int> first(loop), second(loop);
    // From this call on `second` follows `first`, even though `first` has no outcome yet.
    second.resolveAdopting(first);
    second.resolveAdopting(JSPromise<int>::resolved(2, loop)); // already adopting
    auto settled = JSPromise<int>::resolved(3, loop);
    settled.resolveAdopting(JSPromise<int>::resolved(4, loop)); // already settled
    JSPromise<int> self(loop);
    // Unlike ECMAScript, where resolving a promise with itself rejects it with a TypeError, this
    // leaves it pending, with no job left circling in the queue.
    self.resolveAdopting(self);
    loop.drainMicrotasks();
    EXPECT_TRUE(second.isPending());
    first.resolve(1);
    loop.drainMicrotasks();
    EXPECT_EQ(second.settled()->value(), 1);
    EXPECT_EQ(settled.settled()->value(), 3);
    EXPECT_TRUE(self.isPending());
    EXPECT_FALSE(loop.hasMicrotasks());
}

TEST_F(JSPromiseTest, ThenFlatAdoptsTheHandlersPromiseOrRejectsWhenItThrows)
{
    JSPromise<int> later(loop);
    // The lambda holds a copy of `later`, which shares its state, so rejecting `later` further
    // down reaches `adopted`.
    auto adopted = JSPromise<void>::resolved(loop).thenFlat([later] { return later; });
    auto thrown =
        JSPromise<void>::resolved(loop).thenFlat([]() -> JSPromise<int> { throw JSError("no promise"); });
    // Both handlers return promises, and the values tell them apart: 9 proves the error handler
    // ran, 0 would mean the success handler did.
    auto fromError = JSPromise<void>::rejected(JSError("x"), loop)
                         .thenFlat([this] { return JSPromise<int>::resolved(0, loop); },
                                   [this](std::exception_ptr) { return JSPromise<int>::resolved(9, loop); });
    loop.drainMicrotasks();
    EXPECT_TRUE(adopted.isPending());
    later.reject(JSError("later failed"));
    loop.drainMicrotasks();
    EXPECT_EQ(message(adopted.settled()->error()), "later failed");
    EXPECT_EQ(message(thrown.settled()->error()), "no promise");
    EXPECT_EQ(fromError.settled()->value(), 9);
}

TEST_F(JSPromiseTest, FinallyRunsTheBodyOnceAndKeepsTheOutcome)
{
    int bodies = 0;
    auto boom = std::make_exception_ptr(JSError("boom"));
    // The body takes no argument and its completion doesn't replace the outcome. Four chains cover
    // value and void promises, each fulfilled and rejected, so the shared counter must reach 4.
    auto kept = JSPromise<JSValue>::resolved(JSValue(1.5), loop).finally([&] { ++bodies; });
    auto failed = JSPromise<JSValue>::rejected(boom, loop).finally([&] { ++bodies; });
    auto done = JSPromise<void>::resolved(loop).finally([&] { ++bodies; });
    auto doneFailed = JSPromise<void>::rejected(boom, loop).finally([&] { ++bodies; });
    loop.drainMicrotasks();
    EXPECT_EQ(bodies, 4);
    EXPECT_EQ(kept.settled()->value(), JSValue(1.5));
    EXPECT_EQ(message(failed.settled()->error()), "boom");
    EXPECT_TRUE(done.settled()->ok());
    EXPECT_EQ(message(doneFailed.settled()->error()), "boom");
}

TEST_F(JSPromiseTest, ExecutorSettlesSynchronouslyAndItsFailureRejectsOnlyAPendingPromise)
{
    // No drain follows in this case, because the executor runs inside the constructor. The throw
    // after resolve(1) finds the promise settled and is discarded.
    JSPromise<int> kept(loop, [](auto resolve, auto) {
        resolve(1);
        throw JSError("after resolve");
    });
    JSPromise<int> failed(loop, [](auto, auto) { throw JSError("executor failed"); });
    JSPromise<void> rejectedFirst(loop, [](auto resolve, auto reject) {
        reject(std::make_exception_ptr(JSError("rejected")));
        resolve();
    });
    EXPECT_EQ(kept.settled()->value(), 1);
    EXPECT_EQ(message(failed.settled()->error()), "executor failed");
    EXPECT_EQ(message(rejectedFirst.settled()->error()), "rejected");
}

TEST_F(JSPromiseTest, UnhandledRejectionsProduceNoOutputAtAll)
{
    bool uncaught = false;
    loop.uncaughtException = [&](std::exception_ptr) { uncaught = true; };
    // Capture starts before any promise exists; the matching GetCaptured calls below end it.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    {
        // The inner scope destroys both handles before the drain, so the queued rejection job has
        // to run without them.
        auto dropped = JSPromise<int>::rejected(JSError("nobody listens"), loop);
        dropped.then([](int v) { return v; }); // a derived rejection nobody reads either
    }
    loop.drainMicrotasks();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(uncaught);
}

TEST_F(JSPromiseTest, CopiesShareOneSettlementAndSettleWithTakesAResult)
{
    JSPromise<std::optional<bool>> original(loop);
    JSPromise<std::optional<bool>> copy = original;
    // Equality means the same underlying promise, not equal outcomes: the two fresh pending
    // promises at the end of this case compare unequal.
    EXPECT_TRUE(copy == original);
    copy.settleWith(JSPromise<std::optional<bool>>::Result::success(std::nullopt));
    EXPECT_FALSE(original.isPending());
    // Two optionals are nested here. settled() is engaged because the promise fulfilled, while the
    // value it carries is itself nullopt.
    EXPECT_FALSE(original.settled()->value().has_value());
    JSPromise<int32_t> failed(loop);
    failed.settleWith(JSPromise<int32_t>::Result::failure(std::make_exception_ptr(JSError("e"))));
    EXPECT_EQ(message(failed.settled()->error()), "e");
    // get() throws the stored error as its original type, whereas error() hands back the pointer.
    EXPECT_THROW(failed.settled()->get(), JSError);
    EXPECT_FALSE(JSPromise<int>(loop) == JSPromise<int>(loop));
}

// --- The blocking bridge for code off the loop ---------------------------------------

class JSPromiseValue : public testing::Test {
protected:
    void TearDown() override
    {
        // Destroys the loop on its own queue, after the work already queued there, rather than on
        // the test thread.
        queue->sync([&] { loop.reset(); });
    }
    // Must stay declared before `loop`, whose initializer uses it; members are initialized in
    // declaration order.
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("pemblit.test.promise");
    std::unique_ptr<JSLoop> loop = std::make_unique<JSLoop>(queue);
};

TEST_F(JSPromiseValue, WaitsForTheLoopToSettleAndRethrowsErrors)
{
    JSLoop* raw = loop.get();
    // The optionals live on the test thread's stack but are filled and emptied on the queue. The
    // timers capture them by reference, so they are reset only after both value() calls have
    // finished waiting.
    std::optional<JSPromise<JSValue>> made;
    std::optional<JSPromise<void>> failing;
    queue->sync([&] {
        made.emplace(*raw);
        failing.emplace(*raw);
        raw->setTimeout(2, [&] { made->resolve(JSValue("done")); });
        raw->setTimeout(3, [&] { failing->reject(JSError("went wrong")); });
    });
    // Blocks this thread until the timer fires. The timer needs the queue, so the wait happens
    // outside queue->sync.
    EXPECT_EQ(made->value(), JSValue("done"));
    try {
        failing->value();
        FAIL() << "value() must rethrow";
    } catch (const JSError& error) {
        EXPECT_EQ(error.message, JSString("went wrong"));
    }
    queue->sync([&] {
        made.reset();
        failing.reset();
    });
}

TEST_F(JSPromiseValue, WorkOffTheLoopComesBackThroughEndWork)
{
    JSLoop* raw = loop.get();
    std::optional<JSPromise<int>> result;
    queue->sync([&] {
        result.emplace(*raw);
        // Announced before the task starts, so endWork() cannot come ahead of it.
        raw->beginWork();
        // The worker gets its own handle to the shared state and never touches `result`, which
        // belongs to the test.
        JSPromise<int> promise = *result;
        SerialQueue::concurrent([raw, promise] {
            int computed = 6 * 7; // work done elsewhere; only the settlement goes back
            raw->endWork([promise, computed] { promise.resolve(computed); });
        });
    });
    EXPECT_EQ(result->value(), 42);
    queue->sync([&] {
        // Read on the queue after the promise has settled, to show that endWork() balanced
        // beginWork().
        EXPECT_TRUE(raw->isIdle());
        result.reset();
    });
}

} // namespace
