// The browse window's command handlers: each does what its menu item says,
// mostly by calling a dialog or an operation of the engine.

#include "BrowseForm.h"

#include "BrowseShell.h"
#include "DeleteForm.h"
#include "DriveInfoForm.h"
#include "EggForm.h"
#include "FolderBrowserForm.h"
#include "FolderPropertiesForm.h"
#include "MoveBrowseForm.h"
#include "NewFolderForm.h"
#include "PropertiesForm.h"
#include "TargetForm.h"

#include <Source/Glob.h>
#include <Source/engine/BrowseFile.h>
#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FileHandler.h>
#include <Source/engine/FileTransfer.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/Memo.h>
#include <Source/engine/ScanThread.h>
#include <Source/engine/ShortcutListView.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbProgressContext.h>
#include <Source/engine/ThumbSort.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/ZiloOptions.h>
#include <lib/Application.h>
#include <lib/Drive.h>
#include <lib/Shell.h>
#include <lib/WaitCursor.h>
#include <lib/controls/DirectoryTreeView.h>
#include <lib/controls/Dock.h>
#include <lib/controls/ToolbarButton.h>
#include <platform/Files.h>
#include <platform/KeyState.h>
#include <platform/MessageBox.h>
#include <platform/ProgramFolder.h>
#include <platform/Shell.h>
#include <platform/StringList.h>
#include <platform/Wallpaper.h>

#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

void ShowInformation(const CString &text)
{
    ShowMessageBox(text, MB_ICONINFORMATION | MB_OK);
}

} // namespace

void TBrowseForm1::selectedPaths(TStrings &paths) const
{
    for (TThumbnail *thumbnail : ThumbBox->GetSelected())
        paths.Add(thumbnail->GetThumbBitmap()->GetFullPath().ToAnsiString());
}

CString TBrowseForm1::buildDuration() const
{
    return FormatDuration(ThumbBox->GetTotalBuildTime());
}

void TBrowseForm1::rebuildTree()
{
    CWaitCursor wait;
    DriveTable->Update();
    TreeGuard guard(*this);
    DirTreeView->Rebuild();
    // During a switch the tree already shows where the window is going.
    const CPath &wanted = m_session.WantedFolder();
    DirTreeView->SetDirectory((wanted.IsEmpty() ? ShownFolder() : wanted).ToAnsiString());
}

// ---- File --------------------------------------------------------------------

void TBrowseForm1::NewFolder2Click()
{
    // An empty result from the dialog means no folder was made, so the other browse windows are
    // refreshed only after a folder is actually created.
    if (TNewFolderForm1::Ask(ShownFolder()).IsEmpty())
        return;
    BrowseCoordinator().RefreshBrowseWindows(*this, false);
}

void TBrowseForm1::OpenFolderToolClick()
{
    CPath folder = ShownFolder();
    // Browse edits folder in place, starting from the shown folder, and the window moves only when
    // the dialog returns true.
    if (TFolderBrowserForm1::Browse(folder))
        GoToFolder(folder);
}

void TBrowseForm1::ReleaseFolder()
{
    // The save timer is stopped and loading is waited for, so that no work of this window still
    // touches its folder when it returns.
    SaveTimer->stop();
    TakeModified(false);
    m_session.StopLoadingAndWait();
}

