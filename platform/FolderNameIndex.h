#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names of recently searched folders by their spelling without case
// (ASCII), so that a path lookup that misses an exact name costs a hash probe
// instead of a listing. A folder's index holds while the folder's change
// stamp is the one it was read under, so changes made by other programs are
// noticed at the next lookup; the platform's own changes keep it current
// through FolderNameChange, so a run of them in one folder lists it once.
// Host paths; any thread.

// The first name in byte order in folder that equals name without case;
// empty when none does or the folder cannot be read.
std::string CaseBlindNameInFolder(const std::string &folder, std::string_view name);

// While one is open on a thread, each folder's stamp is read there once (and
// again just after a change of the platform's own): an operation of a few
// steps looks at its folder once. A change by another program in the
// meantime is seen at the next operation, as one in the same clock tick as a
// change of ours is.
class FolderStampScope
{
public:
    FolderStampScope();
    ~FolderStampScope();
    FolderStampScope(const FolderStampScope &) = delete;
    FolderStampScope &operator=(const FolderStampScope &) = delete;
};

// What a folder's index, while current, knows of a name without a look at
// the name itself: spelling is the name as it stands when it exists so, else
// the first in byte order that equals it without case. Unknown when the
// folder has no current index; nothing is listed.
enum class IndexedName { Unknown, Absent, Found };
IndexedName IndexedNameInFolder(const std::string &folder, std::string_view name, std::string &spelling);

// One change the platform makes to names: made just before the change, told
// its outcome just after. When a folder was unchanged by others in between
// (its stamp still the index's), the index takes the change and the folder's
// new stamp; otherwise the folder is listed again when next searched.
class FolderNameChange
{
public:
    explicit FolderNameChange(std::string hostPath);
    // A rename; one look at the folder before and after when both names are in it.
    FolderNameChange(std::string from, std::string to);
    // The name now exists (made) or is gone (deleted).
    void Added() { finish(m_to.empty() ? m_from : m_to, {}); }
    void Removed() { finish({}, m_from); }
    void Renamed() { finish(m_to, m_from); }

private:
    struct Folder
    {
        std::string path;
        bool wasCurrent = false;
    };

    void finish(const std::string &added, const std::string &removed);

    std::string m_from;
    std::string m_to;
    std::vector<Folder> m_folders;
};
