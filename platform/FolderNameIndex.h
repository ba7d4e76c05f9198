#pragma once

#include <string>
#include <string_view>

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

// One change the platform makes to a name: made just before the change,
// told its outcome just after. When the folder was unchanged by others in
// between (its stamp still the index's), the index takes the change and the
// folder's new stamp; otherwise the folder is listed again when next searched.
class FolderNameChange
{
public:
    explicit FolderNameChange(std::string hostPath);
    // The name now exists (made or renamed to) or is gone (deleted or
    // renamed from).
    void Added() { finish(true); }
    void Removed() { finish(false); }

private:
    void finish(bool exists);

    std::string m_hostPath;
    bool m_wasCurrent = false;
};
