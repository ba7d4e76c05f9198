#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <mutex>
#include <unordered_map>

class TStrings;

// Text compared without case as 8-bit text is: ASCII letters only, every
// other character matches only itself. Order: by UTF-16 unit, letters as
// lower case.
bool EqualsCaseBlind(QStringView a, QStringView b);
int CompareCaseBlind(QStringView a, QStringView b);   // negative, 0 or positive

// For each key of a list's lines (the line's name, or the whole line), the
// first line that has it, keys matched without case (EqualsCaseBlind). Built
// on the first look-up, then kept current by the list's edits; an edit that
// moves many lines at once drops it until the next look-up.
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

    // After the list's change: line index was inserted, was erased (its old
    // text oldLine), or was replaced (its old text oldLine).
    void inserted(const TStrings &list, int index);
    void erased(const TStrings &list, int index, const QString &oldLine);
    void replaced(const TStrings &list, int index, const QString &oldLine);
    void drop();

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(QStringView key) const;
    };
    struct Equal
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return EqualsCaseBlind(a, b); }
    };
    struct Entry
    {
        int first;       // the first line with the key
        int lineCount;   // lines with the key
    };
    using Map = std::unordered_map<QString, Entry, Hash, Equal>;

    void build(const TStrings &list) const;
    void shiftFrom(int index, int by);
    void addLine(int index, QStringView key);
    void removeLine(const TStrings &list, int index, QStringView key, int searchFrom);
    int nextWithKey(const TStrings &list, QStringView key, int from) const;

    KeyOf m_keyOf;
    // Guards the lazy build of m_entries and m_built against a second reader.
    mutable std::mutex m_buildLock;
    mutable Map m_entries;
    mutable bool m_built = false;
};
