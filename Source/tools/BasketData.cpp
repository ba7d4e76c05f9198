/*
 * Keeps the basket, a list of image files that is shown as a table model and saved as one full
 * path per line in a file beside the executable. ReadBasketFile loads the paths and marks the
 * contents damaged when the file is too long or unreadable, or when a line fails UTF-8 decoding or
 * the path check. WriteBasketFile writes only the paths that pass that check, and
 * KeepDamagedBasketFile moves a damaged file aside under a numbered name. Each row is a
 * TBasketItem built from an image handler, and CBasketIndex maps full paths to rows through hashed
 * buckets of sorted string lists, so adding a file that is already present is refused. The model
 * keeps this index in step with its rows on every add, remove, move and clear, and RefreshNextItem
 * re-reads one row per call, cycling through the list.
 */
#include "BasketData.h"

#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbCache.h>
#include <lib/controls/DropFile.h>
#include <platform/Exception.h>
#include <platform/FileFind.h>
#include <platform/Files.h>
#include <platform/HostPath.h>
#include <platform/LastError.h>
#include <platform/Stream.h>

#include <QMimeData>
#include <QStringDecoder>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

namespace {

// Header captions by column; column 0 is the name, and column n shows subItems[n-1].
const char *const ColumnCaptions[BasketColumnCount] = {"Name", "In Folder", "Dimensions", "Size", "Modified", "Memo"};

// Lower-cases ASCII letters only, so the bucket a name lands in never depends on the locale.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A line that can stand for a file of the basket: a full path of a drive or
// a share, of a length a path may have, whose names a listing could give.
bool isBasketPath(const QString &line)
{
    return line.size() <= MaxBasketPathLength && IsListableWindowsPath(line.toStdString());
}

// The file's size in all its bytes; 0 for a missing file.
uint64_t fullSizeOf(const CPath &path)
{
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA(path, &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);
    // Joins the high and low 32-bit halves so sizes over 4 GiB are kept: high 1 with low 0 gives
    // 4294967296.
    return (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

// The cached record's load state for path; pending when none is cached.
int cachedStateOf(const CPath &path)
{
    CThumbBitmap *record = FindThumbBitmap(path);
    if (!record)
        return int(TThumbState::Pending);
    // The record is released once its state is read; AddFiles and RefreshNextItem use this number
    // as the row's icon index.
    const int state = int(record->GetState());
    record->Release();
    return state;
}

int compareDimensions(const TBasketData &a, const TBasketData &b)
{
    // Bit depth decides first; equal depths compare pixel area in 64 bits, since 50000x50000 =
    // 2500000000 would overflow int.
    if (a.bits != b.bits)
        return a.bits < b.bits ? -1 : 1;
    const int64_t areaA = int64_t(a.width) * a.height;
    const int64_t areaB = int64_t(b.width) * b.height;
    return areaA < areaB ? -1 : areaA > areaB ? 1 : 0;
}

template<typename T>
int compareNumbers(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int compareItems(const TBasketItem &a, const TBasketItem &b, int column)
{
    // Name compares without case; dimensions, size and age compare as numbers rather than as their
    // shown text; any other column compares its shown text without case.
    switch (column) {
    case bcName: return a.caption.CompareNoCase(b.caption);
    case bcDimensions: return compareDimensions(a.data, b.data);
    case bcSize: return compareNumbers(a.data.size, b.data.size);
    case bcModified: return compareNumbers(a.data.age, b.data.age);
    default:
        return a.subItems[size_t(column - 1)].compare(b.subItems[size_t(column - 1)], Qt::CaseInsensitive);
    }
}

// The drag of basket rows: their full paths, as this program's list and as
// local files for other programs.
class TImageDragObject : public QMimeData
{
public:
    explicit TImageDragObject(const QStringList &paths) { SetDraggedFiles(*this, paths); }
};

} // namespace

// ---- The contents file -------------------------------------------------------

CPath BasketFilePath()
{
    // The basket file has a fixed name in the executable's folder.
    return CPath::ExeFolder().AppendFileName("Basket.zilb");
}

bool IsOnAbsentDrive(const CPath &path)
{
    const CString root = path.GetDrivePart();
    // A path without a drive part counts as absent, as does one whose drive root is not an
    // existing directory.
    return root.IsEmpty() || !CPath(root + "\\").GetDirectoryExists();
}

TBasketFileContents ReadBasketFile(const CPath &file)
{
    TBasketFileContents contents;
    // A missing file gives empty contents that are not marked damaged.
    if (!file.GetFileExists())
        return contents;
    QByteArray bytes;
    try {
        TFileStream stream(file.ToAnsiString(), fmOpenRead | fmShareDenyWrite);
        const int64_t size = stream.Size();
        // Only what the limit allows is read; the rest is kept by not saving.
        const int64_t wanted = std::clamp<int64_t>(size, 0, MaxBasketFileBytes);
        contents.damaged = size > MaxBasketFileBytes;
        bytes.resize(qsizetype(wanted));
        // A short read throws, so it ends in the catch like a failed open: empty contents marked
        // damaged.
        if (stream.Read(bytes.data(), int32_t(wanted)) != wanted)
            throw EStreamError("Read failed");
    } catch (const Exception &) {
        contents.damaged = true;
        return contents;
    }
    if (contents.damaged) {
        // The line that the limit cut is incomplete.
        const qsizetype lastEnd = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        // lastIndexOf gives -1 when no break is found, so a cut file without any line break keeps
        // nothing.
        bytes.truncate(std::max<qsizetype>(lastEnd, 0));
    }
    // Lines end at CR LF, LF or CR; each is decoded on its own, so that bytes
    // that are no UTF-8 spoil only their own line.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        // A fresh stateless decoder for each line, so hasError reports only this line.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder(QByteArrayView(bytes).sliced(start, end - start));
        // CR LF counts as one break, so "a\r\nb" gives "a" and "b" with no empty line between; a
        // lone CR or LF skips one byte.
        start = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
        // Empty lines, such as those from doubled breaks, are skipped without marking damage.
        if (line.isEmpty())
            continue;
        // A bad line is dropped and marks damage, but the lines after it are still read.
        if (decoder.hasError() || !isBasketPath(line)) {
            contents.damaged = true;
            continue;
        }
        contents.paths << line;
    }
    return contents;
}

void WriteBasketFile(const CPath &file, const QStringList &paths)
{
    TStringList lines;
    for (const QString &path : paths) {
        // Paths that fail the check are left out without notice.
        if (isBasketPath(path))
            lines.Add(path);
    }
    lines.SaveToFile(file.ToAnsiString(), TLinkPolicy::FollowLinks);
}

CPath KeepDamagedBasketFile(const CPath &file)
{
    // Tries name.damaged, then name.damaged2, name.damaged3 and so on up to the copy limit; an
    // empty path means the file was not moved.
    for (int copy = 1; copy <= MaxDamagedBasketCopies; ++copy) {
        CString name;
        name.Format("%s.damaged", file.c_str());
        if (copy > 1) {
            CString number;
            number.Format("%d", copy);
            name += number;
        }
        if (MoveFileA(file, name))
            return CPath(name);
        // Only a name taken by an earlier copy sends the file on to the next.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return CPath();
    }
    return CPath();
}

// ---- Records and the index --------------------------------------------------

TBasketData TBasketData::Of(const TImageHandler &file)
{
    TBasketData data;
    // Size is taken from the file system rather than from the handler, so all 64 bits are kept.
    data.size = fullSizeOf(file.GetFullPath());
    data.age = FileTimeToUInt64(file.GetModified());
    data.width = file.GetWidth();
    data.height = file.GetHeight();
    data.bits = file.GetBits();
    return data;
}

int CBasketIndex::BucketOf(const CString &path)
{
    const int length = path.GetLength();
    int start = length;
    // Hashes only the file-name part after the last backslash or colon: "a.jpg" sums
    // 97+46+106+112+103 = 464, and 464 & 63 = 16, so buckets run 0..63.
    while (start > 0 && path.GetAt(start - 1) != '\\' && path.GetAt(start - 1) != ':')
        --start;
    int sum = 0;
    for (int i = start; i < length; ++i)
        sum += static_cast<signed char>(lowerAscii(path.GetAt(i)));
    return sum & 0x3F;
}

TBasketItem *CBasketIndex::Find(const CString &path) const
{
    const TStringList *bucket = m_buckets[size_t(BucketOf(path))].get();
    // A bucket that never had a path added is null.
    if (!bucket)
        return nullptr;
    const int index = bucket->IndexOf(path.ToAnsiString());
    return index < 0 ? nullptr : static_cast<TBasketItem *>(bucket->GetObject(index));
}

void CBasketIndex::Add(const CString &path, TBasketItem *row)
{
    std::unique_ptr<TStringList> &bucket = m_buckets[size_t(BucketOf(path))];
    if (!bucket) {
        bucket = std::make_unique<TStringList>();
        // Kept in order, so that a lookup in a full bucket is a binary search.
        bucket->SetSorted(true);
    }
    // The index stores the row pointer with the path but does not own the row; m_items owns it.
    bucket->AddObject(path.ToAnsiString(), row);
}

void CBasketIndex::Remove(const CString &path)
{
    TStringList *bucket = m_buckets[size_t(BucketOf(path))].get();
    if (!bucket)
        return;
    const int index = bucket->IndexOf(path.ToAnsiString());
    if (index >= 0)
        bucket->Delete(index);
}

void CBasketIndex::Clear()
{
    // Drops every bucket; the rows themselves are untouched.
    for (std::unique_ptr<TStringList> &bucket : m_buckets)
        bucket.reset();
}

TBasketItem::TBasketItem(const TImageHandler &file)
{
    Assign(file);
}

CPath TBasketItem::FullPath() const
{
    // Built from the folder column and the name, so both must be current for index lookups to
    // match.
    return CPath(subItems[bcFolder - 1].toUtf8().constData()).AppendFileName(caption);
}

void TBasketItem::Assign(const TImageHandler &file)
{
    caption = file.GetName();
    data = TBasketData::Of(file);
    TStringList items;
    file.AddSubItems(true, items);
    // Every slot of subItems is filled from the handler's list by position.
    for (size_t i = 0; i < subItems.size(); ++i)
        subItems[i] = items[int(i)];
    // The handler's size is its low 32 bits; the row shows them all.
    CString size;
    size.FormatFileSize(data.size);
    subItems[bcSize - 1] = size.ToAnsiString();
}

// ---- The model ---------------------------------------------------------------

TBasketModel::TBasketModel(QObject *parent) : QAbstractTableModel(parent)
{
}

TBasketModel::~TBasketModel() = default;

int TBasketModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: a valid parent has no children.
    return parent.isValid() ? 0 : Count();
}

int TBasketModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : BasketColumnCount;
}

