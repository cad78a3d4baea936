// Dealing the run's images out over workers: what a worker accepts as its share, and that the
// workers of one run together take every image exactly once.

#include "Pemblit/Previews/PreviewShare.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using Pemblit::PreviewRenderer::PreviewShare;

TEST(PreviewShare, ParsesOnlyAnIndexBelowACountOfAtMost64)
{
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> share;
    };
    const Case cases[] = {
        {"0/1", std::pair(0, 1)},   {"1/2", std::pair(1, 2)}, {"5/6", std::pair(5, 6)}, {"63/64", std::pair(63, 64)},
        {"2/2", std::nullopt},      {"0/0", std::nullopt},    {"0/65", std::nullopt},   {"-1/2", std::nullopt},
        {"1 /2", std::nullopt},     {"1/2 ", std::nullopt},   {"1/2/3", std::nullopt},  {"", std::nullopt},
        {"001/2", std::nullopt},    {"a/b", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PreviewShare> share = PreviewShare::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(share.has_value(), c.share.has_value()) << c.text;
        if (!share)
            continue;
        EXPECT_EQ(share->index(), c.share->first) << c.text;
        EXPECT_EQ(share->count(), c.share->second) << c.text;
        EXPECT_EQ(share->text(), QString::fromLatin1(c.text));
    }
}

TEST(PreviewShare, WorkersOfOneRunTakeEveryImageOnce)
{
    for (int count : {1, 3, 6}) {
        const PreviewShare first = PreviewShare::firstOf(count);
        std::vector<PreviewShare> workers;
        for (int index = 0; index < count; ++index)
            workers.push_back(first.worker(index));
        // Each worker goes through the same images in the same order.
        std::vector<int> takenBy(20, -1);
        for (PreviewShare& worker : workers) {
            for (int& owner : takenBy) {
                if (worker.takeNext()) {
                    EXPECT_EQ(owner, -1) << "taken twice with " << count << " workers";
                    owner = worker.index();
                }
            }
        }
        for (size_t image = 0; image < takenBy.size(); ++image)
            EXPECT_EQ(takenBy[image], int(image) % count) << "image " << image << " with " << count << " workers";
    }
    // A process nobody dealt a share takes everything.
    PreviewShare alone;
    for (int image = 0; image < 5; ++image)
        EXPECT_TRUE(alone.takeNext());
    EXPECT_EQ(PreviewShare::firstOf(0).count(), 1);
    EXPECT_EQ(PreviewShare::firstOf(100).count(), 64);
}
