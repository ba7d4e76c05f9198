#include "ImgDecodeBudget.h"

namespace {

// What every reader's decodes may hold at once beyond their output. Measured
// on a cold build of 1,000 photographs, a quarter of them progressive and a
// fifth 5120x2880: with 192 MB the build peaks at about 240 MB, against about
// 575 MB with no budget, and is quicker than with none; 64 MB brings the peak
// to 136 MB (the largest file's 88 MB of coefficients alone) but takes 1.8
// times as long, because the large progressive decodes then run one at a time.
// Baseline files need nothing here and never wait.
constexpr uint64_t SharedBudgetBytes = uint64_t(192) << 20;

} // namespace

ImgDecodeBudget::ImgDecodeBudget(uint64_t bytes) : m_bytes(bytes) {}

// Never destroyed: a worker that outlives the exit's wait may still be
// decoding, or waiting, after the process's static objects are gone.
ImgDecodeBudget &ImgDecodeBudget::shared()
{
    static auto *budget = new ImgDecodeBudget(SharedBudgetBytes);
    return *budget;
}

// The lock is held.
bool ImgDecodeBudget::grantable(uint64_t ticket, uint64_t need) const
{
    if (ticket != m_serving)
        return false;
    return m_held == 0 || (m_held <= m_bytes && need <= m_bytes - m_held);
}

void ImgDecodeBudget::take(uint64_t need)
{
    if (need == 0)
        return;
    std::unique_lock lock(m_lock);
    const uint64_t ticket = m_nextTicket++;
    m_changed.wait(lock, [&] { return grantable(ticket, need); });
    m_held += need;
    ++m_serving;
    // The next in line may fit beside this one.
    m_changed.notify_all();
}

void ImgDecodeBudget::give(uint64_t need)
{
    if (need == 0)
        return;
    std::lock_guard lock(m_lock);
    m_held -= need;
    m_changed.notify_all();
}

uint64_t ImgDecodeBudget::heldBytes() const
{
    std::lock_guard lock(m_lock);
    return m_held;
}

int ImgDecodeBudget::waitingCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_nextTicket - m_serving);
}

void ImgDecodeShare::take(ImgDecodeBudget &budget, uint64_t need)
{
    giveBack();
    budget.take(need);
    m_budget = &budget;
    m_need = need;
}

void ImgDecodeShare::giveBack()
{
    if (!m_budget)
        return;
    m_budget->give(m_need);
    m_budget = nullptr;
    m_need = 0;
}
