/*
 * Keeps the batch work list as a three-level tree: volume nodes at the top, folder nodes below
 * them and file nodes below those. Each volume's CVolumeData holds its node, a map from relative
 * folder path to folder node, and folder and image counts; the counts are kept in step as nodes
 * come and go, and RecountVolumes rebuilds them from the tree. TBatchFolderScan fills the tree in
 * slices: each Step call opens pending folders with openNextFolder, adds their files through
 * takeEntry, and closeFolder drops empty nodes and queues subfolders. The first node of a folder
 * that a scan opens is found or made through FindOrAddVolume and FindOrAddFolder, the same calls a
 * state file load uses.
 */
#include "BatchWorkList.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/VolumePath.h>
#include <lib/Drive.h>
#include <platform/FileFind.h>
#include <platform/Files.h>

#include <QElapsedTimer>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <array>

namespace {

// The node's image index, beside its icon.
constexpr int ImageRole = Qt::UserRole + 1;
// A folder node's path below its volume ("\Pics\").
constexpr int RelativePathRole = Qt::UserRole + 2;

// The icon table is built once, on the first call, from that call's style; the style passed on
// later calls is not used.
const QIcon &iconOf(int image, const QStyle *style)
{
    static const std::array<QIcon, 7> icons = [style] {
        auto theme = [style](const char *name, QStyle::StandardPixmap fallback) {
            const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
            return icon.isNull() ? style->standardIcon(fallback) : icon;
        };
        return std::array<QIcon, 7>{theme("drive-harddisk", QStyle::SP_DriveHDIcon),
                                    theme("network-server", QStyle::SP_DriveNetIcon),
                                    theme("folder-remote", QStyle::SP_DriveNetIcon),
                                    theme("folder", QStyle::SP_DirIcon),
                                    theme("image-x-generic", QStyle::SP_FileIcon),
                                    theme("image-loading", QStyle::SP_FileDialogContentsView),
                                    theme("image-missing", QStyle::SP_MessageBoxCritical)};
    }();
    // An out-of-range image is clamped, so -1 shows icon 0 and 9 shows icon 6.
    return icons[size_t(std::clamp(image, 0, 6))];
}

QString text(const CString &value)
{
    return value.ToAnsiString();
}

CString cstring(const QString &value)
{
    return CString(value);
}

// Only upper-case letters count, so "1a2b3c4d" is no volume text for IsVolumeText.
bool isUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The drive path of a folder of the tree without its trailing backslash, but
// for a drive root ("D:\") and a share's root.
CPath withoutTrailingSlash(const CPath &folder)
{
    // For example "D:\Pics\" (8 characters) becomes "D:\Pics", while "D:\" (3 characters) is kept
    // as it is.
    const int length = folder.GetLength();
    if (length <= 3 || folder.GetAt(length - 1) != '\\')
        return folder;
    return CPath(folder.Left(length - 1));
}

CString withTrailingSlash(const CString &path)
{
    // For example "\Pics" becomes "\Pics\", and an empty path becomes "\".
    if (path.GetLength() > 0 && path.GetAt(path.GetLength() - 1) == '\\')
        return path;
    CString result = path;
    result += '\\';
    return result;
}

// The entry is a file or folder a user sees: not hidden, not "." or "..".
bool isVisibleEntry(const WIN32_FIND_DATAA &entry)
{
    // Hidden and system entries are skipped, so a hidden subfolder is never scanned into.
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return false;
    return std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0;
}

} // namespace

// ---- Volumes -----------------------------------------------------------------

CVolumeData::CVolumeData(const CString &volumeText) : volumeText(volumeText)
{
    // A serial volume's label is "Volume " followed by the first eight characters of its text.
    if (isShared())
        label = "Shared";
    else if (isMapped())
        label = "Mapped";
    else
        label.Format("Volume %s", volumeText.Left(8).c_str());
}

bool CVolumeData::isShared() const
{
    return volumeText == SharedPathMarker.c_str();
}

bool CVolumeData::isMapped() const
{
    return volumeText == MappedPathMarker.c_str();
}

CString VolumeTextOf(const CString &storedPath)
{
    // For example "1A2B3C4D\Pics\" gives "1A2B3C4D"; a path without a backslash is returned whole.
    const int slash = storedPath.Find('\\');
    return slash < 0 ? storedPath : storedPath.Left(slash);
}

