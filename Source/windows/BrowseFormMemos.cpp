// The browse window's memo commands: the export of the selection's memos and
// Delete All.

#include "BrowseForm.h"

#include "BrowseShell.h"
#include "TargetForm.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/Memo.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/Thumbnail.h>
#include <lib/Helpers.h>
#include <lib/WaitCursor.h>
#include <platform/Exception.h>
#include <platform/MessageBox.h>

namespace {

// A count as the export report writes it: the number, or "No".
CString CountText(int count)
{
    char buffer[16];
    // The 16-character buffer is handed to No, which fills it with the text.
    return CString(No(count, buffer));
}

const char *Plural(int count)
{
    // Only a count of 1 drops the ending: 1 gives "image", while 0 and 2 give "images".
    return count == 1 ? "" : "s";
}

} // namespace

void TBrowseForm1::Export1Click()
{
    const std::vector<TThumbnail *> selected = ThumbBox->GetSelected();
    const int count = int(selected.size());
    if (count == 0)
        return;
    CString question;
    // With 3 selected the question reads "the memos of 3 images", and with 1 it reads "the memo of
    // 1 image".
    question.Format("Are you sure you want to export the memo%s of %d image%s?", Plural(count), count, Plural(count));
    if (ShowMessageBox(question, QuestionBoxFlags) != IDYES)
        return;
    CPath target = ShownFolder();
    // In a write-protected folder another target must be chosen, and cancelling the choice cancels
    // the export.
    if (m_writeProtected) {
        TargetFolderRequest request;
        request.caption = "Export Image Memos";
        request.folderLabel = " Folder to export to: ";
        if (!TTargetForm1::Choose(request, target))
            return;
    }
    std::vector<CPath> files;
    files.reserve(selected.size());
    for (TThumbnail *thumbnail : selected)
        files.push_back(thumbnail->GetThumbBitmap()->GetFullPath());
    TMemoExportResult result;
    {
        CWaitCursor wait;
        result = ExportMemos(files, target);
    }
    CString report;
    // Every count gets its own plural ending, so 1 created and 2 errors read "1 text file created"
    // and "2 errors".
    report.Format("Export results:\n\n Folder '%s'\n %s image%s selected\n %s text file%s created\n"
                  " %s empty memo%s ignored\n %s error%s",
                  target.c_str(), CountText(count).c_str(), Plural(count), CountText(result.created).c_str(),
                  Plural(result.created), CountText(result.ignored).c_str(), Plural(result.ignored),
                  CountText(result.errors).c_str(), Plural(result.errors));
    ShowMessageBox(report, MB_ICONINFORMATION | MB_OK);
}

void TBrowseForm1::DeleteAll1Click()
{
    if (ShowMessageBox("This will permanently delete ALL image memos across ALL known folders.\n\n"
                       "Are you sure you want to do this?",
                       QuestionBoxFlags) != IDYES)
        return;
    // An error ends the deletion with a message, but the browse windows are refreshed either way.
    try {
        CWaitCursor wait;
        DeleteAllMemos();
    } catch (const Exception &error) {
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
    }
    // Every thumbnail reads its memo state again.
    BrowseCoordinator().RefreshBrowseWindows(*this, true);
}
