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

size_t TLineIndex::Hash::operator()(QStringView key) const
{
    // Seeded per process, so that a hostile file cannot choose names that
    // all fall into one bucket.
    QVarLengthArray<char16_t, 128> folded;
    folded.reserve(key.size());
    for (QChar c : key)
        folded.append(foldCase(c.unicode()));
    return qHashBits(folded.constData(), size_t(folded.size()) * sizeof(char16_t), QHashSeed::globalSeed());
}

TLineIndex &TLineIndex::operator=(const TLineIndex &other)
{
    m_keyOf = other.m_keyOf;
    drop();
    return *this;
}

int TLineIndex::find(const TStrings &list, QStringView key) const
{
    std::lock_guard lock(m_buildLock);
    if (!m_built)
        build(list);
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? -1 : found->second.first;
}

void TLineIndex::build(const TStrings &list) const
{
    m_entries.clear();
    m_entries.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const QStringView key = m_keyOf(list[i]);
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            m_entries.emplace(key.toString(), Entry{i, 1});
        else
            ++found->second.lineCount;
    }
    m_built = true;
}

void TLineIndex::drop()
{
    m_entries.clear();
    m_built = false;
}

void TLineIndex::shiftFrom(int index, int by)
{
    for (auto &[key, entry] : m_entries) {
        if (entry.first >= index)
            entry.first += by;
    }
}

void TLineIndex::addLine(int index, QStringView key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        m_entries.emplace(key.toString(), Entry{index, 1});
        return;
    }
    found->second.first = std::min(found->second.first, index);
    ++found->second.lineCount;
}

int TLineIndex::nextWithKey(const TStrings &list, QStringView key, int from) const
{
    for (int i = from; i < list.Count(); ++i) {
        if (EqualsCaseBlind(m_keyOf(list[i]), key))
            return i;
    }
    return -1;
}

// The line that had key at index is gone from there; another line with the
// same key, if one is left, is searched from searchFrom on.
void TLineIndex::removeLine(const TStrings &list, int index, QStringView key, int searchFrom)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        drop();   // not the list it was built from: our own mistake, built again
        return;
    }
    Entry &entry = found->second;
    if (--entry.lineCount == 0) {
        m_entries.erase(found);
        return;
    }
    if (entry.first == index)
        entry.first = nextWithKey(list, key, searchFrom);
}

void TLineIndex::inserted(const TStrings &list, int index)
{
    if (!m_built)
        return;
    if (index < list.Count() - 1)
        shiftFrom(index, 1);
    addLine(index, m_keyOf(list[index]));
}

void TLineIndex::erased(const TStrings &list, int index, const QString &oldLine)
{
    if (!m_built)
        return;
    if (index < list.Count())
        shiftFrom(index + 1, -1);
    // The lines after the erased one have moved up by one already.
    removeLine(list, index, m_keyOf(oldLine), index);
}

void TLineIndex::replaced(const TStrings &list, int index, const QString &oldLine)
{
    if (!m_built)
        return;
    removeLine(list, index, m_keyOf(oldLine), index + 1);
    addLine(index, m_keyOf(list[index]));
}
