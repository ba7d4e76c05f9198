/*
 * Keeps a window of image files gathered from other programs and from browse windows. One
 * TBasketModel feeds a QListView for the large icon, small icon and list styles and a QTreeView
 * for details, and the two views share one selection model. The constructor defines and loads the
 * settings, then builds the controls, commands, menus and toolbar in that order, since the menus
 * and toolbar take the QAction members that createCommands fills. The list is read from the basket
 * file at the first program-made show and written at each program-made hide, with lines on absent
 * drives held in m_keptLines so a save keeps them. UpdateCommandStates enables each command from
 * its Rule and tool, and it also drives the round-robin refresh of the rows.
 */
#include "BasketForm.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FileTransfer.h>
#include <Source/engine/SearchContext.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/FormCommand.h>
#include <Source/windows/ProgramWindowChrome.h>
#include <Source/windows/PropertiesForm.h>
#include <Source/windows/RenameForm.h>
#include <Source/windows/WindowPlacement.h>
#include <lib/Application.h>
#include <lib/ProductInfo.h>
#include <lib/WaitCursor.h>
#include <lib/controls/AlignLayout.h>
#include <lib/controls/Dock.h>
#include <lib/controls/DropFile.h>
#include <lib/controls/GradientCaption.h>
#include <lib/controls/ToolbarButton.h>
#include <platform/Exception.h>
#include <platform/MessageBox.h>
#include <platform/SystemMetrics.h>

#include <QActionGroup>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTreeView>

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// The four option keys that RestoreWindowPlace and StoreWindowPlace use for the window's place and
// size.
constexpr TWindowPlaceOptions BasketPlace{TBasketForm1::WindowX, TBasketForm1::WindowY, TBasketForm1::WindowWidth,
                                          TBasketForm1::WindowHeight};

// The section under which DefineOptions files every basket option.
const char BasketSection[] = "Basket";
// Default pixel widths of the report columns in TBasketColumn order; they become the defaults of
// "Column 1" to "Column 6".
const int DefaultColumnWidths[BasketColumnCount] = {90, 100, 80, 60, 60, 80};

// An icon of the list from the desktop's icon theme, or from the style when
// the theme has none.
QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback, const QStyle *style)
{
    // fromTheme answers a null icon when the theme has no icon of that name, and that is the case
    // that falls back to the style.
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    return icon.isNull() ? style->standardIcon(fallback) : icon;
}

// The toolbar's buttons, each giving the command it names.
const TToolbarEntry<QAction *TBasketForm1::*> Toolbar1Buttons[] = {
    {"NewBrowserTool", &TBasketForm1::NewBrowser1, "New Browser|Opens a browse window.", "window-new", QStyle::SP_TitleBarNormalButton},
    {"OpenBrowserTool", &TBasketForm1::OpenBrowser1, "Open Browser|Opens a browse window on each selected image's folder.", "folder-open", QStyle::SP_DirOpenIcon},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"OpenTool", &TBasketForm1::Open1, "Open|Opens the selected images.", "document-open", QStyle::SP_DialogOpenButton},
    {"CutTool", &TBasketForm1::Cut1, "Cut|Puts the selected images on the clipboard, to be moved by Paste.", "edit-cut", QStyle::SP_DialogDiscardButton},
    {"CopyTool", &TBasketForm1::Copy1, "Copy|Puts the selected images on the clipboard, to be copied by Paste.", "edit-copy", QStyle::SP_FileLinkIcon},
    {"DeleteTool", &TBasketForm1::Delete1, "Delete|Deletes the selected images.", "edit-delete", QStyle::SP_TrashIcon},
    {"RenameTool", &TBasketForm1::Rename1, "Rename|Renames the selected images one by one.", "document-edit", QStyle::SP_FileDialogDetailedView},
    {"CopyToTool", &TBasketForm1::CopyTo1, "Copy To Folder|Copies the selected images into a folder.", "send-to", QStyle::SP_DirLinkIcon},
    {"MoveToTool", &TBasketForm1::MoveTo1, "Move To Folder|Moves the selected images into a folder.", "go-jump", QStyle::SP_ArrowForward},
    {"RemoveTool", &TBasketForm1::Remove1, "Remove|Takes the selected images out of the basket; the files stay.", "list-remove", QStyle::SP_DialogCancelButton},
    {"PropertiesTool", &TBasketForm1::Properties1, "Properties|Shows the selected images' details and memos.", "document-properties", QStyle::SP_FileDialogInfoView},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"LargeIconsTool", &TBasketForm1::LargeIcons1, "Large Icons|Shows the images as large icons.", "view-list-icons", QStyle::SP_FileDialogContentsView},
    {"SmallIconsTool", &TBasketForm1::SmallIcons1, "Small Icons|Shows the images as small icons.", "view-list-compact", QStyle::SP_FileDialogListView},
    {"ListTool", &TBasketForm1::List1, "List|Shows the images as a list of names.", "view-list-text", QStyle::SP_FileDialogListView},
    {"DetailsTool", &TBasketForm1::Details1, "Details|Shows the images with their folders, sizes and memos.", "view-list-details", QStyle::SP_FileDialogDetailedView},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {"FinderTool", &TBasketForm1::FinderWindow1, "Finder|Shows or hides the finder, which finds images by name.", "edit-find", QStyle::SP_FileDialogContentsView},
};

