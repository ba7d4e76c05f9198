#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// The lock object behind every lock of the system. Re-entrant: the thread that
// holds it may take it again, and must leave it as often as it entered.
// Usable with std::lock_guard and std::scoped_lock.
class CCriticalSection
{
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection &) = delete;
    CCriticalSection &operator=(const CCriticalSection &) = delete;

    void Enter()
    {
        m_mutex.lock();
        entered();
    }
    void Leave()
    {
        leaving();
        m_mutex.unlock();
    }
    bool TryEnter()
    {
        if (!m_mutex.try_lock())
            return false;
        entered();
        return true;
    }
    // Whether the calling thread holds the section: for a function whose
    // contract is "hold the lock" to check its caller.
    bool IsHeldByThisThread() const { return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    void entered()
    {
        if (m_depth++ == 0)
            m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void leaving()
    {
        if (--m_depth == 0)
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
    }

    std::recursive_mutex m_mutex;
    // The holder, or no thread. Relaxed: a thread reads its own id here only
    // after it stored it itself, and clears it before it lets go.
    std::atomic<std::thread::id> m_owner;
    int m_depth = 0;   // the holder's entries; touched only while held
};

// Holds a critical section for one scope.
using CSingleLock = std::lock_guard<CCriticalSection>;