void TBrowseForm1::DeleteFolder2Click()
{
    const CPath folder = ShownFolder();
    // Every memo and central browse file would go with it, and the program
    // would run on without them.
    if (HoldsProgramData(folder)) {
        CString text;
        text.Format("Folder '%s' holds Zilo's own data and cannot be deleted", folder.c_str());
        ShowMessageBox(text, ErrorBoxFlags);
        return;
    }
    if (ConfirmDeleteFolder(folder) != IDYES)
        return;
    // Nothing may still work in the folder, or save into it, while it goes;
    // and no window may stay on it.
    const std::vector<TBrowseForm1 *> inside = BrowseCoordinator().WindowsInFolder(*this, folder);
    // The parent is taken before any window moves, because after the moves ShownFolder no longer
    // names the deleted folder.
    const CPath parent(folder.GetDirPart());
    // The steps run in order: every window is disabled, each window inside is released, then all
    // of them move to the parent, and only then is the folder deleted, the tree rebuilt and the
    // windows enabled again.
    BrowseCoordinator().DisableAllWindows();
    // All the windows are released before any of them moves, so none is still loading or saving
    // while another leaves.
    for (TBrowseForm1 *form : inside)
        form->ReleaseFolder();
    for (TBrowseForm1 *form : inside)
        form->GoToFolder(parent);
    ShellDeleteFile(folder);
    // The tree is rebuilt after the deletion, so the removed folder drops out of it.
    rebuildTree();
    BrowseCoordinator().EnableAllWindows();
}

void TBrowseForm1::Close1Click()
{
    close();
}

void TBrowseForm1::Save1Click()
{
    m_session.RequestSave();
    // The modified flag is cleared as soon as the save is requested, without waiting for the save
    // to finish.
    SetModified(false);
}

void TBrowseForm1::MoveBrowseFile1Click()
{
    TMoveBrowseForm1::ShowFor(ShownFolder());
}

void TBrowseForm1::DeleteBrowseFile1Click()
{
    const CPath browseFile = GetBrowseFilePath(ShownFolder());
    // A folder without a browse file is reported as information, and nothing is asked or deleted.
    if (!browseFile.GetFileExists()) {
        ShowInformation("There is no browse file for this folder");
        return;
    }
    CString question;
    // The question quotes the recorded total build time, which shows what recreating the
    // thumbnails would cost.
    question.Format("The thumbnails for this folder previously took %s to create.\n"
                    "Are you sure you want to delete the browse file?",
                    buildDuration().c_str());
    if (ShowMessageBox(question, QuestionNoBoxFlags) != IDYES)
        return;
    // A save still asked for would bring the file back.
    SaveTimer->stop();
    // The context can be null, so the save request is cleared only when one exists.
    if (m_session.Context())
        m_session.Context()->SetSaveRequest(false);
    // On failure the modified flag is left as it was and only the error is shown.
    if (!DeleteFileA(browseFile)) {
        CString error;
        error.Format("Unable to delete the browse file\n\n%s", browseFile.c_str());
        ShowMessageBox(error, ErrorBoxFlags);
        return;
    }
    SetModified(false);
}

void TBrowseForm1::DriveInfo1Click()
{
    // The drive part of the shown folder is passed on, not the folder itself.
    TDriveInfoForm1::ShowFor(CPath(ShownFolder().GetDrivePart()));
}

void TBrowseForm1::FolderManager1Click()
{
    RunTool(Tool::FolderManager, *this);
}

void TBrowseForm1::FolderProperties1Click()
{
    TFolderPropertiesForm1::ShowFolderProperties(ShownFolder(), 0);
}

void TBrowseForm1::ClearFolderHistory1Click()
{
    if (ShowMessageBox("Are you sure you want to clear the folder history?", QuestionBoxFlags) != IDYES)
        return;
    BrowseCoordinator().ClearFolderHistories(*this);
}

void TBrowseForm1::Exit1Click()
{
    BrowseCoordinator().CloseAll();
}

// ---- Edit --------------------------------------------------------------------

void TBrowseForm1::Cut1Click()
{
    // Old cut marks are cleared in every browse window and in the basket, if one exists, so only
    // the thumbnails cut now carry a mark.
    BrowseCoordinator().ClearCutMarks();
    if (TToolForm *basket = BrowseCoordinator().ToolWindow(Tool::Basket))
        basket->ClearCutMarks();
    TStringList paths;
    selectedPaths(paths);
    // The marks are set from the same selection whose paths were just gathered.
    for (TThumbnail *thumbnail : ThumbBox->GetSelected())
        thumbnail->SetCutMark(true);
    // true marks the clipboard files as a cut rather than a copy.
    PutFilesOnClipboard(true, paths);
}