QVariant TBasketModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and rows past the end give an empty value.
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TBasketItem &item = Item(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return column == bcName ? item.caption.ToAnsiString() : item.subItems[size_t(column - 1)];
    case Qt::DecorationRole: {
        // Icons appear only in the name column, and only when the state number indexes m_icons.
        if (column != bcName || item.iconIndex < 0 || item.iconIndex >= int(m_icons.size()))
            return {};
        const QIcon &icon = m_icons[size_t(item.iconIndex)];
        // A cut row's icon is ghosted until it is pasted.
        if (!item.cut || icon.isNull())
            return icon;
        return QIcon(icon.pixmap(32, QIcon::Disabled));
    }
    case Qt::TextAlignmentRole:
        // Size and modified times align right, both in cells and in headers.
        if (column == bcSize || column == bcModified)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TBasketModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= BasketColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(ColumnCaptions[section]);
    if (role == Qt::TextAlignmentRole && (section == bcSize || section == bcModified))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TBasketModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Only the name can be edited in place, and setData passes the edit to Rename.
    if (index.column() == bcName)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TBasketModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Without a Rename callback edits are refused; otherwise the callback's result decides whether
    // the edit counts.
    if (role != Qt::EditRole || !index.isValid() || index.column() != bcName || !Rename)
        return false;
    return Rename(Item(index.row()), value.toString());
}