bool IsVolumeText(const CString &value)
{
    // Either of the two markers, or exactly eight upper-case hex digits.
    if (value == SharedPathMarker.c_str() || value == MappedPathMarker.c_str())
        return true;
    if (value.GetLength() != 8)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (!isUpperHexDigit(value.GetAt(i)))
            return false;
    }
    return true;
}

// ---- The tree ----------------------------------------------------------------

TBatchWorkList::TBatchWorkList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

TBatchWorkList::~TBatchWorkList() = default;

int TBatchWorkList::ImageOf(const QTreeWidgetItem *node)
{
    // A null node gives -1; a node that was never given an image gives 0.
    return node ? node->data(0, ImageRole).toInt() : -1;
}

void TBatchWorkList::SetImage(QTreeWidgetItem *node, int image)
{
    // Setting the same image again would look up and set the same icon for nothing.
    if (ImageOf(node) == image)
        return;
    node->setData(0, ImageRole, image);
    node->setIcon(0, iconOf(image, style()));
}

CVolumeData *TBatchWorkList::VolumeOfNode(const QTreeWidgetItem *node) const
{
    // Climbs to the top-level node, then searches the volumes one by one; a node outside every
    // volume gives null.
    while (node && node->parent())
        node = node->parent();
    for (const auto &volume : m_volumes) {
        if (volume->node == node)
            return volume.get();
    }
    return nullptr;
}

CVolumeData *TBatchWorkList::FindVolume(const CString &volumeText) const
{
    const auto found = m_byVolumeText.find(volumeText.c_str());
    return found == m_byVolumeText.end() ? nullptr : found->second;
}

CVolumeData *TBatchWorkList::FindOrAddVolume(const CString &volumeText)
{
    if (CVolumeData *volume = FindVolume(volumeText))
        return volume;
    // Text that is no volume text, and the all-zero serial, give null; readWorkList treats that as
    // damage, and openNextFolder updates the drive table and tries once more.
    if (!IsVolumeText(volumeText) || volumeText == "00000000")
        return nullptr;
    auto volume = std::make_unique<CVolumeData>(volumeText);
    // Made as a top-level item of this tree, so the tree owns it; deleteVolume and RemoveAll free
    // it.
    volume->node = new QTreeWidgetItem(this);
    SetImage(volume->node, volume->isShared() ? biSharedVolume : volume->isMapped() ? biMappedVolume : biSerialVolume);
    // m_byVolumeText must name the same volumes as m_volumes; deleteVolume and RemoveAll clear
    // both.
    m_byVolumeText.emplace(volumeText.c_str(), volume.get());
    m_volumes.push_back(std::move(volume));
    RefreshVolume(*m_volumes.back());
    return m_volumes.back().get();
}

void TBatchWorkList::deleteVolume(CVolumeData *volume)
{
    // Deleting the volume node takes its folder and file nodes with it; the map entry goes before
    // the volume itself, whose text is its key.
    delete volume->node;
    m_byVolumeText.erase(volume->volumeText.c_str());
    std::erase_if(m_volumes, [volume](const auto &entry) { return entry.get() == volume; });
}

CString TBatchWorkList::RelativePathOf(const QTreeWidgetItem *folderNode)
{
    return cstring(folderNode->data(0, RelativePathRole).toString());
}

QTreeWidgetItem *TBatchWorkList::FindFolder(const CVolumeData &volume, const CString &relativePath) const
{
    const auto found = volume.folders.find(relativePath.c_str());
    return found == volume.folders.end() ? nullptr : found->second;
}

QString TBatchWorkList::folderText(const CVolumeData &volume, const CString &relativePath) const
{
    // Shared and mapped volumes turn their whole stored path into a drive path.
    if (!volume.isSerial()) {
        CString stored = volume.volumeText;
        stored += relativePath.c_str();
        return text(withoutTrailingSlash(DrivePathFromVolumePath(stored, false, false)));
    }
    // The volume's letter, or the placeholder while it is not mounted, and
    // the folder without its trailing backslash but for the volume's root.
    const CPath drive = DrivePathFromVolumePath(volume.volumeText, false, false);
    // For example a volume mounted at E with "\Pics\" shows "E:\Pics", and its root "\" shows
    // "E:\".
    const char letter = drive.IsEmpty() ? UnmountedDriveLetter : drive.GetAt(0);
    QString relative = text(relativePath);
    if (relative.size() > 1 && relative.endsWith(QLatin1Char('\\')))
        relative.chop(1);
    return QString(QLatin1Char(letter)) + QLatin1Char(':') + relative;
}