void TBrowseForm1::Copy1Click()
{
    TStringList paths;
    selectedPaths(paths);
    PutFilesOnClipboard(false, paths);
}

void TBrowseForm1::Paste1Click()
{
    const CPath folder = ShownFolder();
    // The windows showing the folder are updated only when the paste reports success.
    if (PasteFilesFromClipboard(folder))
        BrowseCoordinator().UpdateFolderWindows(folder);
}

void TBrowseForm1::SelectAll1Click()
{
    ThumbBox->ChangeSelection(TThumbBox::SelectAll);
}

void TBrowseForm1::SelectNone1Click()
{
    ThumbBox->ChangeSelection(TThumbBox::SelectNone);
}

void TBrowseForm1::InvertSelection1Click()
{
    ThumbBox->ChangeSelection(TThumbBox::InvertSelection);
}

// ---- Image -------------------------------------------------------------------

void TBrowseForm1::Open1Click()
{
    ThumbBox->OpenSelected();
}

void TBrowseForm1::ReloadOpenWithMenu()
{
    // Without the Open With tool, neither menu is filled and the Open button gets no dropdown.
    if (!ToolAvailable(Tool::OpenWith))
        return;
    for (QMenu *menu : {m_openWithMenu, m_openWithPopup}) {
        // The callback gathers the selection when an item is clicked, not when the menu is filled,
        // so it always acts on the current selection.
        FillOpenWithMenu(menu, [this](const CString &command) {
            TStringList paths;
            selectedPaths(paths);
            OpenFiles(paths, command);
        });
    }
    // The Open button's arrow offers the same list.
    if (auto *openTool = findChild<TToolbarButton *>(QStringLiteral("OpenTool"))) {
        openTool->SetDropdownCombo(true);
        openTool->SetDropdownMenu(m_openWithMenu);
    }
}

void TBrowseForm1::Delete1Click()
{
    TStringList paths;
    selectedPaths(paths);
    DeleteFiles(paths);
    // Deleting, renaming or sequential renaming changes the box, so a folder sorted in custom
    // order has its new order saved.
    checkCustomOrder();
}

void TBrowseForm1::Rename1Click()
{
    TStringList paths;
    selectedPaths(paths);
    RenameFiles(paths);
    checkCustomOrder();
}

void TBrowseForm1::SeqRename1Click()
{
    RunTool(Tool::SequentialRename, *this);
    checkCustomOrder();
}

void TBrowseForm1::CopyTo1Click()
{
    TStringList paths;
    selectedPaths(paths);
    ChooseFolderAndTransfer(TCopyContext(), paths);
}

void TBrowseForm1::MoveTo1Click()
{
    TStringList paths;
    selectedPaths(paths);
    ChooseFolderAndTransfer(TMoveContext(), paths);
}

void TBrowseForm1::AddToBasket1Click()
{
    TToolForm *basket = BrowseCoordinator().ToolWindow(Tool::Basket);
    if (!basket)
        return;
    // The basket window is shown before the thumbnails are added, and a missing basket makes the
    // command do nothing.
    basket->Window()->show();
    basket->AddThumbnails(ThumbBox->GetSelected());
}

void TBrowseForm1::SetAsTexture1Click()
{
    const std::vector<TThumbnail *> selected = ThumbBox->GetSelected();
    // Only a selection of exactly one image is used. Zero or several selected do nothing.
    if (selected.size() != 1)
        return;
    PanelOptions->SetString(TPanelOptions::Texture, selected.front()->GetThumbBitmap()->GetFullPath().ToAnsiString());
    // The colour strength is capped at 80 once a texture is set: 95 becomes 80, while 60 stays 60.
    if (PanelOptions->GetInt(TPanelOptions::ColourStrength) > 80)
        PanelOptions->SetInt(TPanelOptions::ColourStrength, 80);
    PanelOptions->Save();
}

void TBrowseForm1::SetAsWallpaperImage1Click()
{
    setWallpaper(true);
}

