// The browse window's refreshes: checking the thumbnails against their
// files, reloading them, and showing new settings, the preferences' among them.

#include "BrowseForm.h"

#include "BrowseShell.h"
#include "CaptionGradient.h"

#include <Source/Glob.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbProgressContext.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/WaitCursor.h>
#include <lib/controls/DirectoryTreeView.h>
#include <platform/MessageBox.h>

#include <QTimer>

// Hands the work to the scan context as requests rather than doing it here. The rescan request is
// set on every call, and the check request takes the value of rebuild, so only a rebuild asks for
// the records to be checked and also resets the thumb box layout. With no context nothing is
// requested, and the empty status makes SetStatus show the counts line.
void TBrowseForm1::Update(bool rebuild)
{
    CWaitCursor wait;
    SaveTimer->stop();
    // The scan thread checks the records against their files, then makes
    // what is missing; its messages take the status on from here.
    SetStatus(m_session.Context() ? CString("Updating thumbnails...") : CString());
    if (rebuild)
        ThumbBox->ResetLayout();
    if (m_session.Context()) {
        m_session.Context()->SetCheckRequest(rebuild);
        m_session.Context()->SetRescanRequest(true);
    }
    UpdateSelectionStatus();
}
// Called through BrowseShell::RefreshBrowseWindows after settings change. Unless keepTree, the
// folder tree is rebuilt and pointed back at the shown folder while the guard is held. Then every
// thumbnail recomputes its size and hint under the new settings before the box is repainted, so
// the repaint uses the new sizes.
void TBrowseForm1::RefreshAfterSettings(bool keepTree)
{
    CWaitCursor wait;
    if (!keepTree) {
        TreeGuard guard(*this);
        DirTreeView->Rebuild();
        DirTreeView->SetDirectory(ShownFolder().ToAnsiString());
    }
    for (int index = 0; index < ThumbBox->Count(); ++index)
        ThumbBox->Thumbnail(index)->UpdateSizeAndHint();
    UpdateSelectionStatus();
    ThumbBox->Invalidate();
    SetCaptionGradient(CaptionGradientOption());
}

void TBrowseForm1::RepaintThumbnails()
{
    ThumbBox->Invalidate();
}
// Asks first only when the last build took more than five seconds: a build of 6 seconds asks, one
// of 5 reloads at once. Any answer other than Yes leaves the thumbnails as they are.
void TBrowseForm1::Reload1Click()
{
    const int seconds = ThumbBox->GetTotalBuildTime();
    if (seconds > 5) {
        CString question;
        question.Format("The thumbnails for this folder previously took %s to create.\n\n"
                        "Are you sure you want to reload them?",
                        FormatDuration(seconds).c_str());
        if (ShowMessageBox(question, QuestionBoxFlags) != IDYES)
            return;
    }
    Reload();
}

// ---- Preferences -------------------------------------------------------------

void TBrowseForm1::Preferences1Click()
{
    HideToolWindows();
    // These values are read before the tool runs so that each can be compared with what the tool
    // leaves behind.
    TFolderSpecificOptions &options = *m_session.Options();
    const int32_t size = options.GetInt(TFolderOptions::ThumbnailSize);
    const int32_t sharpness = options.GetInt(TFolderOptions::ThumbnailSharpness);
    const int32_t draft = options.GetInt(TFolderOptions::DraftThumbnails);
    const int32_t spacing = options.GetInt(TFolderOptions::ThumbnailSpacing);
    const int32_t property = options.GetInt(TFolderOptions::SortProperty);
    const int32_t direction = options.GetInt(TFolderOptions::SortDirection);
    const CString duration = buildDuration();
    // Changes are acted on only when the tool was accepted and the session still holds this same
    // options object; otherwise the snapshot would be compared with another folder's options.
    if (RunTool(Tool::Preferences, *this) && m_session.Options() == &options) {
        const int32_t newSize = options.GetInt(TFolderOptions::ThumbnailSize);
        const int32_t newSharpness = options.GetInt(TFolderOptions::ThumbnailSharpness);
        const int32_t newDraft = options.GetInt(TFolderOptions::DraftThumbnails);
        if (newSize != size || newSharpness != sharpness || newDraft != draft) {
            CString question;
            question.Format("You have changed the thumbnail appearance as follows:\n\n"
                            "    Size: %d\tSharpness: %d\t%s Quality\n\n"
                            "The thumbnails for this folder previously took %s to create.\n"
                            "Do you want to reload the thumbnails using the new settings?",
                            int(newSize), int(newSharpness), newDraft != 0 ? "Draft" : "High", duration.c_str());
            if (ShowMessageBox(question, QuestionBoxFlags) == IDYES) {
                Reload();
            } else {
                options.SetInt(TFolderOptions::ThumbnailSize, size);
                options.SetInt(TFolderOptions::ThumbnailSharpness, sharpness);
                options.SetInt(TFolderOptions::DraftThumbnails, draft);
                options.Save();
                ShowMessageBox("The thumbnail size, quality and sharpness\nhave been restored to their original settings",
                               WarningBoxFlags);
            }
        }
        if (options.GetInt(TFolderOptions::ThumbnailSpacing) != spacing)
            ThumbBox->Relayout();
        BrowseCoordinator().UpdateCaptionBars();
        BrowseCoordinator().ReloadOpenWithMenus();
        // False here makes each window rebuild its folder tree as well.
        BrowseCoordinator().RefreshBrowseWindows(*this, false);
        if (options.GetInt(TFolderOptions::SortProperty) != property
            || options.GetInt(TFolderOptions::SortDirection) != direction)
            ApplySortOrder();
        if (options.GetInt(TFolderOptions::AutoUpdate) != 0)
            Update(false);
    }
    // These run whether or not the tool was accepted: the tool windows hidden above come back, and
    // the write-protection flag and caption gradient are read afresh.
    RestoreToolWindows();
    m_writeProtected = ::IsWriteProtected(ShownFolder());
    SetCaptionGradient(CaptionGradientOption());
    updateStatusPanel();
}
