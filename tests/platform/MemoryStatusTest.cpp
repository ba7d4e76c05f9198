/*
 * Tests the figures GlobalMemoryStatusEx gives and the effect of GiveLargeBlocksTheirOwnPages,
 * checking both against what Linux reports in /proc. procFigureBytes reads the first line of a
 * /proc file that matches a format and turns its kilobytes into bytes.
 */
#include <platform/LastError.h>
#include <platform/MemoryStatus.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The figure a line of a /proc file gives in kilobytes, matched by format
// ("MemTotal: %llu kB"), in bytes; 0 when it cannot be read.
uint64_t procFigureBytes(const char *path, const char *format)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        unsigned long long kilobytes = 0;
        // sscanf returns how many fields it filled, so 1 means the line matched. For "MemTotal:
        // 16384 kB" the answer is 16384 * 1024 = 16777216 bytes.
        if (std::sscanf(line.c_str(), format, &kilobytes) == 1)
            return uint64_t(kilobytes) * 1024;
    }
    // A missing file and a file with no matching line both give 0, which the first test refuses.
    return 0;
}

uint64_t kernelTotalBytes()
{
    return procFigureBytes("/proc/meminfo", "MemTotal: %llu kB");
}

uint64_t residentBytes()
{
    return procFigureBytes("/proc/self/status", "VmRSS: %llu kB");
}

} // namespace

TEST(GlobalMemoryStatusEx, GivesTheMachinesMemoryInBytes)
{
    MEMORYSTATUSEX status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    const uint64_t total = kernelTotalBytes();
    ASSERT_GT(total, 0u);
    EXPECT_EQ(status.ullTotalPhys, total);
    EXPECT_GT(status.ullAvailPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST(GlobalMemoryStatusEx, RefusesARecordOfAnotherSize)
{
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status - 1;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(status.ullTotalPhys, 0u);

    SetLastError(ERROR_SUCCESS);
    // A null record is refused with the same error as a wrong size.
    EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

#if defined(__SANITIZE_ADDRESS__)
// Set under the address sanitizer, detected through GCC's macro or Clang's feature test.
#define ZILO_HEAP_IS_THE_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZILO_HEAP_IS_THE_SANITIZERS 1
#endif
#endif

TEST(GiveLargeBlocksTheirOwnPages, AFreedLargeBlockStaysResidentNoLonger)
{
#ifdef ZILO_HEAP_IS_THE_SANITIZERS
    GTEST_SKIP() << "the address sanitizer's heap keeps freed blocks on purpose";
#endif
    GiveLargeBlocksTheirOwnPages();
    // 16 MiB. Half of it, 8 MiB, is the threshold both ways: touching the block must raise VmRSS
    // past it, and freeing the block must bring VmRSS back below it.
    constexpr size_t BlockBytes = size_t(16) << 20;
    // Twice: the C library's own threshold would rise at the first free and
    // keep the second block in the heap.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const uint64_t before = residentBytes();
        void *block = std::malloc(BlockBytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, BlockBytes);
        EXPECT_GE(residentBytes(), before + BlockBytes / 2);
        std::free(block);
        EXPECT_LT(residentBytes(), before + BlockBytes / 2);
    }
}
