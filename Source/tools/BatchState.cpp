#include "BatchState.h"

#include "BatchWorkList.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/VolumePath.h>
#include <lib/Archive.h>
#include <platform/Exception.h>
#include <platform/HostPath.h>
#include <platform/Stream.h>
#include <platform/StringList.h>

#include <cstring>
#include <string_view>

// Batch state file, little-endian.
//   offset  size  meaning
//        0     4  magic "ZBES"
//        4     4  version, 2
//        8     -  strings (CArchive: a length byte, or 0xFF and a 32-bit length,
//                 then the characters), in tree order:
//                   a volume text (eight upper-case hex digits, "*Shared" or "*Mapped")
//                     a folder below the volume, "\" first and last ("\Pics\")
//                       a file name in that folder
//                       ...
//                     "" ends the folder
//                     ...
//                   "" ends the volume
//                   ...
//                 "" ends the file
// Names pass IsListableName; at most MaxStateFolders volumes and folders.
// An empty list is the magic, the version and one empty string: 9 bytes.

namespace {

const char StateMagic[4] = {'Z', 'B', 'E', 'S'};
constexpr uint32_t StateVersion = 2;
// A larger file is not a state file this program wrote: it would stand for
// millions of files.
constexpr int64_t MaxStateFileBytes = 64 * 1024 * 1024;
// Eight of the longest paths; a larger file is no recent list of ours.
constexpr int64_t MaxRecentListBytes = int64_t(MaxRecentStateFiles) * (MaxVolumePathLength + 2);
// The longest file name a folder can hold.
constexpr int MaxFileNameLength = MAX_PATH - 1;

const char NotStateFileMessage[] = "Not a batch engine state file";
const char OldStateFileMessage[] = "Old state files cannot be loaded";

CString formatWithPath(const char *format, const QString &path)
{
    CString message;
    message.Format(format, CString(path).c_str());
    return message;
}

// A file name that a listing of its folder could give.
bool isFileName(const CString &name)
{
    return name.GetLength() <= MaxFileNameLength && IsListableName(name.c_str());
}

// "\" first and last, and between them names that a listing could give.
bool isRelativeFolder(const CString &folder, const CString &volumeText)
{
    const int length = folder.GetLength();
    if (length < 1 || length + volumeText.GetLength() > MaxVolumePathLength)
        return false;
    if (folder.GetAt(0) != '\\' || folder.GetAt(length - 1) != '\\')
        return false;
    int start = 1;
    for (int i = 1; i < length; ++i) {
        if (folder.GetAt(i) != '\\')
            continue;
        if (!IsListableName(std::string_view(folder.c_str() + start, size_t(i - start))))
            return false;
        start = i + 1;
    }
    return true;
}

void writeWorkList(CArchive &archive, const TBatchWorkList &list)
{
    archive.Write(StateMagic, sizeof StateMagic);
    archive.writeValue<uint32_t>(StateVersion);
    for (int v = 0; v < list.topLevelItemCount(); ++v) {
        const QTreeWidgetItem *volumeNode = list.topLevelItem(v);
        const CVolumeData *volume = list.VolumeOfNode(volumeNode);
        if (!volume)
            continue;
        archive << volume->volumeText.c_str();
        for (int f = 0; f < volumeNode->childCount(); ++f) {
            const QTreeWidgetItem *folder = volumeNode->child(f);
            archive << TBatchWorkList::RelativePathOf(folder).c_str();
            for (int i = 0; i < folder->childCount(); ++i)
                archive << CString(folder->child(i)->text(0)).c_str();
            archive << "";
        }
        archive << "";
    }
    archive << "";
}

// Holds a volume node out of the tree while a state file fills it: the view
// is then told of its folders and files once, when it goes back, rather than
// of each as it is added.
class TVolumeOutOfTree
{
public:
    TVolumeOutOfTree(TBatchWorkList &list, QTreeWidgetItem *node)
        : m_list(list), m_node(node), m_index(list.indexOfTopLevelItem(node))
    {
        m_list.takeTopLevelItem(m_index);
    }
    ~TVolumeOutOfTree() { m_list.insertTopLevelItem(m_index, m_node); }
    TVolumeOutOfTree(const TVolumeOutOfTree &) = delete;
    TVolumeOutOfTree &operator=(const TVolumeOutOfTree &) = delete;

private:
    TBatchWorkList &m_list;
    QTreeWidgetItem *m_node;
    int m_index;
};

// Reads the folders of one volume's part of the file, up to the empty string
// that ends it; raises damaged for a bad name or one node too many.
void readFolders(CArchive &archive, TBatchWorkList &list, CVolumeData &volume, const Exception &damaged,
                 int &nodeCount)
{
    const TVolumeOutOfTree outOfTree(list, volume.node);
    for (;;) {
        CString folder;
        archive >> folder;
        if (folder.IsEmpty())
            return;
        if (++nodeCount > MaxStateFolders || !isRelativeFolder(folder, volume.volumeText))
            throw damaged;
        QTreeWidgetItem *folderNode = list.FindOrAddFolder(volume, folder);
        for (;;) {
            CString name;
            archive >> name;
            if (name.IsEmpty())
                break;
            if (!isFileName(name))
                throw damaged;
            list.AddFile(folderNode, name);
            ++volume.imageCount;
        }
    }
}

// Raises Exception with the message to show; what was read stays in the list.
void readWorkList(CArchive &archive, TBatchWorkList &list, const QString &path)
{
    const Exception damaged(formatWithPath("Error while reading file '%s'", path).ToAnsiString());
    char magic[sizeof StateMagic];
    archive.Read(magic, sizeof magic);
    if (std::memcmp(magic, StateMagic, sizeof magic) != 0)
        throw Exception(QString::fromLatin1(NotStateFileMessage));
    if (archive.readValue<uint32_t>() != StateVersion)
        throw Exception(QString::fromLatin1(OldStateFileMessage));
    int nodeCount = 0;   // volumes and folders read, against MaxStateFolders
    for (;;) {
        CString volumeText;
        archive >> volumeText;
        if (volumeText.IsEmpty())
            return;
        if (++nodeCount > MaxStateFolders)
            throw damaged;
        CVolumeData *volume = IsVolumeText(volumeText) ? list.FindOrAddVolume(volumeText) : nullptr;
        if (!volume)
            throw damaged;
        readFolders(archive, list, *volume, damaged, nodeCount);
        TBatchWorkList::SortFolders(*volume);
    }
}

} // namespace

