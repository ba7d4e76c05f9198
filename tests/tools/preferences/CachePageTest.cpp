/*
 * Checks the texts the cache preferences page builds from thumbnail-cache statistics and from a
 * memo count, one case at a time, against exact expected strings.
 */
#include <Source/tools/preferences/CachePage.h>

#include <Source/engine/ThumbCache.h>

#include <gtest/gtest.h>

namespace {

// The statistics texts of the cache page.
TEST(CachePageTexts, CacheAndMemoStatistics)
{
    // By the expected texts, the four statistics read as in-use count, total count, in-use bytes
    // and total bytes, so {1, 4, 1024, 4096} gives 75% recoverable from (4096 - 1024) / 4096; the
    // purge clause appears only when some bytes are unused, and a count of one takes the singular.
    const struct
    {
        const char *what;
        TThumbStatistics statistics;
        const char *text;
    } cases[] = {
        {"empty", {}, "The thumbnail cache is empty"},
        {"four, one in use, three quarters recoverable",
         {1, 4, 1024, 4096},
         "The thumbnail cache currently contains 4 thumbnails of which 1 is in use.\n"
         "It is using approximately 4KB of memory, 75% of which could be recovered by purging unused "
         "thumbnails."},
        {"every byte in use", {4, 4, 4096, 4096},
         "The thumbnail cache currently contains 4 thumbnails of which 4 are in use.\n"
         "It is using approximately 4KB of memory"},
        {"one record, none in use, no bytes", {0, 1, 0, 0},
         "The thumbnail cache currently contains 1 thumbnail of which 0 are in use.\n"
         "It is using approximately 0 bytes of memory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(CacheStatisticsText(c.statistics).c_str(), c.text);
    }
    // Zero memos has its own sentence; one takes the singular "memo".
    EXPECT_STREQ(MemoStatisticsText(0).c_str(), "The memo cache is empty.");
    EXPECT_STREQ(MemoStatisticsText(1).c_str(), "The memo cache currently contains 1 memo.");
    EXPECT_STREQ(MemoStatisticsText(7).c_str(), "The memo cache currently contains 7 memos.");
}

} // namespace
