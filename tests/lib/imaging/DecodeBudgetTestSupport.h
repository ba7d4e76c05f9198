#pragma once

#include <lib/imaging/ImgDecodeBudget.h>

#include <atomic>
#include <functional>
#include <thread>

// Runs a call on a thread of its own, to learn whether it has to wait in a
// budget. Declare it before the shares the test holds, so that those are given
// back, and a call still waiting can end, before it is joined.
class CallBeside
{
public:
    explicit CallBeside(ImgDecodeBudget &budget) : m_budget(budget) {}
    ~CallBeside() { join(); }
    CallBeside(const CallBeside &) = delete;
    CallBeside &operator=(const CallBeside &) = delete;

    void start(std::function<void()> call)
    {
        m_waitingBefore = m_budget.waitingCount();
        m_thread = std::thread([this, call = std::move(call)] {
            call();
            m_ended = true;
        });
    }

    // Once the call has ended or begun to wait: whether it waits. Nothing the
    // call waits for can be given back meanwhile, since only the test gives.
    bool waits() const
    {
        for (;;) {
            if (m_ended)
                return false;
            if (m_budget.waitingCount() > m_waitingBefore)
                return true;
            std::this_thread::yield();
        }
    }

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    ImgDecodeBudget &m_budget;
    int m_waitingBefore = 0;
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

// Holds all but room bytes of the shared budget while call runs beside, then
// gives them back and waits for the call to end: whether it had to wait. A
// need is n bytes when its call runs with room for n and waits with room for
// n - 1.
inline bool WaitsWithRoomFor(uint64_t room, const std::function<void()> &call)
{
    ImgDecodeBudget &budget = ImgDecodeBudget::shared();
    CallBeside beside(budget);
    ImgDecodeShare held;
    held.take(budget, budget.bytes() - room);
    beside.start(call);
    const bool waited = beside.waits();
    held.giveBack();
    beside.join();
    return waited;
}
