/*
 * Implements the string lists declared beside it. TStrings keeps each line with its untyped object
 * in m_lines, and keeps two look-up indexes, by whole line and by name, in step through
 * insertLine, Delete, Put and linesReordered. TStringList adds a sorted mode. In that mode Find's
 * binary search decides where Add puts a line and how duplicates are treated, and Insert and Put
 * are refused. Text, comma text and files all become lines through the virtual Add, so a sorted
 * list sorts and filters whatever they load.
 */
#include "StringList.h"

#include "Exception.h"
#include "Stream.h"

#include <algorithm>
#include <cstdint>

void TStrings::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Unlike checkIndex, this accepts index == Count(), which appends. The line is in place before
// both indexes are told of it.
void TStrings::insertLine(int index, const QString &line, void *object)
{
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_lines.insert(m_lines.begin() + index, Line{line, object});
    m_nameIndex.inserted(*this, index);
    m_lineIndex.inserted(*this, index);
}

// Drops both indexes instead of patching them, for changes that shift many lines at once.
void TStrings::linesReordered()
{
    m_nameIndex.drop();
    m_lineIndex.drop();
}

// Key of the name index: the text before the first '=', or a null view for a line with no '='. So
// "a=b=c" has the name "a".
QStringView TStrings::nameOf(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QStringView() : QStringView(line).left(equals);
}

int TStrings::Add(const QString &line)
{
    return AddObject(line, nullptr);
}

// Goes through the virtual insertLine and answers the new last position.
int TStrings::AddObject(const QString &line, void *object)
{
    insertLine(Count(), line, object);
    return Count() - 1;
}

void TStrings::Insert(int index, const QString &line)
{
    insertLine(index, line, nullptr);
}

// Insert is virtual, so on a sorted TStringList this raises before any object is set. The object
// is set afterwards because no index uses it.
void TStrings::InsertObject(int index, const QString &line, void *object)
{
    Insert(index, line);
    m_lines[index].object = object;
}

// Copies the other list's lines first, so adding a list to itself walks a fixed snapshot and
// doubles the list. AddObject is virtual, so a sorted target places and filters each line.
void TStrings::AddStrings(const TStrings &other)
{
    for (const Line &line : std::vector<Line>(other.m_lines))
        AddObject(line.text, line.object);
}

// Without this check, Clear would empty the source before it is copied.
void TStrings::Assign(const TStrings &other)
{
    if (&other == this)
        return;
    Clear();
    AddStrings(other);
}

// The indexes are told before the erase, while the line being removed is still at index.
void TStrings::Delete(int index)
{
    checkIndex(index);
    m_nameIndex.erasing(*this, index);
    m_lineIndex.erasing(*this, index);
    m_lines.erase(m_lines.begin() + index);
}

void TStrings::Clear()
{
    m_lines.clear();
    linesReordered();
}

void TStrings::Exchange(int index1, int index2)
{
    checkIndex(index1);
    checkIndex(index2);
    std::swap(m_lines[index1], m_lines[index2]);
    linesReordered();
}

// Both indices must be valid in the current list. The line is copied before the erase destroys it.
// Inserting at newIndex in the shortened list leaves it at newIndex: with A B C D, Move(0, 2)
// gives B C A D.
void TStrings::Move(int currentIndex, int newIndex)
{
    if (currentIndex == newIndex)
        return;
    checkIndex(currentIndex);
    checkIndex(newIndex);
    const Line line = m_lines[currentIndex];
    m_lines.erase(m_lines.begin() + currentIndex);
    m_lines.insert(m_lines.begin() + newIndex, line);
    linesReordered();
}

int TStrings::IndexOf(const QString &line) const
{
    return m_lineIndex.find(*this, line);
}

int TStrings::IndexOfName(const QString &name) const
{
    return m_nameIndex.find(*this, name);
}

// A linear scan, since no index covers objects. The first line holding object wins, and nullptr
// finds the first line without one.
int TStrings::IndexOfObject(const void *object) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_lines[i].object == object)
            return i;
    }
    return -1;
}

const QString &TStrings::Get(int index) const
{
    checkIndex(index);
    return m_lines[index].text;
}

// replacing runs while the old text is still there and replaced runs after the new text is in, so
// each index can drop the old key and add the new one.
void TStrings::Put(int index, const QString &line)
{
    checkIndex(index);
    m_nameIndex.replacing(*this, index);
    m_lineIndex.replacing(*this, index);
    m_lines[index].text = line;
    m_nameIndex.replaced(*this, index);
    m_lineIndex.replaced(*this, index);
}

