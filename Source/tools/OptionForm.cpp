/*
 * Runs the preferences dialog: a tree of page names beside a stack of eight pages, with OK,
 * Cancel, Apply, Revert and two defaults buttons. Each page index pairs with an option store,
 * which is null for Applications and Advanced and can be null for Folder, and with a cloned probe
 * of that store. Stores move their values into and out of the dialog through the accessor methods
 * here. Those accessors send thumbnail settings to the folder page, panel colours to the panel
 * page and everything else to m_controls. A timer tick recomputes the button states whenever
 * markChanged has set m_changed, by comparing each store with the dialog through its probe. The
 * window position and the last page are kept in m_windowOptions.
 */
#include "OptionForm.h"

#include "preferences/AdvancedPage.h"
#include "preferences/ApplicationsPage.h"
#include "preferences/CachePage.h"
#include "preferences/DiskPage.h"
#include "preferences/FolderPage.h"
#include "preferences/GeneralPage.h"
#include "preferences/JpegPage.h"
#include "preferences/PanelPage.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/windows/NamedControl.h>
#include <Source/windows/ToolHost.h>
#include <lib/WaitCursor.h>
#include <platform/Exception.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In page index order. The same order must hold for m_stores, Pages and HelpContexts. The names
// also build object names, tree labels and the title shown for a single page.
constexpr const char *PageNames[TOptionForm1::PageCount] = {"General",      "Folder",   "Panel", "JPEG",
                                                            "Applications", "Advanced", "Disk",  "Cache"};
// PageControlChange sets the active page's value as the form's helpContext property.
constexpr int HelpContexts[TOptionForm1::PageCount] = {700, 701, 707, 702, 703, 706, 704, 705};
// These are defined in this order, so FormCreate and FormDestroy read and write them as indexes 0,
// 1 and 2.
constexpr char WindowXName[] = "Window X";
constexpr char WindowYName[] = "Window Y";
constexpr char ActivePageName[] = "Active Page Tag";

QPoint centredOn(const QSize &size)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 by 768 area is assumed.
    const QSize area = screen ? screen->size() : QSize(1024, 768);
    // Centres on the whole screen area. For example, 600 by 440 on 1920 by 1080 gives (660, 320).
    return QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

} // namespace

// ---- Construction -------------------------------------------------------------