// Rows of the selection, in list order.
std::vector<int> selectedRows(const QItemSelectionModel &selection)
{
    // In the details view a row's cells can come in more than one range, so a row may be listed
    // more than once here.
    std::vector<int> rows;
    for (const QItemSelectionRange &range : selection.selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    // Sorting and dropping repeats gives each row once, ascending: ranges 5-6 and 2-5 give 5, 6,
    // 2, 3, 4, 5, then 2, 3, 4, 5, 6.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

TBasketForm1::TBasketForm1()
{
    setObjectName(QStringLiteral("BasketForm1"));
    // The default window is half the screen each way, centred: a 1920 by 1080 screen gives 960 by
    // 540 at (480, 270).
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const int width = screen.width() * 50 / 100;
    const int height = screen.height() * 50 / 100;
    Options.SetRegistryKey(SettingsRoot);
    DefineOptions(Options, QString::fromLatin1(BasketSection),
                  {{"Window X", (screen.width() - width) / 2},
                   {"Window Y", (screen.height() - height) / 2},
                   {"Window Width", width},
                   {"Window Height", height},
                   {"Icons", int(Details)},
                   {"Column 1", DefaultColumnWidths[0]},
                   {"Column 2", DefaultColumnWidths[1]},
                   {"Column 3", DefaultColumnWidths[2]},
                   {"Column 4", DefaultColumnWidths[3]},
                   {"Column 5", DefaultColumnWidths[4]},
                   {"Column 6", DefaultColumnWidths[5]}});
    // This runs after DefineOptions, so stored values replace the defaults given there.
    Options.Load();

    // createMenus and createToolbar read the command actions that createCommands sets. The view
    // context menus hooked in createControls are only built in createMenus, but their lambdas read
    // PopupMenu1 at the click.
    createControls();
    createCommands();
    createMenus();
    createToolbar();
    // FormCreate
    setWindowTitle(QStringLiteral("Basket") + QString::fromUtf8(CaptionSuffix));
    // Registers this window as the basket. The destructor unregisters it only while Basket() still
    // answers this window.
    SetBasketHooks(this);
}

TBasketForm1::~TBasketForm1()
{
    if (&Basket() == this)
        SetBasketHooks(nullptr);
}

void TBasketForm1::createControls()
{
    // A window of its own on the task bar, never a child of a browse window.
    setWindowFlag(Qt::Window);
    // The program window's layout; widgets join it with an alignment, so the status line goes to
    // the bottom and the list takes the rest.
    TAlignLayout *layout = DressProgramWindow(*this, DockBar, "DockBar");
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A fixed height keeps the status line from growing with the window.
    StatusBar->setFixedHeight(StatusBar->sizeHint().height());
    layout->addWidget(StatusBar, alBottom);

    Model = new TBasketModel(this);
    // An edited name reaches renameInPlace through the model's setData.
    Model->Rename = [this](TBasketItem &item, const QString &name) { return renameInPlace(item, name); };
    const QStyle *look = style();
    // The icons of load states 0 to 3, in the order the model indexes them.
    Model->SetIcons({themeIcon("image-x-generic", QStyle::SP_FileIcon, look),
                     themeIcon("image-loading", QStyle::SP_FileDialogContentsView, look),
                     themeIcon("image-missing", QStyle::SP_MessageBoxCritical, look),
                     themeIcon("view-refresh", QStyle::SP_BrowserReload, look)});

    // The stack holds both views. Only the current one shows, and SetViewStyle picks it.
    ListView = new QStackedWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    layout->addWidget(ListView, alClient);
    IconView = new QListView(ListView);
    IconView->setObjectName(QStringLiteral("IconView"));
    IconView->setModel(Model);
    IconView->setUniformItemSizes(true);
    // Batched layout places the items in batches, so a large basket shows before all of it is laid
    // out.
    IconView->setLayoutMode(QListView::Batched);
    IconView->setResizeMode(QListView::Adjust);
    ReportView = new QTreeView(ListView);
    ReportView->setObjectName(QStringLiteral("ReportView"));
    ReportView->setModel(Model);
    // The two views share one selection, so a switch of style keeps what was selected. The rest of
    // the code reads IconView's selection model for either view.
    ReportView->setSelectionModel(IconView->selectionModel());
    ReportView->setRootIsDecorated(false);
    ReportView->setItemsExpandable(false);
    ReportView->setUniformRowHeights(true);
    ReportView->setAllColumnsShowFocus(true);
    ReportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ReportView->header()->setSectionsClickable(true);
    ReportView->header()->setSectionsMovable(false);
    ReportView->header()->setStretchLastSection(false);
    connect(ReportView->header(), &QHeaderView::sectionClicked, this, &TBasketForm1::ListViewColumnClick);
    // Both views get the same selection, editing, drag and menu settings.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(IconView), static_cast<QAbstractItemView *>(ReportView)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Editing starts from the edit key or a click on a row already selected, never from the
        // double click that opens.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        // Drags only leave the views, through the model's mimeData. Drops in are taken by
        // DropFile1 and by the event filter on ListView.
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->installEventFilter(this);
        // A double click, never the single click that some desktops make an activation.
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { Open1Click(); });
        // The point comes in viewport coordinates and is mapped to the screen for the popup.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &point) { PopupMenu1->popup(view->viewport()->mapToGlobal(point)); });
        ListView->addWidget(view);
    }

    // Files from other programs, and thumbnails from the browse windows.
    DropFile1 = new TDropFile(this);
    DropFile1->SetDropTarget(ListView);
    connect(DropFile1, &TDropFile::OnDropFile, this, [this](TDropFile *, const QString &fileWithPath) {
        // A dropped file whose path is already in the basket is refused without a message, since
        // AddFile's answer is not used.
        AddFile(TImageHandler(CPath(CString(fileWithPath)), true));
    });
    // The filter on ListView takes thumbnail drags from browse windows; see eventFilter.
    ListView->installEventFilter(this);
}

