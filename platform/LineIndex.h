#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <mutex>
#include <vector>

class TStrings;

// Text compared without case as 8-bit text is: ASCII letters only, every
// other character matches only itself. Order: by UTF-16 unit, letters as
// lower case.
bool EqualsCaseBlind(QStringView a, QStringView b);
int CompareCaseBlind(QStringView a, QStringView b);   // negative, 0 or positive

// For each key of a list's lines (the line's name, or the whole line), the
// first line that has it, keys matched without case (EqualsCaseBlind). It
// holds line numbers only: a key is read from its first line. Built on the
// first look-up, then kept current by the list's edits; an edit that moves
// many lines at once drops it until the next look-up.
// A look-up may come from any thread while no edit runs, as reading the list
// may; edits need the list to themselves, as the list's own edits do.
class TLineIndex
{
public:
    using KeyOf = QStringView (*)(const QString &line);

    explicit TLineIndex(KeyOf keyOf) : m_keyOf(keyOf) {}
    // A copy indexes another list: it starts unbuilt.
    TLineIndex(const TLineIndex &other) : m_keyOf(other.m_keyOf) {}
    TLineIndex &operator=(const TLineIndex &);

    // The first line of list whose key is key; -1 when none.
    int find(const TStrings &list, QStringView key) const;

    // The list's edits, told while the list is as each name says: a line
    // inserted at index; line index about to be erased (the lines after it
    // move up); line index about to be replaced, and replaced.
    void inserted(const TStrings &list, int index);
    void erasing(const TStrings &list, int index);
    void replacing(const TStrings &list, int index);
    void replaced(const TStrings &list, int index);
    void drop();

private:
    // Open addressing with linear probing; an empty slot has no first line.
    struct Slot
    {
        uint32_t hash = 0;
        int32_t first = -1;       // the first line with the key
        int32_t lineCount = 0;    // lines with the key
    };

    uint32_t hashOf(QStringView key) const;
    QStringView keyAt(const TStrings &list, int index) const;
    // The slot of key, or the empty slot where it would go.
    size_t slotOf(const TStrings &list, QStringView key, uint32_t hash) const;
    void build(const TStrings &list) const;
    void grow() const;
    void addLine(const TStrings &list, int index) const;
    void removeLine(const TStrings &list, int index);
    void emptySlot(size_t slot);

    KeyOf m_keyOf;
    // Guards the lazy build of the members below against a second reader.
    mutable std::mutex m_buildLock;
    mutable std::vector<Slot> m_slots;   // a power of two, at most half used
    mutable size_t m_used = 0;
    mutable bool m_built = false;
};
