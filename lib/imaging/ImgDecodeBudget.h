#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The memory that decodes may hold at once beyond their output. A progressive
// JPEG keeps every coefficient of its image however small it is decoded (88 MB
// for a 5120x2880 photograph at 4:4:4), and every thread that builds
// thumbnails may be in such a decode: without a bound, a folder of them takes
// the better part of a gigabyte. A decode learns its need from the file's
// header and takes it here before it decodes.
//
// A need that fits beside those held is granted at once, unless an earlier
// one is still waiting: needs are granted in the order they were asked for, so
// a large one is not passed over for ever by small ones. A need that does not
// fit waits until enough is given back. A need asked for while nothing is held
// is granted whatever its size, so no file is ever refused or left waiting
// for good. A need of 0 is granted at once and counts for nothing.
class ImgDecodeBudget
{
public:
    explicit ImgDecodeBudget(uint64_t bytes);
    ImgDecodeBudget(const ImgDecodeBudget &) = delete;
    ImgDecodeBudget &operator=(const ImgDecodeBudget &) = delete;

    // The one every reader of the library takes from.
    static ImgDecodeBudget &shared();

    // Any thread. Blocks until need is granted; each take is given back once.
    void take(uint64_t need);
    void give(uint64_t need);

    uint64_t bytes() const { return m_bytes; }
    uint64_t heldBytes() const;
    // Takers blocked in take.
    int waitingCount() const;

private:
    bool grantable(uint64_t ticket, uint64_t need) const;

    const uint64_t m_bytes;
    // Guards the members below; taken alone, never with another lock.
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_held = 0;          // bytes granted and not yet given back
    uint64_t m_nextTicket = 0;    // the place in line of the next need to wait
    uint64_t m_serving = 0;       // the place in line granted next
};

// One decode's share of a budget, given back when the share ends, whichever
// way the decode ends: a failure, a jump out of a codec, an exception.
class ImgDecodeShare
{
public:
    ImgDecodeShare() = default;
    ~ImgDecodeShare() { giveBack(); }
    ImgDecodeShare(const ImgDecodeShare &) = delete;
    ImgDecodeShare &operator=(const ImgDecodeShare &) = delete;

    // Blocks until need is granted from budget; a share holds one need at a time.
    void take(ImgDecodeBudget &budget, uint64_t need);
    void giveBack();

private:
    ImgDecodeBudget *m_budget = nullptr;
    uint64_t m_need = 0;
};
