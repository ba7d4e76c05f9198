/*
 * Tests how the decode budget grants byte shares: a need is granted at once when it fits beside
 * what is held or when nothing is held, and otherwise waits until enough is given back, in the
 * order needs were asked for. Each test builds its own ImgDecodeBudget of 100 bytes, takes shares
 * on the test thread, and starts the need under observation through CallBeside, whose waits()
 * reports whether it blocked. The held shares are then given back and the helper joined, so every
 * started need ends granted. A check registered with KeepGlobal covers the shared budget between
 * tests.
 */
#include "DecodeBudgetTestSupport.h"

#include "../../TestSupport.h"

#include <lib/imaging/ImgDecodeBudget.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Every test, of the readers too, leaves the shared budget as it found it:
// nothing held, nobody waiting.
[[maybe_unused]] const bool kept = KeepGlobal("the shared decode budget", [] {
    // The outer lambda hands back the check itself; the check answers true while any byte of the
    // shared budget is held or any caller waits on it, the two signs of a share left behind.
    return [] {
        const ImgDecodeBudget &budget = ImgDecodeBudget::shared();
        return budget.heldBytes() != 0 || budget.waitingCount() != 0;
    };
});

} // namespace

// Each case holds its shares, starts the need beside them and checks only whether it waited.
// Giving back every held share afterwards lets a waiting need through, so the budget always ends
// holding exactly the need. The 'alone' case shows a need above the whole 100 is still granted
// when nothing is held, while 'beside one larger' shows a held 1000 blocks even a need of 1.
TEST(DecodeBudget, GrantsANeedAtOnceOnlyWhenItFitsOrNothingIsHeld)
{
    struct Case
    {
        const char *name;
        std::vector<uint64_t> held;   // granted first, in turn
        uint64_t need;
        bool waits;
    };
    const Case cases[] = {
        {"fits beside one held", {40}, 60, false},
        {"fits beside two held", {40, 30}, 30, false},
        {"a byte more than is left", {40}, 61, true},
        {"alone, larger than the budget", {}, 1000, false},
        {"beside one larger than the budget", {1000}, 1, true},
        {"nothing, beside a full budget", {100}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh budget per case, so nothing from an earlier case is held or waiting.
        ImgDecodeBudget budget(100);
        CallBeside beside(budget);
        std::vector<ImgDecodeShare> held(c.held.size());
        for (size_t index = 0; index < c.held.size(); ++index)
            held[index].take(budget, c.held[index]);
        ImgDecodeShare asked;
        beside.start([&] { asked.take(budget, c.need); });
        EXPECT_EQ(beside.waits(), c.waits);
        for (ImgDecodeShare &share : held)
            share.giveBack();
        beside.join();
        // Every held share is back by now, so only the granted need remains: 60 in the first case,
        // 1000 in the 'alone' case, 0 in the last.
        EXPECT_EQ(budget.heldBytes(), c.need);
    }
}

// With 40 and 30 held, 30 is left and the 50 must wait. The join only returns once the waiting
// take is granted, so returning proves the give-back of the second share released it; the 90 held
// is the first share's 40 plus the granted 50.
TEST(DecodeBudget, AWaitingNeedIsGrantedOnceEnoughIsGivenBack)
{
    ImgDecodeBudget budget(100);
    CallBeside beside(budget);
    ImgDecodeShare first;
    ImgDecodeShare second;
    first.take(budget, 40);
    second.take(budget, 30);
    ImgDecodeShare asked;
    beside.start([&] { asked.take(budget, 50); });
    ASSERT_TRUE(beside.waits());
    // 40 held and 50 asked for fit.
    second.giveBack();
    beside.join();
    EXPECT_EQ(budget.heldBytes(), 90u);
    EXPECT_EQ(budget.waitingCount(), 0);
}

// Once the 60 is given back, 50 and then 10 fit in the 100, so the 60 held at the end is the two
// asked shares, not the one given back.
TEST(DecodeBudget, NeedsAreGrantedInTheOrderAskedFor)
{
    ImgDecodeBudget budget(100);
    CallBeside large(budget);
    CallBeside small(budget);
    ImgDecodeShare held;
    held.take(budget, 60);
    ImgDecodeShare largeShare;
    ImgDecodeShare smallShare;
    large.start([&] { largeShare.take(budget, 50); });
    ASSERT_TRUE(large.waits());
    // It would fit beside the 60 held, but the larger need asked first.
    small.start([&] { smallShare.take(budget, 10); });
    // Granting the first need that fits would let this one through at once; it is counted as a
    // waiter instead.
    EXPECT_TRUE(small.waits());
    held.giveBack();
    large.join();
    small.join();
    EXPECT_EQ(budget.heldBytes(), 60u);
}

// The share taken inside the try is destroyed while the exception unwinds, which gives its 80
// back; a second need of 80 is then granted without waiting, which it could not be if the first
// were still held.
TEST(DecodeBudget, AShareLeftByAnExceptionIsGivenBack)
{
    ImgDecodeBudget budget(100);
    CallBeside beside(budget);
    try {
        ImgDecodeShare share;
        share.take(budget, 80);
        throw std::runtime_error("the decode failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(budget.heldBytes(), 0u);
    ImgDecodeShare asked;
    beside.start([&] { asked.take(budget, 80); });
    EXPECT_FALSE(beside.waits());
}

// Taking again with a share that already holds replaces its need rather than adding to it, so 30
// then 50 leaves 50 held; a second give-back finds nothing left to return.
TEST(DecodeBudget, AShareHoldsOneNeedAtATime)
{
    ImgDecodeBudget budget(100);
    ImgDecodeShare share;
    share.take(budget, 30);
    share.take(budget, 50);
    EXPECT_EQ(budget.heldBytes(), 50u);
    share.giveBack();
    share.giveBack();
    EXPECT_EQ(budget.heldBytes(), 0u);
}