QAction *TBasketForm1::addCommand(const char *name, const char *caption, const char *key,
                                  void (TBasketForm1::*handler)(), Rule rule, std::optional<Tool> tool)
{
    QAction *action = NewFormCommand(this, name, caption, key, handler);
    // m_commands is what UpdateCommandStates walks to enable each action by its rule and optional
    // tool.
    m_commands.push_back({action, rule, tool});
    return action;
}

void TBasketForm1::createCommands()
{
    // Selected needs a selected row, Any needs at least one row, Always holds at all times, and
    // HelpFile needs a help file name.
    Open1 = addCommand("Open1", "&Open", "Ctrl+Shift+O", &TBasketForm1::Open1Click, Rule::Selected);
    OpenBrowser1 = addCommand("OpenBrowser1", "Open &Browser", "Ctrl+Shift+B", &TBasketForm1::OpenBrowser1Click,
                              Rule::Selected);
    Cut1 = addCommand("Cut1", "Cu&t", "Ctrl+X", &TBasketForm1::Cut1Click, Rule::Selected);
    Copy1 = addCommand("Copy1", "&Copy", "Ctrl+C", &TBasketForm1::Copy1Click, Rule::Selected);
    SelectAll1 = addCommand("SelectAll1", "Select &All", "Ctrl+A", &TBasketForm1::SelectAll1Click, Rule::Any);
    SelectNone1 = addCommand("SelectNone1", "Select &None", "Ctrl+Shift+A", &TBasketForm1::SelectNone1Click,
                             Rule::Selected);
    InvertSelection1 = addCommand("InvertSelection1", "&Invert Selection", "Ctrl+I",
                                  &TBasketForm1::InvertSelection1Click, Rule::Any);
    CopyTo1 = addCommand("CopyTo1", "Cop&y To Folder...", "Alt+C", &TBasketForm1::CopyTo1Click, Rule::Selected);
    MoveTo1 = addCommand("MoveTo1", "&Move To Folder...", "Alt+M", &TBasketForm1::MoveTo1Click, Rule::Selected);
    Delete1 = addCommand("Delete1", "&Delete", "Ctrl+Del", &TBasketForm1::Delete1Click, Rule::Selected);
    Rename1 = addCommand("Rename1", "&Rename...", "Ctrl+R", &TBasketForm1::Rename1Click, Rule::Selected);
    Remove1 = addCommand("Remove1", "R&emove", "", &TBasketForm1::Remove1Click, Rule::Selected);
    RemoveAll1 = addCommand("RemoveAll1", "Remove A&ll", "Ctrl+Shift+Del", &TBasketForm1::RemoveAll1Click, Rule::Any);
    Properties1 = addCommand("Properties1", "&Properties", "Ctrl+Shift+P", &TBasketForm1::Properties1Click,
                             Rule::Selected);
    // With a tool given, the command is also disabled while that tool is unavailable. The check
    // mark follows the finder's visibility.
    FinderWindow1 = addCommand("FinderWindow1", "&Finder Window", "Ctrl+F", &TBasketForm1::FinderWindow1Click,
                               Rule::Always, Tool::Finder);
    FinderWindow1->setCheckable(true);
    NewBrowser1 = addCommand("NewBrowser1", "&New Browser", "", &TBasketForm1::NewBrowser1Click, Rule::Always);
    Close1 = addCommand("Close1", "&Close", "F3", &TBasketForm1::Close1Click, Rule::Always);
    // The help file is only named: both open its contents while it exists.
    Contents1 = addCommand("Contents1", "&Contents", "", &TBasketForm1::Contents1Click, Rule::HelpFile);
    Help1 = addCommand("Help1", "&Basket", "F1", &TBasketForm1::Contents1Click, Rule::HelpFile);

    // A QActionGroup is exclusive by default, so checking one style unchecks the other three.
    m_viewStyles = new QActionGroup(this);
    const char *const styleNames[] = {"LargeIcons1", "SmallIcons1", "List1", "Details1"};
    QAction *TBasketForm1::*const styleActions[] = {&TBasketForm1::LargeIcons1, &TBasketForm1::SmallIcons1,
                                                    &TBasketForm1::List1, &TBasketForm1::Details1};
    const char *const styleCaptions[] = {"Lar&ge Icons", "S&mall Icons", "&List", "&Details"};
    // The loop indexes the four arrays by style, so the styles run from 0 to 3 in this order.
    // Qt::Key_F9 + style then gives F9 for large icons through F12 for details.
    for (int style = LargeIcons; style <= Details; ++style) {
        auto *action = new QAction(QString::fromLatin1(styleCaptions[style]), m_viewStyles);
        action->setObjectName(QString::fromLatin1(styleNames[style]));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(Qt::Key_F9 + style));
        connect(action, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
        // Added to the window so the shortcut works while no menu is open.
        addAction(action);
        // Stores the action in the member the pointer names, such as Details1 for the details
        // style.
        this->*styleActions[style] = action;
    }
}