void TBrowseForm1::SetAsWallpaperThumbnail1Click()
{
    setWallpaper(false);
}

void TBrowseForm1::setWallpaper(bool fullImage)
{
    const std::vector<TThumbnail *> selected = ThumbBox->GetSelected();
    if (selected.size() != 1)
        return;
    CWaitCursor wait;
    const CPath path = WallpaperPath();
    // An empty wallpaper path skips SaveAsBMP and counts as a failed write.
    const bool written = !path.IsEmpty() && selected.front()->GetThumbBitmap()->SaveAsBMP(path, fullImage);
    // Because of the ||, the desktop wallpaper is changed only after the file was written. The
    // message then tells which of the two steps failed.
    if (!written || !SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char *>(path.c_str()), SPIF_UPDATEINIFILE)) {
        ShowMessageBox(written ? "Unable to set the desktop wallpaper" : "Unable to write the wallpaper file",
                       ErrorBoxFlags);
        return;
    }
    // The window is minimized while the hint is shown so the desktop can be seen, and afterwards
    // its earlier state is set back.
    const Qt::WindowStates state = windowState();
    showMinimized();
    ShowInformation("If the wallpaper has not changed, click on the desktop and press F5");
    setWindowState(state);
}

void TBrowseForm1::SaveAsMovie1Click()
{
    RunTool(Tool::Movie, *this);
}

void TBrowseForm1::Properties1Click()
{
    ThumbBox->HideInfoWindow();
    const std::vector<TThumbnail *> selected = ThumbBox->GetSelected();
    for (size_t index = 0; index < selected.size(); ++index) {
        TImageHandler file = selected[index]->GetThumbBitmap()->GetHandler();
        // The second argument is true for every image but the last. With 3 selected, indexes 0 and
        // 1 pass true and index 2 passes false.
        const int result = TPropertiesForm1::ShowProperties(file, index + 1 < selected.size());
        // Cancel ends the whole series, while a result that is neither Cancel nor OK just goes on
        // to the next image.
        if (result == mrCancel)
            return;
        // Only after OK is the thumbnail's size and hint read again.
        if (result == mrOk)
            selected[index]->UpdateSizeAndHint();
    }
}

// ---- Thumbnail ---------------------------------------------------------------

void TBrowseForm1::SortPropertyClick(int tag)
{
    // The folder's options are saved before the sort is applied.
    m_session.Options()->SetInt(TFolderOptions::SortProperty, tag);
    m_session.Options()->Save();
    ApplySortOrder();
}

void TBrowseForm1::SortDirectionClick(int tag)
{
    m_session.Options()->SetInt(TFolderOptions::SortDirection, tag);
    m_session.Options()->Save();
    ApplySortOrder();
}

void TBrowseForm1::PriorityMenuClick(int tag)
{
    // The tag is reversed into a priority: tag 0 gives 5, tag 2 gives 3, tag 5 gives 0.
    m_session.SetScanPriority(5 - tag);
}

void TBrowseForm1::ReLayToolClick()
{
    CWaitCursor wait;
    ThumbBox->Relayout();
}

void TBrowseForm1::StopToolClick()
{
    m_session.CancelLoading();
}

void TBrowseForm1::ViewAsImage1Click()
{
    m_showAsImages = true;
    // Only the flag changes. The box is repainted so that every thumbnail is drawn in the new
    // mode.
    ThumbBox->Invalidate();
}

void TBrowseForm1::ViewAsText1Click()
{
    m_showAsImages = false;
    ThumbBox->Invalidate();
}

void TBrowseForm1::AnimateSelection1Click()
{
    if (TToolForm *animation = BrowseCoordinator().ToolWindow(Tool::Animation))
        animation->Animate(ThumbBox->GetSelected());
}

void TBrowseForm1::PingPongSelection1Click()
{
    if (TToolForm *animation = BrowseCoordinator().ToolWindow(Tool::Animation))
        animation->Animate(ThumbBox->GetSelectedPingPong());
}

