#include "LineIndex.h"

#include "StringList.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <algorithm>

static char16_t foldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool EqualsCaseBlind(QStringView a, QStringView b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(),
                         [](QChar x, QChar y) { return foldCase(x.unicode()) == foldCase(y.unicode()); });
}

int CompareCaseBlind(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int order = int(foldCase(a[i].unicode())) - int(foldCase(b[i].unicode()));
        if (order != 0)
            return order;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

constexpr size_t MinSlots = 16;

TLineIndex &TLineIndex::operator=(const TLineIndex &other)
{
    m_keyOf = other.m_keyOf;
    drop();
    return *this;
}

uint32_t TLineIndex::hashOf(QStringView key) const
{
    // Seeded per process, so that a hostile file cannot choose keys that
    // all fall on one run of slots.
    QVarLengthArray<char16_t, 128> folded;
    folded.reserve(key.size());
    for (QChar c : key)
        folded.append(foldCase(c.unicode()));
    return uint32_t(qHashBits(folded.constData(), size_t(folded.size()) * sizeof(char16_t), QHashSeed::globalSeed()));
}

QStringView TLineIndex::keyAt(const TStrings &list, int index) const
{
    return m_keyOf(list[index]);
}

size_t TLineIndex::slotOf(const TStrings &list, QStringView key, uint32_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot &candidate = m_slots[slot];
        if (candidate.first < 0)
            return slot;
        if (candidate.hash == hash && EqualsCaseBlind(keyAt(list, candidate.first), key))
            return slot;
    }
}

int TLineIndex::find(const TStrings &list, QStringView key) const
{
    std::lock_guard lock(m_buildLock);
    if (!m_built)
        build(list);
    return m_slots[slotOf(list, key, hashOf(key))].first;
}

void TLineIndex::build(const TStrings &list) const
{
    size_t slotCount = MinSlots;
    while (slotCount < size_t(list.Count()) * 2)
        slotCount *= 2;
    m_slots.assign(slotCount, Slot());
    m_used = 0;
    m_built = true;
    for (int i = 0; i < list.Count(); ++i)
        addLine(list, i);
}

void TLineIndex::drop()
{
    m_slots.clear();
    m_used = 0;
    m_built = false;
}

void TLineIndex::grow() const
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &entry : old) {
        if (entry.first < 0)
            continue;
        size_t slot = entry.hash & mask;
        while (m_slots[slot].first >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = entry;
    }
}

// Line index, which is in the list, now has its key: it is counted, and is
// the key's first line when none before it has the key.
void TLineIndex::addLine(const TStrings &list, int index) const
{
    const QStringView key = keyAt(list, index);
    const uint32_t hash = hashOf(key);
    Slot &found = m_slots[slotOf(list, key, hash)];
    if (found.first >= 0) {
        found.first = std::min(found.first, index);
        ++found.lineCount;
        return;
    }
    found = Slot{hash, index, 1};
    if (++m_used * 2 > m_slots.size())
        grow();
}

// Line index, still in the list, is about to lose its key: it is no longer
// counted, and the key's next line becomes its first.
void TLineIndex::removeLine(const TStrings &list, int index)
{
    const QStringView key = keyAt(list, index);
    const size_t slot = slotOf(list, key, hashOf(key));
    Slot &found = m_slots[slot];
    if (found.first < 0) {
        drop();   // not the list it was built from: our own mistake, built again
        return;
    }
    if (--found.lineCount == 0) {
        emptySlot(slot);
        return;
    }
    if (found.first != index)
        return;
    for (int next = index + 1; next < list.Count(); ++next) {
        if (EqualsCaseBlind(keyAt(list, next), key)) {
            found.first = next;
            return;
        }
    }
}

// Empties slot and moves back the slots after it that probing would no
// longer reach, so that no marker of deleted slots is needed.
void TLineIndex::emptySlot(size_t slot)
{
    const size_t mask = m_slots.size() - 1;
    for (size_t next = (slot + 1) & mask; m_slots[next].first >= 0; next = (next + 1) & mask) {
        const size_t home = m_slots[next].hash & mask;
        const bool reachable = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
        if (reachable)
            continue;
        m_slots[slot] = m_slots[next];
        slot = next;
    }
    m_slots[slot] = Slot();
    --m_used;
}

void TLineIndex::inserted(const TStrings &list, int index)
{
    if (!m_built)
        return;
    for (Slot &slot : m_slots) {
        if (slot.first >= index)
            ++slot.first;
    }
    addLine(list, index);
}

void TLineIndex::erasing(const TStrings &list, int index)
{
    if (!m_built)
        return;
    removeLine(list, index);
    for (Slot &slot : m_slots) {
        if (slot.first > index)
            --slot.first;
    }
}

void TLineIndex::replacing(const TStrings &list, int index)
{
    if (m_built)
        removeLine(list, index);
}

void TLineIndex::replaced(const TStrings &list, int index)
{
    if (m_built)
        addLine(list, index);
}