void TBasketForm1::createMenus()
{
    // The submenu's own action is registered as a command, so an Open With menu is enabled only
    // with a selection and while that tool is available.
    auto openWithMenu = [this](QMenu *parent) {
        QMenu *menu = parent->addMenu(QStringLiteral("Open Wit&h"));
        m_commands.push_back({menu->menuAction(), Rule::Selected, Tool::OpenWith});
        return menu;
    };

    QMenu *basket = MainMenu1->addMenu(QStringLiteral("&Basket"));
    AddToMenu(basket, {Close1});
    QMenu *edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    AddToMenu(edit, {Cut1, Copy1, nullptr, SelectAll1, SelectNone1, InvertSelection1});
    QMenu *image = MainMenu1->addMenu(QStringLiteral("&Image"));
    AddToMenu(image, {Open1});
    // One Open With menu goes in the Image menu and one in the popup, and ReloadOpenWithMenu
    // refills both.
    m_openWithMenu = openWithMenu(image);
    AddToMenu(image, {OpenBrowser1, nullptr, CopyTo1, MoveTo1, Delete1, Rename1, nullptr, Remove1, RemoveAll1,
                      nullptr, Properties1});
    QMenu *view = MainMenu1->addMenu(QStringLiteral("&View"));
    AddToMenu(view, {FinderWindow1, nullptr});
    view->addActions(m_viewStyles->actions());
    QMenu *help = MainMenu1->addMenu(QStringLiteral("&Help"));
    AddToMenu(help, {Contents1, Help1});
    MainMenu1->setFixedHeight(MainMenu1->sizeHint().height());

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    AddToMenu(PopupMenu1, {Open1});
    m_openWithPopup = openWithMenu(PopupMenu1);
    AddToMenu(PopupMenu1, {OpenBrowser1, nullptr, Cut1, Copy1, nullptr, CopyTo1, MoveTo1, Delete1, Rename1, nullptr,
                           Remove1, nullptr, Properties1});
    // The popup's items are enabled from the state at the moment it opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TBasketForm1::UpdateCommandStates);
}

void TBasketForm1::createToolbar()
{
    Toolbar1 = new TDockToolbar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->SetCaption(QStringLiteral("Basket"));
    int groupIndex = 0;
    // Maps each button entry's member pointer to this window's action.
    FillToolbar(Toolbar1, Toolbar1Buttons, [this](QAction *TBasketForm1::*action) { return this->*action; },
                groupIndex);
    Toolbar1->ControlsChanged();
    // DockBar is set by DressProgramWindow in createControls.
    Toolbar1->SetDockedTo(DockBar);
}

void TBasketForm1::SetCaptionGradient(TGradEnabled mode)
{
    GradientCaption1->SetEnabled(mode);
}

void TBasketForm1::ReloadOpenWithMenu()
{
    // Without the Open With tool the menus keep what they had; their commands are disabled anyway.
    if (!ToolAvailable(Tool::OpenWith))
        return;
    const std::vector<OpenWithApplication> applications = OpenWith().applications();
    for (QMenu *menu : {m_openWithMenu, m_openWithPopup}) {
        // clear() removes the old entries so each show rebuilds them from the current list.
        menu->clear();
        for (const OpenWithApplication &application : applications) {
            const CString command = application.command;
            // Each entry keeps its own copy of the command string and opens the selection with it
            // at the click.
            connect(menu->addAction(application.caption.ToAnsiString()), &QAction::triggered, this,
                    [this, command] { OpenFiles(SelectedPaths(), command); });
        }
    }
}

// ---- Showing and hiding ------------------------------------------------------

void TBasketForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from the task bar. Only
    // shows the program makes restore the settings and may load the basket.
    if (event->spontaneous())
        return;
    ReloadOpenWithMenu();
    RestoreWindowPlace(*this, Options, BasketPlace);
    for (int column = 0; column < BasketColumnCount; ++column)
        ReportView->setColumnWidth(column, Options.GetInt(Column1 + column));
    SetViewStyle(Options.GetInt(Icons));
    CurrentView()->setFocus();
    // m_loaded stays false after a failed load, so each later show tries again.
    if (!m_loaded)
        LoadBasket();
}

void TBasketForm1::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // As with show, a hide the window system makes saves nothing.
    if (event->spontaneous())
        return;
    storeLayout();
    Options.Save();
    // The basket is written before the shell may quit, so closing the last window still saves it.
    SaveBasket();
    Shell().QuitIfNoWindows();
}

void TBasketForm1::storeLayout()
{
    StoreWindowPlace(*this, Options, BasketPlace);
    for (int column = 0; column < BasketColumnCount; ++column)
        Options.SetInt(Column1 + column, ReportView->columnWidth(column));
    Options.SetInt(Icons, m_viewStyle);
}