TOptionForm1::TOptionForm1(QWidget *owner, int page, const CPath &folder, ToolBrowser *browser)
    : TModalForm1(owner)
    , m_requestedPage(page)
{
    setObjectName("OptionForm1");
    // In page order. The Folder entry can be null, and Applications and Advanced have no store at
    // all.
    m_stores = {GeneralOptions.get(), TFolderSpecificOptionsCache::GetFolderOptions(folder),
                PanelOptions.get(),   JpegOptions.get(),
                nullptr,              nullptr,
                DiskOptions.get(),    CacheOptions.get()};
    // Only non-null stores get a probe. compareStores dereferences a probe only when the store at
    // the same index is non-null.
    for (int i = 0; i < PageCount; ++i) {
        if (m_stores[size_t(i)])
            m_probes[size_t(i)] = m_stores[size_t(i)]->Clone();
    }

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(false);
    TreeView->setFixedWidth(120);
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    // All pages share m_controls, through which the accessors below read and write control values.
    m_generalPage = new TGeneralPage(PageControl, m_controls);
    m_folderPage = new TFolderPage(PageControl, m_controls, folder, browser);
    m_panelPage = new TPanelPage(PageControl, m_controls);
    m_jpegPage = new TJpegPage(PageControl, m_controls);
    m_applicationsPage = new TApplicationsPage(PageControl, m_controls);
    m_advancedPage = new TAdvancedPage(PageControl, m_controls);
    m_diskPage = new TDiskPage(PageControl, m_controls);
    m_cachePage = new TCachePage(PageControl, m_controls);
    Pages = {m_generalPage,      m_folderPage,   m_panelPage, m_jpegPage,
             m_applicationsPage, m_advancedPage, m_diskPage,  m_cachePage};
    for (int i = 0; i < PageCount; ++i) {
        Pages[size_t(i)]->setObjectName(QStringLiteral("%1Page").arg(PageNames[i]));
        PageControl->addWidget(Pages[size_t(i)]);
        // The item's UserRole holds its page index, which TreeViewChange reads back.
        m_treeItems[i] = new QTreeWidgetItem(TreeView, QStringList{PageNames[i]});
        m_treeItems[i]->setData(0, Qt::UserRole, i);
        // A change on any page sets m_changed, so the next tick recomputes the button states.
        connect(Pages[size_t(i)], &TOptionPage::changed, this, &TOptionForm1::markChanged);
    }

    OkButton = NewControl<QPushButton>(this, "OkButton", "OK");
    OkButton->setDefault(true);
    CancelButton = NewControl<QPushButton>(this, "CancelButton", "Cancel");
    ApplyButton = NewControl<QPushButton>(this, "ApplyButton", "&Apply");
    RevertButton = NewControl<QPushButton>(this, "RevertButton", "&Revert");
    UseDefaultsButton = NewControl<QPushButton>(this, "UseDefaultsButton", "Use &Defaults");
    SetDefaultsButton = NewControl<QPushButton>(this, "SetDefaultsButton", "Set As De&faults");
    HelpButton = NewHelpButton("HelpButton");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RevertButton);
    buttons->addWidget(UseDefaultsButton);
    buttons->addWidget(SetDefaultsButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(ApplyButton);
    buttons->addWidget(HelpButton);

    auto *top = new QHBoxLayout;
    top->addWidget(TreeView);
    top->addWidget(PageControl, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    // The timer starts only in FormShow and stops in FormDestroy.
    Timer2->setInterval(TickMs);

    connect(OkButton, &QPushButton::clicked, this, &TOptionForm1::OkButtonClick);
    SetButtonResult(CancelButton, mrCancel);
    connect(ApplyButton, &QPushButton::clicked, this, &TOptionForm1::ApplyButtonClick);
    connect(RevertButton, &QPushButton::clicked, this, &TOptionForm1::RevertButtonClick);
    connect(UseDefaultsButton, &QPushButton::clicked, this, &TOptionForm1::UseDefaultsButtonClick);
    connect(SetDefaultsButton, &QPushButton::clicked, this, &TOptionForm1::SetDefaultsButtonClick);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, &TOptionForm1::TreeViewChange);
    connect(PageControl, &QStackedWidget::currentChanged, this, &TOptionForm1::PageControlChange);
    connect(Timer2, &QTimer::timeout, this, &TOptionForm1::Timer2Timer);
    // When the folder page reports that its folder options changed, that page is reloaded from its
    // store.
    connect(m_folderPage, &TFolderPage::folderOptionsChanged, this, [this] { revertPage(FolderPage); });
    connect(m_advancedPage, &TAdvancedPage::diskPageRequested, this, [this] { ShowPageOfTag(DiskPage); });
    connect(m_advancedPage, &TAdvancedPage::cachePageRequested, this, [this] { ShowPageOfTag(CachePage); });

    // Runs after every page, button and connection exists, because it selects a page and enables
    // the folder page.
    FormCreate();
}

TOptionForm1::~TOptionForm1()
{
    FormDestroy();
}

bool TOptionForm1::ShowPreferences(ToolBrowser &browser)
{
    TOptionForm1 dialog(nullptr, -1, browser.ShownFolder(), &browser);
    // Thumbnail appearance can be edited only while the browser is not loading.
    dialog.Folder().SetThumbnailAppearanceAllowed(!browser.IsLoading());
    bool applied = false;
    // The callback runs after every successful apply. It records that an apply happened and
    // rebuilds the Open With menus.
    dialog.SetApplyCallback([&applied] {
        applied = true;
        Shell().ReloadOpenWithMenus();
    });
    // Applied and then closed counts as confirmed: the browse window then
    // takes the new settings as it does after OK.
    return dialog.ShowModal() == mrOk || applied;
}

bool TOptionForm1::ShowPage(QWidget *owner, int page)
{
    // No browser and an empty folder path. Unlike ShowPreferences, an Apply followed by Close
    // still returns false here.
    TOptionForm1 dialog(owner, page, CPath());
    return dialog.ShowModal() == mrOk;
}

// ---- Life cycle ---------------------------------------------------------------

