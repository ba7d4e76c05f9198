/*
 * Base behaviour for a lone browse window, where each method acts only on the asking window.
 * BrowseCoordinator returns the shell given to SetBrowseShell or, while none is set, a static base
 * instance.
 */
#include "BrowseShell.h"

#include "BrowseForm.h"

#include <Source/Glob.h>

namespace {

BrowseShell *s_shell = nullptr;

} // namespace

std::vector<TBrowseForm1 *> BrowseShell::WindowsInFolder(TBrowseForm1 &asking, const CPath &folder) const
{
    if (!IsInFolder(asking.ShownFolder(), folder))
        return {};
    return {&asking};
}

void BrowseShell::SetFolderModified(TBrowseForm1 &asking, bool modified)
{
    asking.TakeModified(modified);
}

void BrowseShell::AddToFolderHistories(TBrowseForm1 &asking, const CPath &folder)
{
    asking.AddToFolderHistory(folder);
}

void BrowseShell::ClearFolderHistories(TBrowseForm1 &asking)
{
    asking.ClearFolderHistory();
}

void BrowseShell::RefreshBrowseWindows(TBrowseForm1 &asking, bool keepTree)
{
    asking.RefreshAfterSettings(keepTree);
}

void SetBrowseShell(BrowseShell *shell)
{
    s_shell = shell;
}

BrowseShell &BrowseCoordinator()
{
    static BrowseShell none;
    return s_shell ? *s_shell : none;
}
