/*
 * Tests for TThread, the worker-thread registry read by WaitForWorkerThreads, and
 * CCriticalSection. Small TThread subclasses count, throw, free themselves, return at once, or
 * wait on a latch. These show that a thread starts suspended until Resume, stops on Terminate, and
 * that WaitFor returns the value set in Execute. They also show that a self-freeing thread is
 * deleted even after Execute throws, and that a thread counts as running until it has fully ended.
 * The lock tests show that it may be re-entered, that it keeps out other threads, and that it can
 * tell whether the calling thread holds it.
 */
#include <platform/CriticalSection.h>
#include <platform/Exception.h>
#include <platform/Thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>

namespace {

// Counts until Terminate is called, then sets 7 as its return value, which WaitFor gives back.
class CountingThread : public TThread
{
public:
    explicit CountingThread(std::atomic<int> &counter) : m_counter(counter) {}

protected:
    void Execute() override
    {
        while (!Terminated()) {
            ++m_counter;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SetReturnValue(7);
    }

private:
    std::atomic<int> &m_counter;
};

class SelfFreeingThread : public TThread
{
public:
    // FreeOnTerminate is set before Resume, so the thread deletes itself; the destructor fulfils
    // the promise as proof of that.
    SelfFreeingThread(std::promise<void> &freed, bool raise) : m_freed(freed), m_raise(raise)
    {
        SetFreeOnTerminate(true);
        Resume();
    }
    ~SelfFreeingThread() override { m_freed.set_value(); }

protected:
    void Execute() override
    {
        if (m_raise)
            throw Exception("worker failed");
    }

private:
    std::promise<void> &m_freed;
    bool m_raise;
};

class RaisingThread : public TThread
{
protected:
    // The message of the escaped exception stays readable through FatalException after the thread
    // ends.
    void Execute() override { throw Exception("Read failed"); }
};

// Holds in Execute, or with FreeOnTerminate in its destructor, until the gate
// opens; starts at once.
class GatedThread : public TThread
{
public:
    GatedThread(std::latch &gate, bool freeOnTerminate, bool holdInDestructor)
        : m_gate(gate), m_holdInDestructor(holdInDestructor)
    {
        SetFreeOnTerminate(freeOnTerminate);
        Resume();
    }
    ~GatedThread() override
    {
        if (m_holdInDestructor)
            m_gate.wait();
    }

protected:
    void Execute() override
    {
        if (!m_holdInDestructor)
            m_gate.wait();
    }

private:
    std::latch &m_gate;
    bool m_holdInDestructor;
};

class ReturningThread : public TThread
{
protected:
    void Execute() override {}
};

} // namespace

TEST(WaitForWorkerThreads, AnswersAtOnceWhenNoThreadRuns)
{
    // A thread that has ended and one that was never resumed are both not counted, so a wait with
    // no time at all succeeds.
    ReturningThread ended;
    ended.Resume();
    ended.WaitFor();
    ReturningThread suspended;   // never resumed
    EXPECT_TRUE(WaitForWorkerThreads(0));
}

TEST(WaitForWorkerThreads, CountsAThreadUntilItHasEnded)
{
    const struct
    {
        const char *what;
        bool freeOnTerminate;
        bool holdInDestructor;
    } rows[] = {
        {"owned, held in Execute", false, false},
        {"freeing itself, held in Execute", true, false},
        {"freeing itself, held in its destructor", true, true},
    };
    // While the gate is closed the thread still counts and a short wait fails; once it opens, the
    // wait succeeds after the thread has ended, its destructor included.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::latch gate(1);
        std::unique_ptr<GatedThread> owned;
        if (row.freeOnTerminate)
            new GatedThread(gate, true, row.holdInDestructor);
        else
            owned = std::make_unique<GatedThread>(gate, false, row.holdInDestructor);
        EXPECT_FALSE(WaitForWorkerThreads(50));
        gate.count_down();
        EXPECT_TRUE(WaitForWorkerThreads(10000));
    }
}

TEST(TThread, StartsSuspendedAndStopsOnTerminate)
{
    std::atomic<int> counter{0};
    CountingThread thread(counter);
    // A new thread is suspended: with no Resume, 20 ms go by without a single count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counter.load(), 0);
    thread.Resume();
    while (counter.load() < 3)
        std::this_thread::yield();
    thread.Terminate();
    // WaitFor returns what Execute passed to SetReturnValue.
    EXPECT_EQ(thread.WaitFor(), 7u);
    EXPECT_TRUE(thread.Finished());
}

TEST(TThread, FreesItselfEvenWhenExecuteRaises)
{
    for (bool raise : {false, true}) {
        SCOPED_TRACE(raise);
        std::promise<void> freed;
        new SelfFreeingThread(freed, raise);
        // The promise is set only in the destructor, so being ready within the time shows the
        // thread was deleted, whether Execute threw or not.
        EXPECT_EQ(freed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
}

TEST(TThread, KeepsTheEscapedException)
{
    RaisingThread thread;
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(thread.FatalException(), "Read failed");
}

TEST(TThread, LowersPriorityOfARunningThread)
{
    std::atomic<int> counter{0};
    CountingThread thread(counter);
    thread.SetPriority(tpLower);
    thread.Resume();
    // The priority may be changed both before Resume and while the thread runs, and it reads back
    // as set.
    thread.SetPriority(tpIdle);
    EXPECT_EQ(thread.Priority(), tpIdle);
    thread.Terminate();
    thread.WaitFor();
}

TEST(CCriticalSection, IsReentrantAndExcludesOtherThreads)
{
    CCriticalSection lock;
    CSingleLock outer(lock);
    {
        CSingleLock inner(lock);   // the same thread may enter again
    }
    // Another thread's TryEnter fails while this thread holds the lock, although this thread
    // itself could enter again.
    auto other = std::async(std::launch::async, [&lock] { return lock.TryEnter(); });
    EXPECT_FALSE(other.get());
}

TEST(CCriticalSection, KnowsWhetherThisThreadHoldsIt)
{
    const struct
    {
        const char *name;
        void (*steps)(CCriticalSection &);
        bool held;
    } rows[] = {
        {"never entered", [](CCriticalSection &) {}, false},
        {"entered", [](CCriticalSection &lock) { lock.Enter(); }, true},
        {"taken by a try", [](CCriticalSection &lock) { lock.TryEnter(); }, true},
        {"entered twice, left once", [](CCriticalSection &lock) { lock.Enter(); lock.Enter(); lock.Leave(); }, true},
        {"entered twice, left twice",
         [](CCriticalSection &lock) { lock.Enter(); lock.Enter(); lock.Leave(); lock.Leave(); }, false},
    };
    for (const auto &row : rows) {
        CCriticalSection lock;
        row.steps(lock);
        EXPECT_EQ(lock.IsHeldByThisThread(), row.held) << row.name;
        // Leaving as often as needed, so each lock is destroyed unheld.
        while (lock.IsHeldByThisThread())
            lock.Leave();
    }
}

TEST(CCriticalSection, HeldByAnotherThreadIsNotHeldByThisOne)
{
    CCriticalSection lock;
    std::promise<void> entered;
    std::promise<void> done;
    std::thread holder([&] {
        CSingleLock held(lock);
        entered.set_value();
        done.get_future().wait();
    });
    // Only after the other thread has entered can the check show that its hold does not count for
    // this thread; done then lets it leave, so join returns.
    entered.get_future().wait();
    EXPECT_FALSE(lock.IsHeldByThisThread());
    done.set_value();
    holder.join();
}
