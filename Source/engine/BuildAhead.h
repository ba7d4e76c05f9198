#pragma once

#include "FileHandler.h"
#include "ThumbBitmap.h"

#include <lib/Path.h>
#include <platform/Thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CThumbProgressContext;

// Runs work(index) for every index below count on `threads` threads besides
// the caller's, each taking the next index not yet taken, until stop answers
// true. Each thread prepares the imaging library first. An error of one index
// is written to the debug output and the others go on.
void forEachIndex(int count, int threads, const std::function<bool()> &stop, const std::function<void(int)> &work);

// The headers of files, read on `threads` threads besides the caller's
// before the records are made, so that the find-or-create lock covers only
// the lookup and the creation: empty for a file the cache has a record of,
// and for every file not reached once the context stops.
std::vector<std::optional<TImageHandler>> readUncachedHandlers(const std::vector<CPath> &files,
                                                               CThumbProgressContext *context, int threads);

// Builds records ahead of a worker, which reports them one after another in
// order. A record is taken by exactly one thread (a builder, or the worker
// when it gets there first); the taker claims it and builds it when the claim
// succeeds. Builders rest while the context is paused and start nothing once
// it should stop; builds under way end, or stop by the context's terminate
// flag. The builders start at the priority of the thread that makes the pool
// and, given a worker to follow, take on its priority whenever it changes.
// The builders start on the records the owner shows in view, the costliest
// first, so that the slowest build of the first screen runs from the start;
// then they take the others in order.
class TBuildAhead
{
public:
    // records, context and worker outlive the pool; worker may be null.
    // inView is read here only; its records that are not among records are
    // left alone.
    TBuildAhead(const std::vector<CThumbBitmap *> &records, CThumbProgressContext *context, int builders,
                const TThread *worker = nullptr, const std::vector<CThumbBitmap *> &inView = {});
    // Waits for the builds under way.
    ~TBuildAhead();
    TBuildAhead(const TBuildAhead &) = delete;
    TBuildAhead &operator=(const TBuildAhead &) = delete;

    // The worker. Once record index has been handled: whether it was claimed
    // (and built).
    bool waitFor(size_t index);

private:
    enum Status : uint8_t { Free, Taken, Claimed, NotClaimed };

    bool take(size_t index);
    // A builder's next record: the turns go through m_first, then through
    // every record in order. Past the last turn, records.size().
    size_t nextIndex();
    void buildAhead();
    bool stopping() const;
    // Takes on the worker's priority meanwhile.
    void waitWhilePaused(TThreadPriority &applied) const;
    bool build(size_t index);
    // A builder: applied becomes the worker's priority.
    void followPriority(TThreadPriority &applied) const;
    void makeThumbnail(CThumbBitmap *record);

    const std::vector<CThumbBitmap *> &m_records;
    CThumbProgressContext *m_context;
    const TThread *m_worker;
    // The worker's level when the pool was made, which the builders inherit
    // from the thread that makes it.
    const TThreadPriority m_startPriority;
    std::vector<std::atomic<uint8_t>> m_status;   // by record: a Status
    const std::vector<size_t> m_first;            // indexes of the records in view, costliest first
    std::atomic<size_t> m_turn{0};                // the next turn a builder takes
    std::atomic<bool> m_stopping{false};
    std::mutex m_doneLock;   // taken alone; pairs m_doneChanged with m_status
    std::condition_variable m_doneChanged;
    TBuildClock m_clock;   // shares the pool's wall time among its records
    std::vector<std::thread> m_builders;
};