void TBrowseForm1::ThumbnailWizard1Click()
{
    RunTool(Tool::ThumbnailWizard, *this);
}

// ---- View and Window ---------------------------------------------------------

void TBrowseForm1::UpdateToolClick()
{
    CWaitCursor wait;
    // The drive table and tree are rebuilt before the shortcut list reloads and the window
    // updates.
    rebuildTree();
    ShortcutList->Reload();
    Update(false);
}

void TBrowseForm1::ShowToolbarClick(int tag)
{
    // Tag 1 picks ToolBar1 and tag 2 picks ToolBar2. Any other tag, 0 included, picks ToolBar3.
    TDockToolbar *toolbar = tag == 1 ? ToolBar1 : tag == 2 ? ToolBar2 : ToolBar3;
    // The toolbar's visibility is flipped, then the layout and the menu checks follow.
    toolbar->setVisible(toolbar->isHidden());
    FormResize();
    updateChecks();
}

void TBrowseForm1::FolderPanel1Click()
{
    const bool show = LeftPanel->isHidden();
    // The splitter is shown and hidden together with the folder panel.
    LeftPanel->setVisible(show);
    HSplitter->setVisible(show);
    FormResize();
    updateChecks();
}

void TBrowseForm1::StatusBar1Click()
{
    BottomPanel->setVisible(BottomPanel->isHidden());
    updateChecks();
}

void TBrowseForm1::AutoScrollToolClick()
{
    // The option is toggled: any nonzero value becomes 0, and 0 becomes 1.
    GeneralOptions->SetInt(TGeneralOptions::AutoScroll, GeneralOptions->GetInt(TGeneralOptions::AutoScroll) != 0 ? 0 : 1);
    GeneralOptions->Save();
    updateChecks();
}

void TBrowseForm1::NewWindow1Click()
{
    CWaitCursor wait;
    // An empty path is passed, so no folder is named for the new window.
    new TBrowseForm1(CPath());
}

void TBrowseForm1::toggleToolWindow(Tool tool, bool restore)
{
    TToolForm *form = BrowseCoordinator().ToolWindow(tool);
    if (!form)
        return;
    QWidget *window = form->Window();
    // Each call flips visibility: a visible tool window is hidden, a hidden one is shown.
    const bool show = !window->isVisible();
    window->setVisible(show);
    // Restore clears only the minimized bit, and only when the window is being shown. The
    // animation window passes false and keeps its minimized state.
    if (show && restore)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    updateChecks();
}

void TBrowseForm1::BasketWindow1Click()
{
    toggleToolWindow(Tool::Basket, true);
}

void TBrowseForm1::AnimationWindow1Click()
{
    toggleToolWindow(Tool::Animation, false);
}

void TBrowseForm1::BatchEngine1Click()
{
    toggleToolWindow(Tool::Batch, true);
}

void TBrowseForm1::Find1Click()
{
    toggleToolWindow(Tool::Finder, true);
}

void TBrowseForm1::FindSimilarImages1Click()
{
    toggleToolWindow(Tool::FindSimilar, true);
}

// ---- Help --------------------------------------------------------------------

void TBrowseForm1::Contents1Click()
{
    OpenHelpFile();
}

void TBrowseForm1::HelpToolClick()
{
    Contents1Click();
}

// The launcher that shows the About box: the program folder's, or else the
// one installed beside the running organiser (the program folder may be
// pointed at a folder of data only).
static CPath launcherPath()
{
    // The program folder's launcher is preferred when that file exists. The fallback path is
    // returned without checking that it exists.
    const CPath inProgramFolder = CPath::ExeFolder().AppendFileName("Splash");
    if (inProgramFolder.GetFileExists())
        return inProgramFolder;
    return CPath(CString(RunningProgramFolder().c_str())).AppendFileName("Splash");
}

