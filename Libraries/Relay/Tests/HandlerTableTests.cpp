#include "Relay/HandlerTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using Table = Relay::HandlerTable<int>;

TEST(HandlerTable, CallsEachLiveHandlerAndSkipsAnEmptyOne)
{
    Table table;
    int sum = 0;
    const QUuid a = table.add([&](const int& v) { sum += v; });
    table.add([&](const int& v) { sum += 10 * v; });
    table.add(Table::Handler{});
    EXPECT_EQ(table.count(), 3u);
    table.dispatch(2);
    EXPECT_EQ(sum, 22);

    table.remove(QUuid::createUuid()); // unknown: ignored
    table.remove(a);
    EXPECT_EQ(table.count(), 2u);
    table.dispatch(1);
    EXPECT_EQ(sum, 32);
}

TEST(HandlerTable, AHandlerMayRemoveItselfWhileCalled)
{
    // Shared with a side thread, so that a held lock fails the test instead of hanging it.
    struct Shared {
        Table table;
        QUuid self;
        int calls = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->self = shared->table.add([s = shared.get()](const int&) {
        ++s->calls;
        s->table.remove(s->self); // would never return if the table's lock were held here
    });
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread([shared, finished = std::move(finished)]() mutable {
        shared->table.dispatch(0);
        finished.set_value();
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    shared->table.dispatch(0);
    EXPECT_EQ(shared->calls, 1);
    EXPECT_EQ(shared->table.count(), 0u);
}

} // namespace