QTreeWidgetItem *TBatchWorkList::FindOrAddFolder(CVolumeData &volume, const CString &relativePath)
{
    // One look-up for both: a large state file's folders are nearly all new.
    const auto [entry, added] = volume.folders.try_emplace(relativePath.c_str(), nullptr);
    if (!added)
        return entry->second;
    // Filled in before it joins the tree, which would be told of each change.
    auto *folder = new QTreeWidgetItem;
    folder->setData(0, RelativePathRole, text(relativePath));
    folder->setText(0, folderText(volume, relativePath));
    SetImage(folder, biFolder);
    // Appended after the volume's other folders; SortFolders puts them in order afterwards.
    volume.node->addChild(folder);
    entry->second = folder;
    // Only the folder count moves here; callers count the files they add, since AddFile counts
    // nothing.
    ++volume.folderCount;
    return folder;
}

QTreeWidgetItem *TBatchWorkList::AddFile(QTreeWidgetItem *folderNode, const CString &name)
{
    auto *file = new QTreeWidgetItem;
    file->setText(0, text(name));
    // New files start as waiting, which is what BuildWorkList takes into a run.
    SetImage(file, biWaiting);
    folderNode->addChild(file);
    return file;
}

void TBatchWorkList::SortFolders(const CVolumeData &volume)
{
    // A state file keeps its folders in order, and sorting a large volume's
    // again costs more than the rest of its load; the stable sort would leave
    // them as they are.
    QTreeWidgetItem *node = volume.node;
    // Looks for the first child that sorts before the one above it, and sorts only then; a list
    // already in order costs one pass.
    for (int i = 1; i < node->childCount(); ++i) {
        if (*node->child(i) < *node->child(i - 1)) {
            node->sortChildren(0, Qt::AscendingOrder);
            return;
        }
    }
}

CPath TBatchWorkList::FolderPathOf(const QTreeWidgetItem *folderNode) const
{
    const CVolumeData *volume = VolumeOfNode(folderNode);
    if (!volume)
        return CPath();
    CString stored = volume->volumeText;
    stored += RelativePathOf(folderNode).c_str();
    // An empty path comes back when the stored path gives no drive folder; otherwise it ends in a
    // backslash.
    const CPath folder = DriveFolderFromVolumePath(stored, false, false);
    return folder.IsEmpty() ? folder : CPath(withTrailingSlash(folder));
}

void TBatchWorkList::RemoveNode(QTreeWidgetItem *node)
{
    CVolumeData *volume = VolumeOfNode(node);
    if (!volume)
        return;
    // A volume node takes its whole volume; a folder node takes its files from the image count,
    // for example a folder of 12 files lowers it by 12, and a file node lowers it by one.
    if (IsVolumeNode(node)) {
        deleteVolume(volume);
        return;
    }
    if (IsFolderNode(node)) {
        volume->imageCount -= node->childCount();
        --volume->folderCount;
        // Dropping the map entry lets FindOrAddFolder make a fresh node for that path later.
        volume->folders.erase(RelativePathOf(node).c_str());
    } else {
        --volume->imageCount;
    }
    delete node;
}

void TBatchWorkList::RemoveAll()
{
    // The tree's items are deleted before the volumes that point at them are freed.
    clear();
    m_byVolumeText.clear();
    m_volumes.clear();
}

void TBatchWorkList::RefreshVolume(CVolumeData &volume)
{
    // A serial volume's caption is, for example, "Volume 1A2B3C4D in drive E:", or "Volume
    // 1A2B3C4D (not mounted)".
    if (volume.isSerial()) {
        const CPath drive = DrivePathFromVolumePath(volume.volumeText, false, false);
        CString caption;
        if (drive.IsEmpty())
            caption.Format("%s (not mounted)", volume.label.c_str());
        else
            caption.Format("%s in drive %c:", volume.label.c_str(), drive.GetAt(0));
        volume.node->setText(0, text(caption));
    } else {
        volume.node->setText(0, text(volume.label));
    }
    // Folder texts carry the drive letter, so they are worked out again along with the volume's
    // caption.
    for (int i = 0; i < volume.node->childCount(); ++i) {
        QTreeWidgetItem *folder = volume.node->child(i);
        folder->setText(0, folderText(volume, RelativePathOf(folder)));
    }
}

void TBatchWorkList::RefreshVolumes()
{
    for (const auto &volume : m_volumes)
        RefreshVolume(*volume);
}