void TBrowseForm1::AboutToolClick()
{
    // A negative GetAsyncKeyState value means the key is down at that moment, so the credits open
    // only while Ctrl and Shift are both held.
    if (GetAsyncKeyState(VK_CONTROL) < 0 && GetAsyncKeyState(VK_SHIFT) < 0) {
        TEggForm1 credits(this);
        credits.ShowModal();
        return;
    }
    if (TShell::OpenProgram(launcherPath().c_str(), "about") != -1)
        ShowMessageBox("Unable to show About box", ErrorBoxFlags);
}

void TBrowseForm1::SystemInfo1Click()
{
    const QIcon icon = ProgramIcon();
    TShell::AboutSystem(this, &icon, GetOSVersionString().c_str());
}

void TBrowseForm1::Feedback1Click()
{
    RunTool(Tool::Feedback, *this);
}

// ---- The folder tree's and the shortcut list's pop-ups -----------------------

void TBrowseForm1::AddToShortcuts1Click()
{
    // The other windows' shortcut lists are reloaded only when the shortcut was really added.
    if (!ShortcutList->AddShortcut(ShownFolder()))
        return;
    BrowseCoordinator().ReloadShortcutLists(this);
}

void TBrowseForm1::Refresh1Click()
{
    rebuildTree();
}

void TBrowseForm1::ShowHidden1Click()
{
    // The guard is held while the hidden setting flips and the tree is set back to the shown
    // folder.
    TreeGuard guard(*this);
    DirTreeView->SetShowHidden(!DirTreeView->ShowHidden());
    DirTreeView->SetDirectory(ShownFolder().ToAnsiString());
    updateChecks();
}

void TBrowseForm1::Explore1Click()
{
    CWaitCursor wait;
    TShell::Execute(nullptr, "explore", ShownFolder().c_str(), nullptr, nullptr, SW_SHOWNORMAL, nullptr);
}

void TBrowseForm1::OpenShortcut1Click()
{
    ShortcutListDblClick();
}

void TBrowseForm1::OpenInNewBrowser1Click()
{
    // An empty folder from the shortcut list stops the command before a window is made.
    const CPath folder = ShortcutList->GetSelectedFolder();
    if (folder.IsEmpty())
        return;
    CWaitCursor wait;
    new TBrowseForm1(folder);
}

void TBrowseForm1::NewShortcut1Click()
{
    TFolderBrowserForm1 dialog(this, ShownFolder());
    dialog.setWindowTitle(QStringLiteral("New Shortcut"));
    dialog.Label1->setText(QStringLiteral("Target folder for new shortcut "));
    // The shortcut is added only after the dialog ends with OK, using the folder chosen in it.
    if (dialog.ShowModal() != mrOk)
        return;
    if (ShortcutList->AddShortcut(dialog.Folder()))
        BrowseCoordinator().ReloadShortcutLists(this);
}

void TBrowseForm1::DeleteShortcut1Click()
{
    // A Delete keypress is fed to the shortcut list's key handler, so the menu item and the key
    // share one path.
    ShortcutListKeyDown(Qt::Key_Delete);
}

void TBrowseForm1::RenameShortcut1Click()
{
    if (QTreeWidgetItem *row = ShortcutList->currentItem())
        ShortcutList->editItem(row, TShortcutListView::CaptionColumn);
}

void TBrowseForm1::PasteHere1Click()
{
    const CPath folder = ShortcutList->GetSelectedFolder();
    // An empty folder skips the paste, and the windows are updated only after a successful paste.
    if (!folder.IsEmpty() && PasteFilesFromClipboard(folder))
        BrowseCoordinator().UpdateFolderWindows(folder);
}

void TBrowseForm1::ExploreShortcut1Click()
{
    const CPath folder = ShortcutList->GetSelectedFolder();
    if (folder.IsEmpty())
        return;
    CWaitCursor wait;
    TShell::Execute(nullptr, "explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL, nullptr);
}

void TBrowseForm1::ShortcutViewClick(int style)
{
    // The style number is cast straight to TViewStyle without a range check.
    ShortcutList->SetViewStyle(TViewStyle(style));
}
