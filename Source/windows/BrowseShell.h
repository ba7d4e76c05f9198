#pragma once

#include "ToolHost.h"

#include <lib/Path.h>

#include <vector>

class TBrowseForm1;

// What a browse window asks of the coordinator, beside what every tool asks
// of it (ToolShell). The coordinator registers itself at start-up; until then,
// and in a window made without one, the base answers for a lone window: the
// asking window is the only one there is. Window thread only.
class BrowseShell : public ToolShell
{
public:
    // The coordinator's list of browse windows: a window joins it once made
    // and leaves it as it goes. When the last leaves, a busy batch window shows.
    virtual void AddBrowseWindow(TBrowseForm1 &) {}
    virtual void RemoveBrowseWindow(TBrowseForm1 &) {}
    // The windows whose folder is folder or lies inside it.
    virtual std::vector<TBrowseForm1 *> WindowsInFolder(TBrowseForm1 &asking, const CPath &folder) const;
    // Every window showing the asking window's folder takes the flag.
    virtual void SetFolderModified(TBrowseForm1 &asking, bool modified);
    virtual void AddToFolderHistories(TBrowseForm1 &asking, const CPath &folder);
    virtual void ClearFolderHistories(TBrowseForm1 &asking);
    // Every window refreshes after changed settings; unless keepTree, it
    // also rebuilds its folder tree.
    virtual void RefreshBrowseWindows(TBrowseForm1 &asking, bool keepTree);
    // Every caption bar follows the shaded-captions setting.
    virtual void UpdateCaptionBars() {}
    // "Close All and Exit": asks every browse window in turn; the first that
    // refuses stops it.
    virtual void CloseAll() {}
};

void SetBrowseShell(BrowseShell *shell);
BrowseShell &BrowseCoordinator();