bool TBasketForm1::event(QEvent *event)
{
    // The hint of whatever the pointer rests on, in the status line.
    if (event->type() == QEvent::StatusTip)
        StatusBar->setText(static_cast<QStatusTipEvent *>(event)->tip());
    // Every event still reaches the base class, status tips included.
    return QWidget::event(event);
}

bool TBasketForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Thumbnails dragged from a browse window join the basket.
    if (watched == ListView) {
        // Drag enter, drag move and drop events all derive from QDropEvent. Other events and
        // foreign drags return false here, so TDropFile can handle file drops on the same widget.
        const auto *drop = dynamic_cast<QDropEvent *>(event);
        const TThumbnailDragObject *drag = drop ? TThumbnailDragObject::From(drop->mimeData()) : nullptr;
        if (!drag)
            return false;
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            AddThumbnails(drag->Thumbnails());
            return true;
        }
        return false;
    }
    // Enter in the list opens; the Enter that ends an in-place rename opens nothing.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Besides ListView, only the two views install this filter, so the cast holds.
        const auto *view = static_cast<QAbstractItemView *>(watched);
        // indexWidget answers the open editor of the current row, and while one is open Enter
        // belongs to the edit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !view->indexWidget(view->currentIndex())) {
            Open1Click();
            return true;
        }
    }
    return false;
}

// ---- The view styles -----------------------------------------------------------

QAbstractItemView *TBasketForm1::CurrentView() const
{
    // The three icon and list styles share IconView; only details uses ReportView.
    return m_viewStyle == Details ? static_cast<QAbstractItemView *>(ReportView) : IconView;
}

void TBasketForm1::SetViewStyle(int style)
{
    // A stored style out of range is pulled into it: 7 becomes details and -1 large icons.
    m_viewStyle = std::clamp(style, int(LargeIcons), int(Details));
    // Noted before the switch, so keyboard focus follows only when the list had it.
    const bool hadFocus = ListView->currentWidget() && ListView->currentWidget()->hasFocus();
    switch (m_viewStyle) {
    case LargeIcons:
        IconView->setViewMode(QListView::IconMode);
        IconView->setIconSize(QSize(32, 32));
        IconView->setGridSize(QSize(96, 64));
        IconView->setFlow(QListView::LeftToRight);
        break;
    case SmallIcons:
        IconView->setViewMode(QListView::ListMode);
        IconView->setIconSize(QSize(16, 16));
        IconView->setGridSize(QSize(160, 20));
        IconView->setFlow(QListView::LeftToRight);
        break;
    case List:
        IconView->setViewMode(QListView::ListMode);
        IconView->setIconSize(QSize(16, 16));
        IconView->setGridSize(QSize(160, 20));
        IconView->setFlow(QListView::TopToBottom);
        break;
    default:
        break;
    }
    // setViewMode resets layout properties such as wrapping and movement, so they are set again
    // after it for the three IconView styles.
    if (m_viewStyle != Details) {
        IconView->setWrapping(true);
        IconView->setMovement(QListView::Static);
        IconView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        IconView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        IconView->setDragDropMode(QAbstractItemView::DragOnly);
    }
    ListView->setCurrentWidget(CurrentView());
    if (hadFocus)
        CurrentView()->setFocus();
    // Also runs on a style picked from settings, so the menu and toolbar mark match it.
    m_viewStyles->actions()[m_viewStyle]->setChecked(true);
}

// ---- The list ---------------------------------------------------------------------

void TBasketForm1::LoadBasket()
{
    CWaitCursor wait;
    const CPath file = BasketFilePath();
    // A missing file reads as an empty basket that is not damaged.
    const TBasketFileContents contents = ReadBasketFile(file);
    // failed is true when an exception stopped the adding. The rows read before it are still
    // added.
    bool failed = !addLines(contents.paths);
    // What could not be read is kept beside, so the basket can be saved again.
    if (contents.damaged && !failed)
        failed = KeepDamagedBasketFile(file).IsEmpty();
    // While m_loaded is false, SaveBasket writes nothing, so a file that could not be fully read
    // or set aside is never overwritten.
    m_loaded = !failed;
    if (contents.damaged || failed)
        ShowMessageBox("Unable to load basket contents", WarningBoxFlags);
    if (contents.damaged && m_loaded)
        SaveBasket();
}

bool TBasketForm1::addLines(const QStringList &lines)
{
    std::vector<TImageHandler> files;
    files.reserve(size_t(lines.size()));
    // Each drive or share is asked about once a load.
    std::unordered_map<std::string, bool> absentDrives;
    // Answers from the cache when the line's drive part was seen, else asks IsOnAbsentDrive once
    // and stores it. Five hundred lines on one missing disc ask once.
    const auto onAbsentDrive = [&absentDrives](const CPath &path) {
        const std::string root = path.GetDrivePart().c_str();
        const auto known = absentDrives.find(root);
        return known != absentDrives.end() ? known->second : absentDrives.emplace(root, IsOnAbsentDrive(path)).first->second;
    };
    bool whole = true;
    try {
        for (const QString &line : lines) {
            const CPath path{CString(line)};
            // A path already a row is skipped. Repeats within these lines are not in the index yet
            // and are left to AddFiles.
            if (FindItem(path))
                continue;
            // A line on an absent drive is kept as text and gets no row, so it is saved again.
            if (onAbsentDrive(path)) {
                keepLine(path);
                continue;
            }
            // A file that vanished leaves the basket at the next save.
            if (path.GetFileExists())
                files.emplace_back(path, true);
        }
    } catch (const Exception &) {
        whole = false;
    }
    // Lines that name one file twice give one row.
    Model->AddFiles(files);
    return whole;
}