void TOptionForm1::FormCreate()
{
    // At least 600 by 440. The centre of that size is the default position, used when nothing is
    // stored.
    resize(sizeHint().expandedTo(QSize(600, 440)));
    const QPoint centre = centredOn(size());
    m_windowOptions.SetRegistryKey(SettingsRoot);
    // The defaults are the centred position and the General page; Load replaces them with any
    // stored values.
    DefineOptions(m_windowOptions, "Preferences",
                  {{WindowXName, centre.x()}, {WindowYName, centre.y()}, {ActivePageName, GeneralPage}});
    m_windowOptions.Load();
    move(m_windowOptions.GetInt(0), m_windowOptions.GetInt(1));
    setWindowTitle("User Preferences");

    // A requested page in range overrides the stored one and hides the tree. Any other value falls
    // back to General, so a stored 9 gives page 0.
    int page = m_windowOptions.GetInt(2);
    if (m_requestedPage >= 0 && m_requestedPage < PageCount) {
        TreeView->hide();
        setWindowTitle(QStringLiteral("%1 Preferences").arg(PageNames[m_requestedPage]));
        page = m_requestedPage;
    }
    if (page < 0 || page >= PageCount)
        page = GeneralPage;
    // Setting the current item emits nothing if it is already current, so the page is also shown
    // directly.
    TreeView->setCurrentItem(m_treeItems[page]);
    ShowPageOfTag(page);

    // A folder without options of its own (a drive without a serial number)
    // has nothing to edit either.
    Pages[FolderPage]->setEnabled(m_stores[FolderPage] != nullptr);
}

void TOptionForm1::showEvent(QShowEvent *event)
{
    TModalForm1::showEvent(event);
    // The timer runs from the first FormShow on, so showing the dialog again does not reload the
    // pages over unsaved edits.
    if (!Timer2->isActive())
        FormShow();
}

// Pages load first, and then each store writes its values into their controls. Setting m_changed
// forces the first comparison to run.
void TOptionForm1::FormShow()
{
    CWaitCursor wait;
    for (TOptionPage *page : Pages)
        page->Load();
    for (TZiloOptions *store : m_stores) {
        if (store)
            store->ToDialog(*this);
    }
    m_changed = true;
    UpdateControls();
    Timer2->start();
}

void TOptionForm1::FormDestroy()
{
    // Stopped first, so no tick runs while the form is being torn down.
    Timer2->stop();
    m_folderPage->HideThumbSettings();
    m_windowOptions.SetInt(0, x());
    m_windowOptions.SetInt(1, y());
    // Only the full dialog remembers its page, so opening a single page leaves the saved page as
    // it was.
    if (m_requestedPage < 0)
        m_windowOptions.SetInt(2, ActivePage());
    try {
        m_windowOptions.Save();
    } catch (const Exception &) {
        // The place of a window is not worth a message while it closes.
    }
}

// ---- Pages ----------------------------------------------------------------------

int TOptionForm1::ActivePage() const
{
    return PageControl->currentIndex();
}

void TOptionForm1::ShowPageOfTag(int page)
{
    // Out-of-range pages are clamped: -1 shows page 0 and 9 shows page 7.
    PageControl->setCurrentIndex(std::clamp(page, 0, PageCount - 1));
}

void TOptionForm1::TreeViewChange()
{
    const QTreeWidgetItem *item = TreeView->currentItem();
    if (!item)
        return;
    // The folder page's thumb settings are hidden before any page switch.
    m_folderPage->HideThumbSettings();
    ShowPageOfTag(item->data(0, Qt::UserRole).toInt());
}

void TOptionForm1::PageControlChange(int page)
{
    if (page < 0 || page >= PageCount)
        return;
    // Keeps the tree in step when the page is changed by code, such as the Advanced page asking
    // for the Disk page.
    if (TreeView->currentItem() != m_treeItems[page])
        TreeView->setCurrentItem(m_treeItems[page]);
    setProperty("helpContext", HelpContexts[page]);
    // The button states depend on the active page, so they are recomputed.
    markChanged();
}

// ---- OptionDialog ------------------------------------------------------------

static bool isThumbSettingsControl(OptionControl control)
{
    // These three controls live in the folder page's thumb settings rather than in m_controls.
    return control == OptionControl::DraftCheckBox || control == OptionControl::LabelCheckBox
           || control == OptionControl::LabelCombo;
}

bool TOptionForm1::IsChecked(OptionControl control) const
{
    if (isThumbSettingsControl(control))
        return m_folderPage->ThumbSettings().IsChecked(control);
    return m_controls.isChecked(control);
}