void *TStrings::GetObject(int index) const
{
    checkIndex(index);
    return m_lines[index].object;
}

// No index is told, since both are keyed by text only.
void TStrings::PutObject(int index, void *object)
{
    checkIndex(index);
    m_lines[index].object = object;
}

QString TStrings::Name(int index) const
{
    return nameOf(Get(index)).toString();
}

// Skips the name and its '='. For "Font=Arial", Value("font") finds the line and takes the text
// from position 5, giving "Arial". An ASCII case-blind match has the same length as name, so the
// offset holds.
QString TStrings::Value(const QString &name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QString() : m_lines[index].text.mid(name.size() + 1);
}

// An empty value removes the entry instead of storing "name=". An absent name with an empty value
// changes nothing.
void TStrings::SetValue(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + u'=' + value;
    if (index < 0)
        Add(line);
    else
        Put(index, line);
}

// The last line also gets CR LF. An empty list gives an empty string, and one empty line gives CR
// LF alone.
QString TStrings::Text() const
{
    QString text;
    for (const Line &line : m_lines) {
        text += line.text;
        text += QStringLiteral("\r\n");
    }
    return text;
}

// Each pass takes text up to the next CR or LF, then eats one CR and then one LF, so CR LF counts
// as one end. "a\r\nb\n" gives a and b with no empty line after them. LF followed by CR ends a
// line and then an empty one, so "b\n\rc" gives b, an empty line and c.
void TStrings::SetText(const QString &text)
{
    Clear();
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        Add(text.mid(start, end - start));
        if (end < size && text[end] == u'\r')
            ++end;
        if (end < size && text[end] == u'\n')
            ++end;
        start = end;
    }
}

// Quotes a line holding any character up to the space, a quote or a comma: the characters
// SetCommaText would read as an end or a quote.
static bool needsQuotes(const QString &line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) {
        return c.unicode() <= u' ' || c == u'"' || c == u',';
    });
}

// A single empty line is written as a pair of quotes, because the join would give the same empty
// string as an empty list. Other lines are quoted only when needed, with inner quotes doubled: say
// "hi" becomes "say ""hi""".
QString TStrings::CommaText() const
{
    if (Count() == 1 && m_lines[0].text.isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const Line &line : m_lines) {
        if (!needsQuotes(line.text)) {
            parts.append(line.text);
            continue;
        }
        QString quoted = line.text;
        quoted.replace(u'"', QStringLiteral("\"\""));
        parts.append(u'"' + quoted + u'"');
    }
    return parts.join(u',');
}

// The characters skipped between items: the control characters and the space, from code 1 up.
static bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

