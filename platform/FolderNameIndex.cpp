/*
 * Keeps listings of up to sixteen recently searched folders, each keyed by names lowered in ASCII
 * and trusted only while the folder's device, inode, modification and change times match those
 * read when it was listed. CaseBlindNameInFolder answers from a current index, or lists the folder
 * and stores the listing, evicting the least recently used. IndexedNameInFolder answers only from
 * a current index and never lists. FolderNameChange notes before a change whether each affected
 * folder's index was current, and afterwards either patches that index and takes the new stamp, or
 * drops it. A thread-local scope caches stamps so one operation stats each folder once, and s_lock
 * guards the shared list.
 */
#include "FolderNameIndex.h"

#include "HostFileInfo.h"
#include "HostPath.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

// What tells that a folder's names changed: any entry made, removed or
// renamed sets its change times, and another folder under the same path has
// another inode.
struct FolderStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FolderStamp &other) const
    {
        // Nanoseconds are compared too, so two changes within the same second still give different
        // stamps unless they fall in one clock tick.
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec
               && modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec
               && changed.tv_nsec == other.changed.tv_nsec;
    }
};

bool readStamp(const std::string &folder, FolderStamp &stamp)
{
    struct stat info;
    // A missing path or a non-folder gives no stamp, so callers answer empty or Unknown, and
    // finish drops the folder's index.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    stamp = {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
    return true;
}

// The stamps read within this thread's open FolderStampScope.
struct ScopeStamps
{
    int depth = 0;
    std::vector<std::pair<std::string, FolderStamp>> read;

    FolderStamp *find(const std::string &folder)
    {
        for (auto &[path, stamp] : read)
            if (path == folder)
                return &stamp;
        return nullptr;
    }
};
// depth counts nested FolderStampScope objects on this thread, and read is cleared only when the
// outermost one closes.
thread_local ScopeStamps s_scopeStamps;

// A stamp read earlier in the open scope stands; outside one it is read anew.
bool readStampInScope(const std::string &folder, FolderStamp &stamp)
{
    if (s_scopeStamps.depth == 0)
        return readStamp(folder, stamp);
    if (const FolderStamp *known = s_scopeStamps.find(folder)) {
        stamp = *known;
        return true;
    }
    if (!readStamp(folder, stamp))
        return false;
    s_scopeStamps.read.emplace_back(folder, stamp);
    return true;
}

// The stamp after a change of the platform's own, for the rest of the scope.
void rememberInScope(const std::string &folder, const FolderStamp &stamp)
{
    if (s_scopeStamps.depth == 0)
        return;
    if (FolderStamp *known = s_scopeStamps.find(folder))
        *known = stamp;
    else
        s_scopeStamps.read.emplace_back(folder, stamp);
}

std::string withoutCase(std::string_view name)
{
    // Only A to Z fold, and every other byte, UTF-8 included, is compared as it stands, so "É" and
    // "é" are different keys.
    std::string key(name);
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

struct FolderIndex
{
    std::string folder;
    FolderStamp stamp;
    // The names of each spelling without case; nearly always one.
    std::unordered_map<std::string, std::vector<std::string>> names;
    uint64_t lastUse = 0;

    std::string firstMatch(std::string_view name) const
    {
        const auto found = names.find(withoutCase(name));
        if (found == names.end())
            return {};
        // With "Readme" and "README" both present, min_element picks "README", since 'E' (0x45)
        // sorts before 'e' (0x65).
        return *std::min_element(found->second.begin(), found->second.end());
    }
    bool spellingOf(std::string_view name, std::string &spelling) const
    {
        const auto found = names.find(withoutCase(name));
        if (found == names.end())
            return false;
        const std::vector<std::string> &spellings = found->second;
        spelling = std::find(spellings.begin(), spellings.end(), name) != spellings.end()
                       ? std::string(name)
                       : *std::min_element(spellings.begin(), spellings.end());
        return true;
    }
    void add(std::string_view name)
    {
        std::vector<std::string> &spellings = names[withoutCase(name)];
        if (std::find(spellings.begin(), spellings.end(), name) == spellings.end())
            spellings.emplace_back(name);
    }
    void remove(std::string_view name)
    {
        const auto found = names.find(withoutCase(name));
        if (found == names.end())
            return;
        // Dropping an emptied key keeps every stored vector non-empty, which the min_element calls
        // rely on.
        std::erase(found->second, name);
        if (found->second.empty())
            names.erase(found);
    }
};

// A few folders are enough for a run of lookups in one; a folder of very
// many names is listed at each miss rather than held.
constexpr size_t MaxFolders = 16;
constexpr size_t MaxNames = 1'000'000;

std::mutex s_lock;   // guards s_folders and s_uses; taken with no other lock
std::vector<FolderIndex> s_folders;
uint64_t s_uses = 0;

FolderIndex *findIndex(const std::string &folder)
{
    const auto found = std::find_if(s_folders.begin(), s_folders.end(),
                                    [&](const FolderIndex &index) { return index.folder == folder; });
    return found == s_folders.end() ? nullptr : &*found;
}

void keep(FolderIndex &&index)
{
    // When all sixteen slots are full, the index with the smallest lastUse is overwritten, so an
    // index last used at count 3 goes before one used at count 9.
    index.lastUse = ++s_uses;
    // When two threads miss on one folder at once, both listings land in one slot rather than two.
    if (FolderIndex *old = findIndex(index.folder)) {
        *old = std::move(index);
        return;
    }
    if (s_folders.size() < MaxFolders) {
        s_folders.push_back(std::move(index));
        return;
    }
    *std::min_element(s_folders.begin(), s_folders.end(), [](const FolderIndex &a, const FolderIndex &b) {
        return a.lastUse < b.lastUse;
    }) = std::move(index);
}

// False when the folder cannot be read.
bool listFolder(FolderIndex &index)
{
    return ForEachHostName(index.folder, [&index](std::string_view name) { index.add(name); });
}

// A folder that is not indexed needs no look at its stamp.
bool isIndexed(const std::string &folder)
{
    // A look without a stat; the answer can be out of date by the time the lock is taken again, so
    // callers call findIndex again under the lock.
    std::lock_guard lock(s_lock);
    return findIndex(folder) != nullptr;
}

} // namespace