void TBasketForm1::keepLine(const CPath &path)
{
    // m_keptNames compares paths upper-cased, so two spellings of one path give one kept line, in
    // the first spelling.
    if (m_keptNames.insert(path.AsUpper().c_str()).second)
        m_keptLines << path.ToAnsiString();
}

void TBasketForm1::SaveBasket()
{
    // What could not be read stays in the file until it can.
    if (!m_loaded)
        return;
    CWaitCursor wait;
    QStringList paths = Model->Paths();
    // A kept line that has become a row, say after its disc came back, is not written a second
    // time.
    for (const QString &line : std::as_const(m_keptLines)) {
        if (!FindItem(CPath(CString(line))))
            paths << line;
    }
    try {
        // WriteBasketFile raises on a failed write, and the header says the old file is then left
        // whole.
        WriteBasketFile(BasketFilePath(), paths);
    } catch (const Exception &) {
        ShowMessageBox("Unable to save basket contents", WarningBoxFlags);
    }
}

bool TBasketForm1::AddFile(const TImageHandler &file)
{
    // AddFiles answers the refused count, so a single file was added only when it answers 0. No
    // message is shown and the window is not raised.
    return Model->AddFiles({file}) == 0;
}

void TBasketForm1::AddFiles(const std::vector<TImageHandler> &files)
{
    int refused = 0;
    {
        // The wait cursor ends with the adding, before any message box.
        CWaitCursor wait;
        refused = Model->AddFiles(files);
    }
    if (refused > 0) {
        CString text;
        // Three refused give "3 duplicate items ignored", and one gives "1 duplicate item
        // ignored".
        text.Format("%d duplicate item%s ignored", refused, refused == 1 ? "" : "s");
        ShowMessageBox(text, MB_ICONINFORMATION | MB_OK);
    }
    // The window shows even when every file was refused.
    show();
}

void TBasketForm1::AddThumbnails(const std::vector<TThumbnail *> &thumbnails)
{
    std::vector<TImageHandler> files;
    files.reserve(thumbnails.size());
    for (TThumbnail *thumbnail : thumbnails) {
        // A thumbnail without a record adds nothing.
        if (CThumbBitmap *record = thumbnail->GetThumbBitmap())
            files.push_back(record->GetHandler());
    }
    AddFiles(files);
    activateWindow();
    CurrentView()->setFocus();
}

TBasketItem *TBasketForm1::FindItem(const CPath &path) const
{
    return Model->FindItem(path);
}

void TBasketForm1::RemoveItem(TBasketItem *item)
{
    // Rows match by identity, so only that row goes, whatever its path.
    Model->RemoveItems([item](const TBasketItem &row) { return &row == item; });
}

void TBasketForm1::RemoveMissingItems()
{
    Model->RemoveItems([this](const TBasketItem &item) {
        // A row whose file still exists stays.
        const CPath path = item.FullPath();
        if (path.GetFileExists())
            return false;
        // A disc taken out: its line waits for the disc to come back.
        if (IsOnAbsentDrive(path))
            keepLine(path);
        return true;
    });
}

void TBasketForm1::RenameItem(const CPath &oldPath, const CPath &newPath)
{
    // During an in-place rename, renameInPlace moves the row itself, so a rename notice then is
    // ignored.
    if (EditingLabel)
        return;
    TBasketItem *item = FindItem(oldPath);
    if (!item)
        return;
    TBasketItem *other = FindItem(newPath);
    // When the new path is already another row, the old row is dropped so each path keeps one row.
    if (other && other != item) {
        RemoveItem(item);
        return;
    }
    // The row keeps its place in the list.
    Model->MoveItem(*item, TImageHandler(newPath, true));
}

bool TBasketForm1::renameInPlace(TBasketItem &item, const QString &name)
{
    // Set before the compare, so EditOldPath names the edited file even when nothing changes.
    EditOldPath = item.FullPath();
    // An unchanged name is no rename: false, with no message.
    if (name == item.caption.ToAnsiString())
        return false;
    EditingLabel = true;
    const CString newName(name);
    QString message;
    bool renamed = false;
    // CheckNewFileName fills message when it refuses the name.
    if (!CheckNewFileName(EditOldPath, name, newName, message)) {
        ShowMessageBox(CString(message), WarningBoxFlags);
    } else {
        TFileHandler file(EditOldPath, PathOnly());
        renamed = file.Rename(newName);
        // Moves the row under the new path in the index and shows the file's fresh state.
        if (renamed)
            Model->MoveItem(item, TImageHandler(file.GetFullPath(), true));
    }
    // Cleared before the queued re-edit, so rename notices are taken again.
    EditingLabel = false;
    if (!renamed) {
        // The old name stays; the editor opens again on it once this edit has closed.
        const QPersistentModelIndex row(Model->index(Model->RowOf(&item), bcName));
        // The editor of this edit is still open while setData runs, so the reopen waits for the
        // event loop. The persistent index follows the row and is invalid if the row has gone.
        QMetaObject::invokeMethod(
            this,
            [this, row] {
                if (row.isValid())
                    CurrentView()->edit(row);
            },
            Qt::QueuedConnection);
    }
    return renamed;
}