void TOptionForm1::SetChecked(OptionControl control, bool checked)
{
    if (isThumbSettingsControl(control)) {
        m_folderPage->ThumbSettings().SetChecked(control, checked);
        // Edits to the thumb settings mark the form changed here; the m_controls path does not do
        // so.
        markChanged();
        return;
    }
    m_controls.setChecked(control, checked);
}

int TOptionForm1::GetItemIndex(OptionControl control) const
{
    return m_controls.itemIndex(control);
}

void TOptionForm1::SetItemIndex(OptionControl control, int index)
{
    m_controls.setItemIndex(control, index);
}

QString TOptionForm1::GetText(OptionControl control) const
{
    if (isThumbSettingsControl(control))
        return m_folderPage->ThumbSettings().GetText(control);
    return m_controls.text(control);
}

void TOptionForm1::SetText(OptionControl control, const QString &text)
{
    if (isThumbSettingsControl(control)) {
        m_folderPage->ThumbSettings().SetText(control, text);
        markChanged();
        return;
    }
    // The texture combo is set through the panel page's texture file, not as plain text.
    if (control == OptionControl::PanelTextureCombo) {
        m_panelPage->SetTextureFile(CString(text));
        return;
    }
    m_controls.setText(control, text);
}

// The four panel colour values are read from and written to the panel page directly.
int32_t TOptionForm1::GetTextureColour() const
{
    return m_panelPage->GetTextureColour();
}

void TOptionForm1::SetTextureColour(int32_t colour)
{
    m_panelPage->SetTextureColour(colour);
}

int32_t TOptionForm1::GetColourStrength() const
{
    return m_panelPage->GetColourStrength();
}

void TOptionForm1::SetColourStrength(int32_t strength)
{
    m_panelPage->SetColourStrength(strength);
}

int32_t TOptionForm1::GetSelectionColour() const
{
    return m_panelPage->GetSelectionColour();
}

void TOptionForm1::SetSelectionColour(int32_t colour)
{
    m_panelPage->SetSelectionColour(colour);
}

int32_t TOptionForm1::GetTextColour() const
{
    return m_panelPage->GetTextColour();
}

void TOptionForm1::SetTextColour(int32_t colour)
{
    m_panelPage->SetTextColour(colour);
}

// The thumbnail numbers live in the folder page's thumb settings, and each setter marks the form
// changed.
int TOptionForm1::GetThumbnailSize() const
{
    return m_folderPage->ThumbSettings().GetThumbnailSize();
}

void TOptionForm1::SetThumbnailSize(int size)
{
    m_folderPage->ThumbSettings().SetThumbnailSize(size);
    markChanged();
}

int TOptionForm1::GetThumbnailSpacing() const
{
    return m_folderPage->ThumbSettings().GetThumbnailSpacing();
}

void TOptionForm1::SetThumbnailSpacing(int spacing)
{
    m_folderPage->ThumbSettings().SetThumbnailSpacing(spacing);
    markChanged();
}

int TOptionForm1::GetThumbnailSharpness() const
{
    return m_folderPage->ThumbSettings().GetThumbnailSharpness();
}

void TOptionForm1::SetThumbnailSharpness(int sharpness)
{
    m_folderPage->ThumbSettings().SetThumbnailSharpness(sharpness);
    markChanged();
}

// ---- Buttons ----------------------------------------------------------------------

void TOptionForm1::applyStep()
{
    {
        // Every store reads the dialog and saves, then every page applies. A throw skips the rest
        // of the stores and pages and the callback, and the caller catches it.
        CWaitCursor wait;
        for (TZiloOptions *store : m_stores) {
            if (!store)
                continue;
            store->FromDialog(*this);
            store->Save();
        }
        for (TOptionPage *page : Pages)
            page->Apply();
    }
    if (m_applyCallback)
        m_applyCallback();
    // The saved values are now the stores' values, so the button states must be compared again.
    m_changed = true;
}

void TOptionForm1::ApplyButtonClick()
{
    // Changes are already saved at this point, so closing no longer discards anything.
    CancelButton->setText("Close");
    try {
        applyStep();
    } catch (const Exception &error) {
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
    }
    UpdateControls();
}

void TOptionForm1::OkButtonClick()
{
    // Not hidden first: hiding a modal dialog can end its run before OK is
    // its result, and a store that refuses the save leaves it open to try again.
    try {
        applyStep();
    } catch (const Exception &error) {
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
        return;
    }
    // OK is reached only when every store saved and every page applied.
    SetModalResult(mrOk);
}