bool SaveStateFile(const TBatchWorkList &list, const QString &path)
{
    TMemoryStream bytes;
    CArchive archive(&bytes, ArWrite);
    writeWorkList(archive, list);
    archive.Close();
    std::unique_ptr<TSafeFileStream> file;
    try {
        file = std::make_unique<TSafeFileStream>(path, TLinkPolicy::FollowLinks);
    } catch (const Exception &) {
        ShowMessageBox(formatWithPath("Unable to open file '%s' for writing", path), ErrorBoxFlags);
        return false;
    }
    try {
        const int64_t size = bytes.Seek(0, soEnd);
        file->WriteBuffer(bytes.Memory(), int32_t(size));
        file->Commit();
    } catch (const Exception &) {
        ShowMessageBox(formatWithPath("Error while writing file '%s'", path), ErrorBoxFlags);
        return false;
    }
    return true;
}

bool LoadStateFile(TBatchWorkList &list, const QString &path)
{
    TMemoryStream bytes;
    try {
        TFileStream file(path, fmOpenRead);
        const int64_t size = file.Seek(0, soEnd);
        file.Seek(0, soBeginning);
        if (size > MaxStateFileBytes) {
            ShowMessageBox(formatWithPath("Error while reading file '%s'", path), ErrorBoxFlags);
            return false;
        }
        bytes.CopyFrom(file, 0);
    } catch (const Exception &) {
        ShowMessageBox(formatWithPath("Unable to open file '%s'", path), ErrorBoxFlags);
        return false;
    }
    bytes.Seek(0, soBeginning);
    list.setUpdatesEnabled(false);
    bool whole = true;
    try {
        CArchive archive(&bytes, ArRead);
        readWorkList(archive, list, path);
    } catch (const Exception &error) {
        // A short read raises the archive's own text: the file is damaged.
        const bool own = error.Message() == QLatin1String(NotStateFileMessage)
                         || error.Message() == QLatin1String(OldStateFileMessage)
                         || error.Message().startsWith(QLatin1String("Error while reading"));
        ShowMessageBox(own ? CString(error.Message()) : formatWithPath("Error while reading file '%s'", path),
                       ErrorBoxFlags);
        whole = false;
    }
    list.RecountVolumes();
    list.setUpdatesEnabled(true);
    return whole;
}

QString RecentListPath()
{
    return CPath::ExeFolder().AppendFileName("Engine.txt").ToAnsiString();
}

void ReadRecentList(TStrings &files)
{
    files.Clear();
    TStringList lines;
    try {
        TFileStream file(RecentListPath(), fmOpenRead);
        if (file.Size() > MaxRecentListBytes)
            return;
        lines.LoadFromFile(RecentListPath());
    } catch (const Exception &) {
        return;
    }
    for (int i = 0; i < lines.Count() && files.Count() < MaxRecentStateFiles; ++i) {
        const QString &line = lines[i];
        if (line.size() <= MaxVolumePathLength && CPath(CString(line)).GetIsAbsolute())
            files.Add(line);
    }
}

void WriteRecentList(const TStrings &files)
{
    TStringList lines;
    lines.Assign(files);
    try {
        lines.SaveToFile(RecentListPath(), TLinkPolicy::FollowLinks);
    } catch (const Exception &) {
    }
}