// Leading blanks are skipped. A quoted item runs to its closing quote, turning each doubled quote
// into one, or to the end of the text when no closing quote comes. An unquoted item stops at a
// blank, a control character or a comma. Blanks after an item, and one comma with the blanks after
// it, are then skipped, so a space alone also separates. For example, ` a, "b ""c""" d` gives a, b
// "c" and d.
void TStrings::SetCommaText(const QString &text)
{
    Clear();
    const qsizetype size = text.size();
    qsizetype p = 0;
    while (p < size && isBlank(text[p]))
        ++p;
    while (p < size) {
        QString item;
        if (text[p] == u'"') {
            ++p;
            while (p < size) {
                if (text[p] == u'"') {
                    if (p + 1 < size && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype first = p;
            while (p < size && text[p].unicode() > u' ' && text[p] != u',')
                ++p;
            item = text.mid(first, p - first);
        }
        Add(item);
        while (p < size && isBlank(text[p]))
            ++p;
        if (p < size && text[p] == u',') {
            do
                ++p;
            while (p < size && isBlank(text[p]));
        }
    }
}

QStringList TStrings::ToStringList() const
{
    QStringList lines;
    lines.reserve(Count());
    for (const Line &line : m_lines)
        lines.append(line.text);
    return lines;
}

void TStrings::LoadFromFile(const QString &fileName, int64_t maxBytes)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    // One read takes at most a 32-bit count.
    const int64_t size = stream.Size();
    // A file longer than maxBytes, or longer than INT32_MAX whatever maxBytes is, raises before
    // the buffer is allocated. A negative size raises too.
    if (size < 0 || size > std::min<int64_t>(maxBytes, INT32_MAX))
        throw EFOpenError(QStringLiteral("Cannot open file %1").arg(fileName));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    // One Read must deliver every byte; a short read raises EStreamError.
    if (stream.Read(bytes.data(), int32_t(bytes.size())) != bytes.size())
        throw EStreamError("Read failed");
    // Only now is the list cleared, by SetText, so each failure above leaves it as it was.
    SetText(QString::fromUtf8(bytes));
}

void TStrings::SaveToFile(const QString &fileName, TLinkPolicy links) const
{
    const QByteArray bytes = Text().toUtf8();
    TSafeFileStream stream(fileName, links);
    // A short write raises before Commit, so the stream's destructor removes the temporary file
    // and the target is left as it was.
    if (stream.Write(bytes.constData(), int32_t(bytes.size())) != bytes.size())
        throw EStreamError("Write failed");
    stream.Commit();
}

int TStringList::compareStrings(const QString &a, const QString &b) const
{
    // Case-sensitive order is QString::compare's, by UTF-16 code unit; otherwise CompareCaseBlind
    // decides. The same choice governs Sort, Find and a sorted list's IndexOf.
    return m_caseSensitive ? a.compare(b) : CompareCaseBlind(a, b);
}

// A lower-bound search: an equal line moves high to the left of middle. With dupAccept the search
// goes on, so index ends at the first of a run of equal lines, where AddObject puts a new
// duplicate. Otherwise low is set to middle, which ends the loop at the match found. For [b, b, b]
// and "b", dupAccept gives 0 and the other settings give 1.
bool TStringList::Find(const QString &line, int &index) const
{
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = compareStrings(m_lines[middle].text, line);
        if (order < 0) {
            low = middle + 1;
            continue;
        }
        high = middle - 1;
        if (order == 0) {
            found = true;
            if (m_duplicates != dupAccept)
                low = middle;
        }
    }
    index = low;
    return found;
}

int TStringList::Add(const QString &line)
{
    return AddObject(line, nullptr);
}

// An unsorted list appends and ignores Duplicates. A sorted list puts the line where Find says. On
// a match, dupIgnore answers the existing index without storing line or object, dupError raises,
// and dupAccept inserts before the equal lines.
int TStringList::AddObject(const QString &line, void *object)
{
    if (!m_sorted)
        return TStrings::AddObject(line, object);
    int index = 0;
    if (Find(line, index)) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw EListError("String list does not allow duplicates");
    }
    insertLine(index, line, object);
    return index;
}

// Putting a line at a chosen index, or changing a line's text, could break the order, so a sorted
// list refuses both.
void TStringList::Insert(int index, const QString &line)
{
    if (m_sorted)
        throw EListError("Operation not allowed on sorted string list");
    TStrings::Insert(index, line);
}

void TStringList::Put(int index, const QString &line)
{
    if (m_sorted)
        throw EListError("Operation not allowed on sorted string list");
    TStrings::Put(index, line);
}

// An unsorted case-blind list uses the hash index. An unsorted case-sensitive list scans for an
// exact match, the first one winning. A sorted list searches with its own comparison, and the
// answer is the first equal line only under dupAccept.
int TStringList::IndexOf(const QString &line) const
{
    if (!m_sorted) {
        if (!m_caseSensitive)
            return TStrings::IndexOf(line);
        for (int i = 0; i < Count(); ++i) {
            if (m_lines[i].text == line)
                return i;
        }
        return -1;
    }
    int index = 0;
    return Find(line, index) ? index : -1;
}

// stable_sort keeps equal lines in their former order. Duplicates stay whatever Duplicates says.
void TStringList::Sort()
{
    std::stable_sort(m_lines.begin(), m_lines.end(), [this](const Line &a, const Line &b) {
        return compareStrings(a.text, b.text) < 0;
    });
    linesReordered();
}

// The indices handed to compare are the lines' positions before sorting, since m_lines is left
// untouched until the new order is applied. The Sorted flag is neither checked nor set.
void TStringList::CustomSort(int (*compare)(TStringList *list, int index1, int index2))
{
    // The comparison reads lines by index, so sort a permutation and apply it.
    std::vector<int> order(m_lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [this, compare](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Line> sorted;
    sorted.reserve(m_lines.size());
    for (int index : order)
        sorted.push_back(m_lines[index]);
    m_lines = std::move(sorted);
    linesReordered();
}

// Only turning sorting on sorts; turning it off keeps the current order.
void TStringList::SetSorted(bool sorted)
{
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

// The flag changes first so that Sort uses the new comparison. A sorted list must be reordered
// because its order depends on this flag.
void TStringList::SetCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}
