// Project suggestions: the search runs off the loop; asks that come while one runs are
// coalesced into one more search, and nothing is reported once the engine has closed.

#include "EngineTestSupport.h"

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

class EngineSuggestions : public EngineFixture {
protected:
    void SetUp() override
    {
        make();
        probe(*engine).codexStatus = AgentStatus::ready();
        // Each search waits for the test to let it go and finds "/found/<its number>".
        probe(*engine).findSuggestions = [this](const std::vector<ProjectSuggestions::Source>&,
                                                const std::vector<JSString>&) {
            std::unique_lock<std::mutex> hold(lock);
            const int number = ++searches;
            changed.notify_all();
            changed.wait(hold, [&] { return released >= number; });
            return std::vector<JSString>{JSString("/found/" + std::to_string(number))};
        };
    }

    // No search is left waiting, whatever the test did.
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            released = 1 << 20;
        }
        changed.notify_all();
        while (!loop.isIdle()) {
            settle();
            std::this_thread::yield();
        }
    }

    // Lets the next search end and runs the loop until its result has been handled: the
    // loop is idle, or the search that result asked for has begun.
    void releaseOne()
    {
        int ended = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            ended = ++released;
        }
        changed.notify_all();
        for (;;) {
            settle();
            {
                std::lock_guard<std::mutex> guard(lock);
                if (searches > ended) return;
            }
            if (loop.isIdle()) return;
            std::this_thread::yield();
        }
    }

    void awaitSearches(int count)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return searches >= count; });
    }

    std::vector<std::vector<std::string>> reported() const
    {
        std::vector<std::vector<std::string>> list;
        for (const EngineEvent& event : events) {
            if (event.kind != EngineEvent::Kind::suggestions) continue;
            std::vector<std::string> folders;
            for (const JSString& folder : event.folders)
                folders.push_back(folder.utf8());
            list.push_back(folders);
        }
        return list;
    }

    std::mutex lock;
    std::condition_variable changed;
    int searches = 0;
    int released = 0;
};

TEST_F(EngineSuggestions, AsksDuringASearchAreCoalescedIntoOneMoreSearch)
{
    engine->suggestProjects();
    awaitSearches(1);
    engine->suggestProjects();
    engine->suggestProjects();
    engine->suggestProjects();
    releaseOne();
    // The first result is stale: only the search that follows is reported.
    awaitSearches(2);
    EXPECT_TRUE(reported().empty());
    releaseOne();
    EXPECT_EQ(reported(), (std::vector<std::vector<std::string>>{{"/found/2"}}));
    EXPECT_EQ(searches, 2);

    // Without a ready agent nothing is searched and the answer is empty at once.
    events.clear();
    probe(*engine).codexStatus = AgentStatus::notFound();
    engine->suggestProjects();
    EXPECT_EQ(reported(), (std::vector<std::vector<std::string>>{{}}));
    EXPECT_EQ(searches, 2);
}

TEST_F(EngineSuggestions, NothingIsReportedOnceClosed)
{
    engine->suggestProjects();
    awaitSearches(1);
    engine->suggestProjects();
    EXPECT_EQ(outcome(engine->close()), "");
    events.clear();
    releaseOne();
    EXPECT_TRUE(reported().empty());
    // The coalesced ask is dropped too.
    EXPECT_EQ(searches, 1);
}

} // namespace