// The store writes its saved values back into the controls first, and then the page reverts
// whatever it keeps outside any store.
void TOptionForm1::revertPage(int page)
{
    if (TZiloOptions *store = Store(page))
        store->ToDialog(*this);
    Pages[size_t(page)]->Revert();
    markChanged();
}

void TOptionForm1::RevertButtonClick()
{
    revertPage(ActivePage());
}

void TOptionForm1::UseDefaultsButtonClick()
{
    // The defaults reach the controls only; nothing is saved until Apply or OK.
    if (TZiloOptions *store = Store(ActivePage()))
        store->DefaultsToDialog(*this);
    markChanged();
}

void TOptionForm1::SetDefaultsButtonClick()
{
    TZiloOptions *store = Store(ActivePage());
    if (!store)
        return;
    try {
        // Saves the dialog's values as the store's defaults. UpdateControls enables this button
        // only on the folder page.
        store->DialogToDefaults(*this);
        store->Save();
    } catch (const Exception &error) {
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
        return;
    }
    CancelButton->setText("Close");
    markChanged();
}

// ---- The tick -------------------------------------------------------------------

void TOptionForm1::Timer2Timer()
{
    ++m_tickCount;
    // The enabled states that follow the machine rather than the dialog
    // (floppy drives, the custom sort file) are looked at once a second.
    if (m_tickCount % 50 == 0 || m_folderPage->IsThumbSettingsVisible())
        markChanged();
    UpdateControls();
    // Each page gets the running tick count for its own timed work.
    for (TOptionPage *page : Pages)
        page->Tick(m_tickCount);
}

void TOptionForm1::compareStores()
{
    // For a page with no store, both flags stay true, so its defaults never differ and only the
    // page's own Differs can mark its values as changed.
    for (int page = 0; page < PageCount; ++page) {
        bool valuesEqual = true;
        bool defaultsEqual = true;
        if (TZiloOptions *store = m_stores[size_t(page)]) {
            TZiloOptions &probe = *m_probes[size_t(page)];
            // The probe starts from the store, so values no control holds compare equal.
            probe.CopyFrom(store);
            // After this, the probe holds the store's values overwritten by whatever the controls
            // show.
            probe.FromDialog(*this);
            // The dialog's values as the probe's defaults too: a group compares
            // its defaults with the other set's defaults.
            for (int id = 0; id < probe.Count(); ++id)
                probe.SetDefault(id);
            // valuesEqual tells whether the dialog matches the saved values, and defaultsEqual
            // whether it matches the stored defaults.
            store->CompareWith(&probe, valuesEqual, defaultsEqual);
        }
        m_differsFromValues[size_t(page)] = !valuesEqual || Pages[size_t(page)]->Differs();
        m_differsFromDefaults[size_t(page)] = !defaultsEqual;
    }
}

void TOptionForm1::UpdateControls()
{
    // Does nothing until markChanged, FormShow or applyStep sets m_changed.
    if (!m_changed)
        return;
    m_changed = false;
    compareStores();

    const size_t page = size_t(ActivePage());
    RevertButton->setEnabled(m_differsFromValues[page]);
    UseDefaultsButton->setEnabled(m_differsFromDefaults[page]);
    SetDefaultsButton->setEnabled(page == FolderPage && m_differsFromDefaults[page]);
    // Apply needs some page to differ and every page to allow applying. OK needs only that every
    // page accepts, so OK stays enabled when nothing has changed.
    const bool anyDiffers = std::any_of(m_differsFromValues.begin(), m_differsFromValues.end(), [](bool d) { return d; });
    const bool canApply = std::all_of(Pages.begin(), Pages.end(), [](const TOptionPage *p) { return p->CanApply(); });
    const bool canAccept = std::all_of(Pages.begin(), Pages.end(), [](const TOptionPage *p) { return p->CanAccept(); });
    // A program added to the list is applied as any other change, so that
    // the Open With menus offer it at once.
    ApplyButton->setEnabled(anyDiffers && canApply);
    OkButton->setEnabled(canAccept);
    // Each page learns whether Apply is enabled.
    for (TOptionPage *p : Pages)
        p->UpdateEnabledStates(ApplyButton->isEnabled());
}