std::string CaseBlindNameInFolder(const std::string &folder, std::string_view name)
{
    FolderIndex fresh{folder, {}, {}, 0};
    // The stat happens outside s_lock, so a slow file system does not hold up other threads.
    if (!readStampInScope(folder, fresh.stamp))
        return {};
    {
        std::lock_guard lock(s_lock);
        if (FolderIndex *index = findIndex(folder); index && index->stamp == fresh.stamp) {
            index->lastUse = ++s_uses;
            return index->firstMatch(name);
        }
    }
    // Listed after the stamp was read: a change meanwhile shows as a new
    // stamp at the next lookup.
    if (!listFolder(fresh))
        return {};
    std::string match = fresh.firstMatch(name);
    // names.size() counts the lowered keys, not the spellings; a larger folder is answered from
    // this listing but not kept.
    if (fresh.names.size() <= MaxNames) {
        std::lock_guard lock(s_lock);
        keep(std::move(fresh));
    }
    return match;
}

FolderStampScope::FolderStampScope()
{
    ++s_scopeStamps.depth;
}

FolderStampScope::~FolderStampScope()
{
    if (--s_scopeStamps.depth == 0)
        s_scopeStamps.read.clear();
}

IndexedName IndexedNameInFolder(const std::string &folder, std::string_view name, std::string &spelling)
{
    FolderStamp now;
    if (!isIndexed(folder) || !readStampInScope(folder, now))
        return IndexedName::Unknown;
    std::lock_guard lock(s_lock);
    FolderIndex *index = findIndex(folder);
    // A stale index answers Unknown, so resolveNames falls back to lstat and a listing.
    if (!index || !(index->stamp == now))
        return IndexedName::Unknown;
    index->lastUse = ++s_uses;
    return index->spellingOf(name, spelling) ? IndexedName::Found : IndexedName::Absent;
}

FolderNameChange::FolderNameChange(std::string hostPath)
    : FolderNameChange(std::move(hostPath), std::string())
{
}

FolderNameChange::FolderNameChange(std::string from, std::string to)
    : m_from(std::move(from))
    , m_to(std::move(to))
{
    for (const std::string *name : {&m_from, &m_to}) {
        if (name->empty())
            continue;
        const std::string folder = HostFolderOf(*name);
        // For a rename within one folder, the second name finds its folder already recorded, so
        // that folder is looked at once.
        if (!m_folders.empty() && m_folders.front().path == folder)
            continue;
        FolderStamp before;
        const bool stamped = isIndexed(folder) && readStampInScope(folder, before);
        std::lock_guard lock(s_lock);
        const FolderIndex *index = findIndex(folder);
        // wasCurrent holds only when the folder was indexed and its index matched the stamp just
        // before the change.
        m_folders.push_back({folder, stamped && index && index->stamp == before});
    }
}

void FolderNameChange::finish(const std::string &added, const std::string &removed)
{
    // A name counts for a folder only when its path lies directly in it. Renaming /a/x to /b/y
    // therefore removes "x" from /a and adds "y" to /b.
    const auto nameIn = [](const std::string &hostPath, const std::string &folder) {
        if (hostPath.empty() || HostFolderOf(hostPath) != folder)
            return std::string_view();
        return std::string_view(hostPath).substr(hostPath.rfind('/') + 1);
    };
    for (const Folder &folder : m_folders) {
        if (!isIndexed(folder.path))
            continue;
        FolderStamp after;
        // readStamp, not readStampInScope, because a stamp cached in the scope predates the
        // change; rememberInScope then replaces it.
        const bool stamped = readStamp(folder.path, after);
        if (stamped)
            rememberInScope(folder.path, after);
        std::lock_guard lock(s_lock);
        FolderIndex *index = findIndex(folder.path);
        if (!index)
            continue;
        // Another program's change before ours, or a folder now gone, makes the index
        // untrustworthy, so it is erased and the next search lists anew.
        if (!folder.wasCurrent || !stamped) {
            std::erase_if(s_folders, [&](const FolderIndex &each) { return each.folder == folder.path; });
            continue;
        }
        if (const std::string_view name = nameIn(removed, folder.path); !name.empty())
            index->remove(name);
        if (const std::string_view name = nameIn(added, folder.path); !name.empty())
            index->add(name);
        index->stamp = after;
    }
}
