#include <lib/imaging/ImgBands.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

// The bands cover the range in order, as evenly as whole items allow, none
// smaller than asked while there is more than one, and no more than eight.
TEST(ImgBands, SplitCoversTheRangeInEvenBands)
{
    const struct { size_t count, minimum; } cases[] = {
        {0, 1}, {1, 1}, {7, 100}, {10, 3}, {1000, 1}, {1000, 300}, {1001, 0},
    };
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, at least " << c.minimum << " a band");
        const std::vector<size_t> edges = ImgSplitBands(c.count, c.minimum);
        ASSERT_GE(edges.size(), 2u);
        EXPECT_EQ(edges.front(), 0u);
        EXPECT_EQ(edges.back(), c.count);
        const size_t bands = edges.size() - 1;
        EXPECT_LE(bands, std::min<size_t>(processors, 8));
        size_t smallest = c.count, largest = 0;
        for (size_t band = 0; band < bands; ++band) {
            ASSERT_LE(edges[band], edges[band + 1]);
            smallest = std::min(smallest, edges[band + 1] - edges[band]);
            largest = std::max(largest, edges[band + 1] - edges[band]);
        }
        EXPECT_LE(largest - smallest, 1u);
        if (bands > 1) {
            EXPECT_GE(smallest, c.minimum);
        }
    }
}

// Every item is worked on once, each band told its own index; an exception
// from one band reaches the caller only once every other band has finished.
TEST(ImgBands, RunsEachBandOnceAndPassesOnAFailureAfterAllHaveEnded)
{
    const std::vector<size_t> edges = ImgSplitBands(4000, 1);
    std::vector<std::atomic<int>> visits(4000);
    std::vector<size_t> bandOfItem(4000, SIZE_MAX);
    ImgRunBands(edges, [&](size_t band, size_t first, size_t end) {
        for (size_t item = first; item < end; ++item) {
            ++visits[item];
            bandOfItem[item] = band;
        }
    });
    for (size_t item = 0; item < visits.size(); ++item) {
        ASSERT_EQ(visits[item], 1) << "item " << item;
        ASSERT_GE(item, edges[bandOfItem[item]]);
        ASSERT_LT(item, edges[bandOfItem[item] + 1]);
    }

    std::atomic<size_t> finished = 0;
    const size_t failing = (edges.size() - 1) / 2;
    EXPECT_THROW(ImgRunBands(edges,
                             [&](size_t band, size_t, size_t) {
                                 if (band == failing)
                                     throw std::runtime_error("band failed");
                                 std::this_thread::yield();
                                 ++finished;
                             }),
                 std::runtime_error);
    EXPECT_EQ(finished, edges.size() - 2);
}