std::vector<TBasketItem *> TBasketForm1::selectedItems() const
{
    // The pointers stay valid only until their rows are removed from the model.
    std::vector<TBasketItem *> items;
    for (int row : selectedRows(*IconView->selectionModel()))
        items.push_back(&Model->Item(row));
    return items;
}

TStringList TBasketForm1::SelectedPaths() const
{
    TStringList paths;
    for (const TBasketItem *item : selectedItems())
        paths.Add(item->FullPath().ToAnsiString());
    return paths;
}

void TBasketForm1::ListViewColumnClick(int column)
{
    CWaitCursor wait;
    // A new column restarts ascending. Name, Name, Size sorts Name up, Name down, then Size up.
    if (column != LastSortColumn) {
        SortAscending = true;
        LastSortColumn = column;
    }
    Model->Sort(column, SortAscending);
    ReportView->header()->setSortIndicatorShown(true);
    // The mark shows the order just used, before the flag flips for the next click.
    ReportView->header()->setSortIndicator(column, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SortAscending = !SortAscending;
}

int TBasketForm1::ApplySearch(CSearchContext &criterion)
{
    // Lets the finder search the basket before the window was ever shown.
    if (!m_loaded)
        LoadBasket();
    QItemSelectionModel *selection = IconView->selectionModel();
    if (criterion.clearSelection)
        selection->clearSelection();
    // One range for each run of matching rows: the selection model and the
    // views spend their time per range, not per row.
    QItemSelection matched;
    // first is the first matching row, for scrolling; count is the number of matches; runStart
    // opens the current run, or is -1.
    int first = -1;
    int count = 0;
    int runStart = -1;
    // Closes a run ending before row end with a range over all columns, so details rows look fully
    // selected.
    const auto endRun = [&](int end) {
        if (runStart >= 0)
            matched.select(Model->index(runStart, 0), Model->index(end - 1, BasketColumnCount - 1));
        runStart = -1;
    };
    // Rows 1, 2, 3 and 6 of 8 matching give ranges 1-3 and 6-6, a count of 4 and a first row of 1.
    for (int row = 0; row < Model->Count(); ++row) {
        // The row's file name: a pattern never meets the names of its folders.
        if (!criterion.MatchesFile(Model->Item(row).caption)) {
            endRun(row);
            continue;
        }
        if (runStart < 0)
            runStart = row;
        if (first < 0)
            first = row;
        ++count;
    }
    // Closes a run that reaches the last row.
    endRun(Model->Count());
    selection->select(matched, QItemSelectionModel::Select);
    // With no match the window is left as it was, and whatever selection stayed is unchanged.
    if (count == 0)
        return 0;
    CurrentView()->scrollTo(Model->index(first, 0));
    show();
    // Takes the window out of minimized or maximized state before raising it.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    activateWindow();
    CurrentView()->setFocus();
    return count;
}

void TBasketForm1::UpdateCommandStates()
{
    // A hidden window neither updates its commands nor refreshes rows.
    if (!isVisible())
        return;
    const bool selected = IconView->selectionModel()->hasSelection();
    const bool any = Model->Count() > 0;
    const bool helpFile = !HelpFile().IsEmpty();
    const auto holds = [&](Rule rule) {
        switch (rule) {
        case Rule::Always: return true;
        case Rule::Selected: return selected;
        case Rule::Any: return any;
        case Rule::HelpFile: return helpFile;
        }
        // Answers false for a value outside the four rules.
        return false;
    };
    for (const TCommand &command : m_commands)
        command.action->setEnabled(holds(command.rule) && (!command.tool || ToolAvailable(*command.tool)));
    FinderWindow1->setChecked(Shell().isToolWindowVisible(Tool::Finder));
    m_viewStyles->actions()[m_viewStyle]->setChecked(true);
    // Four rows a tick, with the pointer left as it is.
    ++CWaitCursor::DisableCount;
    for (int step = 0; step < 4; ++step)
        Model->RefreshNextItem();
    --CWaitCursor::DisableCount;
}

// ---- The commands ------------------------------------------------------------------

void TBasketForm1::Open1Click()
{
    const TStringList paths = SelectedPaths();
    // With nothing selected nothing opens. The empty command, where the Open With entries pass
    // theirs.
    if (paths.Count() > 0)
        OpenFiles(paths, CString());
}

void TBasketForm1::OpenBrowser1Click()
{
    for (const TBasketItem *item : selectedItems()) {
        const CPath folder = item->FullPath().GetDirPart();
        QWidget *window = nullptr;
        for (ToolBrowser *browser : Shell().BrowseWindows()) {
            // The same spelling only, as the folder tree would show it.
            if (std::strcmp(browser->ShownFolder().c_str(), folder.c_str()) == 0)
                window = dynamic_cast<QWidget *>(browser);
        }
        if (!window) {
            CWaitCursor wait;
            Shell().OpenBrowser(folder);
            continue;
        }
        // Restores the window from minimized or maximized state before showing and raising it.
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        window->show();
        window->activateWindow();
    }
}

void TBasketForm1::Cut1Click()
{
    const std::vector<TBasketItem *> selected = selectedItems();
    // Marks exactly the selected rows as cut and unmarks the others, repainting only rows whose
    // mark changed.
    const std::unordered_set<const TBasketItem *> cut(selected.begin(), selected.end());
    for (int row = 0; row < Model->Count(); ++row) {
        TBasketItem &item = Model->Item(row);
        const bool marked = cut.count(&item) > 0;
        if (item.cut == marked)
            continue;
        item.cut = marked;
        Model->ItemChanged(item);
    }
    Shell().ClearCutMarks();
    // true puts the files on the clipboard to be moved, unlike Copy1Click's false.
    PutFilesOnClipboard(true, SelectedPaths());
}

void TBasketForm1::ClearCutMarks()
{
    for (int row = 0; row < Model->Count(); ++row) {
        TBasketItem &item = Model->Item(row);
        // Only rows whose mark changes are repainted.
        if (!item.cut)
            continue;
        item.cut = false;
        Model->ItemChanged(item);
    }
}

void TBasketForm1::Copy1Click()
{
    // A copy replaces whatever cut was on the clipboard, so the cut marks here and in the other
    // windows are cleared.
    ClearCutMarks();
    Shell().ClearCutMarks();
    PutFilesOnClipboard(false, SelectedPaths());
}

void TBasketForm1::selectAll(QItemSelectionModel::SelectionFlags how)
{
    // With no rows there is no valid index to build the range from.
    if (Model->Count() == 0)
        return;
    // One range over every row and column; Toggle turns each selected cell off and each other cell
    // on.
    const QItemSelection all(Model->index(0, 0), Model->index(Model->Count() - 1, BasketColumnCount - 1));
    IconView->selectionModel()->select(all, how);
}

void TBasketForm1::SelectAll1Click()
{
    selectAll(QItemSelectionModel::ClearAndSelect);
}

void TBasketForm1::SelectNone1Click()
{
    IconView->selectionModel()->clearSelection();
}

void TBasketForm1::InvertSelection1Click()
{
    selectAll(QItemSelectionModel::Toggle);
}

void TBasketForm1::CopyTo1Click()
{
    TStringList paths = SelectedPaths();
    // The copy context tells ChooseFolderAndTransfer to copy; MoveTo1Click passes a move context.
    ChooseFolderAndTransfer(TCopyContext(), paths);
}

void TBasketForm1::MoveTo1Click()
{
    TStringList paths = SelectedPaths();
    ChooseFolderAndTransfer(TMoveContext(), paths);
}

void TBasketForm1::Delete1Click()
{
    TStringList paths = SelectedPaths();
    DeleteFiles(paths);
}

void TBasketForm1::Rename1Click()
{
    TStringList paths = SelectedPaths();
    RenameFiles(paths);
    // Rows are added for the listed paths that have none, and rows whose files are gone are
    // dropped, so the basket matches the files after the renames.
    for (int i = 0; i < paths.Count(); ++i)
        AddFile(TImageHandler(CPath(CString(paths[i])), true));
    RemoveMissingItems();
}

void TBasketForm1::Remove1Click()
{
    CWaitCursor wait;
    const std::vector<TBasketItem *> selected = selectedItems();
    // One pass over the model removes every selected row by identity, and the rest keep their
    // order.
    const std::unordered_set<const TBasketItem *> gone(selected.begin(), selected.end());
    Model->RemoveItems([&gone](const TBasketItem &item) { return gone.count(&item) > 0; });
}

void TBasketForm1::RemoveAll1Click()
{
    if (Model->Count() == 0)
        return;
    if (ShowMessageBox("Are you sure you want to clear the basket?", QuestionBoxFlags) != IDYES)
        return;
    // m_keptLines is untouched, so lines on absent drives are still written at the next save.
    Model->Clear();
}

void TBasketForm1::Properties1Click()
{
    const TStringList paths = SelectedPaths();
    for (int i = 0; i < paths.Count(); ++i) {
        TImageHandler file(CPath(CString(paths[i])), true);
        // The flag tells the dialog more files follow: three selected give true, true, false.
        // Cancel stops the rest.
        if (TPropertiesForm1::ShowProperties(file, i + 1 < paths.Count()) == mrCancel)
            return;
    }
}

void TBasketForm1::FinderWindow1Click()
{
    TToolForm *finder = Shell().ToolWindow(Tool::Finder);
    if (!finder)
        return;
    QWidget *window = finder->Window();
    // Toggles the finder, and nothing more when this hid it.
    window->setVisible(!window->isVisible());
    if (window->isHidden())
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // A finder shown from the basket is set to search the basket.
    finder->SetIncludeBasket(true);
}

void TBasketForm1::NewBrowser1Click()
{
    CWaitCursor wait;
    // An empty path, where Open Browser passes each image's folder.
    Shell().OpenBrowser(CPath());
}

void TBasketForm1::Close1Click()
{
    // Hiding runs hideEvent, which stores the layout and writes the basket.
    hide();
}

void TBasketForm1::Contents1Click()
{
    // Both Contents and the Basket help command open the help file's contents.
    OpenHelpFile();
}