void TBatchWorkList::RecountVolumes()
{
    for (const auto &volume : m_volumes) {
        // Counts from the tree itself: one per folder child, and each folder's child count as
        // images.
        volume->folderCount = volume->node->childCount();
        volume->imageCount = 0;
        for (int i = 0; i < volume->folderCount; ++i)
            volume->imageCount += volume->node->child(i)->childCount();
    }
}

int TBatchWorkList::ImageTotal() const
{
    int total = 0;
    for (const auto &volume : m_volumes)
        total += volume->imageCount;
    return total;
}

int TBatchWorkList::FolderTotal() const
{
    int total = 0;
    for (const auto &volume : m_volumes)
        total += volume->folderCount;
    return total;
}

// Appends the full path of each waiting file in tree order; a serial volume that is not mounted
// gets a warning and is skipped, and its files are not counted. Answers how many files were not
// waiting.
int TBatchWorkList::BuildWorkList(std::vector<CPath> &files)
{
    int notWaiting = 0;
    for (int v = 0; v < topLevelItemCount(); ++v) {
        const CVolumeData *volume = VolumeOfNode(topLevelItem(v));
        if (!volume)
            continue;
        if (volume->isSerial() && DrivePathFromVolumePath(volume->volumeText, false, false).IsEmpty()) {
            CString message;
            message.Format("Volume %s is not mounted and will be ignored", volume->label.c_str());
            ShowMessageBox(message, WarningBoxFlags);
            continue;
        }
        for (int f = 0; f < volume->node->childCount(); ++f) {
            const QTreeWidgetItem *folderNode = volume->node->child(f);
            // The folder's drive path is worked out once for all of its files.
            const CPath folder = FolderPathOf(folderNode);
            for (int i = 0; i < folderNode->childCount(); ++i) {
                const QTreeWidgetItem *file = folderNode->child(i);
                if (ImageOf(file) != biWaiting)
                    ++notWaiting;
                else
                    files.push_back(folder.AppendFileName(cstring(file->text(0))));
            }
        }
    }
    return notWaiting;
}

// Marks every file as waiting again, so that the next BuildWorkList takes all of them.
void TBatchWorkList::ResetFileImages()
{
    for (int v = 0; v < topLevelItemCount(); ++v) {
        QTreeWidgetItem *volume = topLevelItem(v);
        for (int f = 0; f < volume->childCount(); ++f) {
            QTreeWidgetItem *folder = volume->child(f);
            for (int i = 0; i < folder->childCount(); ++i)
                SetImage(folder->child(i), biWaiting);
        }
    }
}

QTreeWidgetItem *TBatchWorkList::FindFileNode(const CPath &path) const
{
    // For example "E:\Pics\a.jpg" splits into the folder "E:\Pics\" and the name "a.jpg"; a path
    // without a backslash finds nothing.
    const int slash = path.ReverseFind('\\');
    if (slash < 0)
        return nullptr;
    const CString stored = VolumePathFromDrivePath(CPath(path.Left(slash + 1)));
    const CVolumeData *volume = FindVolume(VolumeTextOf(stored));
    if (!volume)
        return nullptr;
    // The stored path after the volume text, with a trailing backslash, is the folder map's key.
    const QTreeWidgetItem *folder = FindFolder(*volume, withTrailingSlash(stored.Mid(volume->volumeText.GetLength())));
    if (!folder)
        return nullptr;
    const QString name = text(path.Mid(slash + 1));
    for (int i = 0; i < folder->childCount(); ++i) {
        if (folder->child(i)->text(0) == name)
            return folder->child(i);
    }
    return nullptr;
}

void TBatchWorkList::ShowRecordState(const CThumbBitmap &record)
{
    QTreeWidgetItem *node = FindFileNode(record.GetFullPath());
    if (!node)
        return;
    const TThumbState state = record.GetState();
    // Loading shows as loaded; any other state shows the image at biLoaded plus the state's value,
    // so the image numbers must follow TThumbState's order.
    SetImage(node, state == TThumbState::Loading ? biLoaded : biLoaded + int(state));
    scrollToItem(node);
}

// ---- Adding folders ----------------------------------------------------------

TBatchFolderScan::TBatchFolderScan(TBatchWorkList &list, const CPath &folder, bool recursive)
    : m_list(list), m_recursive(recursive)
{
    // The folder is the first pending entry; m_pending works as a stack.
    m_pending.push_back(folder);
}

TBatchFolderScan::~TBatchFolderScan()
{
    // Closing the folder in hand also removes it if it is empty and releases the find handle.
    closeFolder();
}