QStringList TBasketModel::mimeTypes() const
{
    return {ZiloFilesMimeType, QStringLiteral("text/uri-list")};
}

QMimeData *TBasketModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList paths;
    std::vector<int> rows;
    // A selection gives one index per cell, so rows are sorted and de-duplicated to give each path
    // once, in row order.
    for (const QModelIndex &index : indexes)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        paths << Item(row).FullPath().ToAnsiString();
    return new TImageDragObject(paths);
}

int TBasketModel::RowOf(const TBasketItem *item) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [item](const std::unique_ptr<TBasketItem> &row) { return row.get() == item; });
    return found == m_items.end() ? -1 : int(found - m_items.begin());
}

int TBasketModel::AddFiles(const std::vector<TImageHandler> &files)
{
    std::vector<std::unique_ptr<TBasketItem>> added;
    int refused = 0;
    for (const TImageHandler &file : files) {
        const CPath path = file.GetFullPath();
        // Each new row enters the index before the next file is checked, so duplicates are refused
        // both against existing rows and within the batch. The return value counts the refused
        // files.
        if (m_index.Find(path)) {
            ++refused;
            continue;
        }
        added.push_back(std::make_unique<TBasketItem>(file));
        // The icon starts at the cached load state, or Pending when nothing is cached.
        added.back()->iconIndex = cachedStateOf(path);
        m_index.Add(path, added.back().get());
    }
    if (added.empty())
        return refused;
    // All new rows are appended in one insertion, so views get a single notification.
    beginInsertRows(QModelIndex(), Count(), Count() + int(added.size()) - 1);
    m_items.insert(m_items.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
    return refused;
}

void TBasketModel::RemoveItems(const std::function<bool(const TBasketItem &)> &remove)
{
    // From the end, one removal for each run of neighbouring rows.
    int row = Count() - 1;
    while (row >= 0) {
        if (!remove(Item(row))) {
            --row;
            continue;
        }
        const int last = row;
        // Extends the run upwards while the rows above are also to go: removing rows 2, 3 and 4 of
        // 6 is one removal of 2..4.
        while (row > 0 && remove(Item(row - 1)))
            --row;
        beginRemoveRows(QModelIndex(), row, last);
        // Index entries are removed before the rows are erased, while FullPath can still be read.
        for (int gone = row; gone <= last; ++gone)
            m_index.Remove(Item(gone).FullPath());
        m_items.erase(m_items.begin() + row, m_items.begin() + last + 1);
        endRemoveRows();
        --row;
    }
    // Keeps the refresh cursor inside the list; with no rows left it becomes -1, so the next
    // refresh starts at row 0.
    m_refreshIndex = std::min(m_refreshIndex, Count() - 1);
}

void TBasketModel::Clear()
{
    beginResetModel();
    m_items.clear();
    m_index.Clear();
    // -1 makes the next RefreshNextItem start at row 0.
    m_refreshIndex = -1;
    endResetModel();
}

void TBasketModel::MoveItem(TBasketItem &item, const TImageHandler &file)
{
    // The old path leaves the index before Assign changes it, and the new path is added after, so
    // the index never holds a stale path for this row.
    m_index.Remove(item.FullPath());
    item.Assign(file);
    m_index.Add(item.FullPath(), &item);
    ItemChanged(item);
}

void TBasketModel::ItemChanged(const TBasketItem &item)
{
    const int row = RowOf(&item);
    // A row that is not in the model is ignored.
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, BasketColumnCount - 1));
}

void TBasketModel::Sort(int column, bool ascending)
{
    if (column < 0 || column >= BasketColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are tied to row objects before sorting, so selections and current rows
    // follow their rows.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<TBasketItem *> persistentItems;
    persistentItems.reserve(size_t(persistent.size()));
    for (const QModelIndex &index : persistent)
        persistentItems.push_back(m_items[size_t(index.row())].get());

    const int sign = ascending ? 1 : -1;
    // Stable sort keeps equal rows in their earlier order; for descending, the sign flips each
    // result, so ties still compare equal.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [column, sign](const std::unique_ptr<TBasketItem> &a, const std::unique_ptr<TBasketItem> &b) {
                         return sign * compareItems(*a, *b, column) < 0;
                     });

    // Each row's new place, for the views' selections and current rows.
    std::unordered_map<const TBasketItem *, int> rows;
    // The row map is built only when some view holds persistent indexes.
    if (!persistent.isEmpty()) {
        rows.reserve(m_items.size());
        for (size_t row = 0; row < m_items.size(); ++row)
            rows.emplace(m_items[row].get(), int(row));
    }
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i)
        moved << index(rows.at(persistentItems[size_t(i)]), persistent[i].column());
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList TBasketModel::Paths() const
{
    QStringList paths;
    paths.reserve(Count());
    for (const std::unique_ptr<TBasketItem> &item : m_items)
        paths << item->FullPath().ToAnsiString();
    return paths;
}

void TBasketModel::RefreshNextItem()
{
    if (m_items.empty())
        return;
    // Cycles 0, 1, ..., Count-1 and back to 0; after -1 from Clear it starts at 0.
    m_refreshIndex = m_refreshIndex + 1 >= Count() ? 0 : m_refreshIndex + 1;
    TBasketItem &item = Item(m_refreshIndex);
    const CPath path = item.FullPath();
    const TImageHandler file(path, true);
    // A temporary row built from the file as it is now, to compare with the stored one.
    const TBasketItem fresh(file);
    bool changed = false;
    // Only data and memo decide whether the row changed, and when either one differs all sub-item
    // texts are replaced.
    if (!(fresh.data == item.data) || fresh.subItems[bcMemo - 1] != item.subItems[bcMemo - 1]) {
        item.data = fresh.data;
        item.subItems = fresh.subItems;
        changed = true;
    }
    // The icon follows later changes of the cached record's state as well.
    const int state = cachedStateOf(path);
    if (state != item.iconIndex) {
        item.iconIndex = state;
        changed = true;
    }
    if (changed)
        emit dataChanged(index(m_refreshIndex, 0), index(m_refreshIndex, BasketColumnCount - 1));
}