bool TBatchFolderScan::openNextFolder()
{
    // Takes the most recently queued folder; a folder that cannot be listed is closed, and the
    // loop moves on to the next.
    while (!m_pending.empty() && !m_stopped) {
        m_folder = withoutTrailingSlash(m_pending.back());
        m_pending.pop_back();
        const CString stored = VolumePathFromDrivePath(m_folder);
        const CString volumeText = VolumeTextOf(stored);
        m_volume = m_list.FindOrAddVolume(volumeText);
        // The volume can be missing when the drive changed after the drive table was read, so the
        // table is updated and the lookup tried once more.
        if (!m_volume) {
            // The drive may have changed since the table was read.
            if (DriveTable)
                DriveTable->Update();
            m_volume = m_list.FindOrAddVolume(VolumeTextOf(VolumePathFromDrivePath(m_folder)));
        }
        if (!m_volume) {
            // A volume that still cannot be found ends the whole scan, and every pending folder is
            // dropped.
            ShowMessageBox("Error accessing volume", ErrorBoxFlags);
            m_stopped = true;
            m_pending.clear();
            return false;
        }
        // For example the stored path "1A2B3C4D\Pics" gives the folder key "\Pics\".
        const CString relative = withTrailingSlash(VolumePathFromDrivePath(m_folder).Mid(m_volume->volumeText.GetLength()));
        m_folderNode = m_list.FindOrAddFolder(*m_volume, relative);
        m_names.clear();
        // The folder's present file names are kept, so adding a folder a second time adds no
        // duplicates.
        for (int i = 0; i < m_folderNode->childCount(); ++i)
            m_names.insert(m_folderNode->child(i)->text(0).toStdString());
        m_subfolders.clear();
        // The first entry is left in m_entry, and Step takes it before it asks for the next one.
        m_find = FindFirstFileA(CPath(withTrailingSlash(m_folder)).AppendFileName("*.*"), &m_entry);
        if (m_find != INVALID_HANDLE_VALUE)
            return true;
        // A folder that cannot be listed leaves nothing behind: closeFolder removes the empty node
        // it just made, and the volume too if that is now empty.
        closeFolder();
    }
    return false;
}

void TBatchFolderScan::closeFolder()
{
    if (m_find != INVALID_HANDLE_VALUE)
        FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
    if (!m_folderNode)
        return;
    // A folder or volume left empty goes again; a kept folder is sorted among
    // the volume's others.
    if (m_folderNode->childCount() == 0) {
        m_list.RemoveNode(m_folderNode);
        // Removing the volume frees m_volume, which is why it is cleared just below and not used
        // again.
        if (m_volume->node->childCount() == 0)
            m_list.RemoveNode(m_volume->node);
    } else {
        TBatchWorkList::SortFolders(*m_volume);
    }
    m_folderNode = nullptr;
    m_volume = nullptr;
    // The subfolders are queued in reverse, so popping from the back visits them in listing order;
    // a stopped scan queues none of them.
    if (m_recursive && !m_stopped)
        m_pending.insert(m_pending.end(), m_subfolders.rbegin(), m_subfolders.rend());
    m_subfolders.clear();
}

// Answers true when the time budget ran out with work left, and false when the scan is done or
// stopped. The clock is read every 64 entries, so a slice can run up to 63 entries past its
// budget.
bool TBatchFolderScan::Step(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    for (int entries = 1; !m_stopped; ++entries) {
        if (m_find == INVALID_HANDLE_VALUE && !openNextFolder())
            return false;
        takeEntry();
        // When there is no next entry, the folder is closed, and the next pass opens the next
        // pending folder.
        if (!FindNextFileA(m_find, &m_entry))
            closeFolder();
        if (entries % 64 == 0 && clock.elapsed() >= budgetMs)
            return true;
    }
    // Reached only once the scan is stopped.
    closeFolder();
    return false;
}

void TBatchFolderScan::takeEntry()
{
    if (!isVisibleEntry(m_entry))
        return;
    const CString name(m_entry.cFileName);
    const CPath path = CPath(withTrailingSlash(m_folder)).AppendFileName(name);
    // Subfolders are collected even when the scan is not recursive; closeFolder queues them only
    // when it is.
    if (m_entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        m_subfolders.push_back(path);
        return;
    }
    // Names already in the folder, and files that IsFileIncluded turns down, are passed over.
    if (m_names.contains(name.c_str()) || !IsFileIncluded(path))
        return;
    m_list.AddFile(m_folderNode, name);
    m_names.insert(name.c_str());
    ++m_volume->imageCount;
    // Counts only the files that this scan added.
    ++m_newFiles;
}
