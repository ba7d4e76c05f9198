#pragma once

#include "preferences/OptionPage.h"

#include <Source/engine/OptionDialog.h>
#include <Source/windows/ModalForm.h>
#include <lib/Options.h>
#include <lib/Path.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TAdvancedPage;
class TApplicationsPage;
class TCachePage;
class TDiskPage;
class TFolderPage;
class TGeneralPage;
class TJpegPage;
class TPanelPage;
class TZiloOptions;
class ToolBrowser;

// The preferences: the option groups General, Panel, Jpeg, Disk and Cache,
// the shown folder's options and the open-with applications, on eight pages,
// each its own class. The dialog holds the page list and the buttons, and
// moves the groups into the pages and back. Nothing reaches a group before
// Apply or OK. Window thread only.
class TOptionForm1 : public TModalForm1, public OptionDialog
{
    Q_OBJECT

public:
    enum Page { GeneralPage, FolderPage, PanelPage, JpegPage, ApplicationsPage, AdvancedPage, DiskPage, CachePage };
    static constexpr int PageCount = 8;
    // Timer2's interval.
    static constexpr int TickMs = 20;

    // page -1: the page shown last; another page alone, without the tree.
    // folder empty: no folder page. browser, when given, opens the folder
    // manager; it must outlive the dialog.
    TOptionForm1(QWidget *owner, int page, const CPath &folder, ToolBrowser *browser = nullptr);
    ~TOptionForm1() override;

    // The dialog for browser's shown folder; each Apply fills every Open With
    // menu again. Answers whether OK or Apply was pressed.
    static bool ShowPreferences(ToolBrowser &browser);
    // One page alone, without a folder (the viewer settings' "&JPEG...").
    static bool ShowPage(QWidget *owner, int page);

    // Set by the opener before the dialog shows.
    void SetApplyCallback(std::function<void()> callback) { m_applyCallback = std::move(callback); }

    // The page's option group; null for a page without one (and the folder
    // page without a folder).
    TZiloOptions *Store(int page) const { return m_stores[size_t(page)]; }
    int ActivePage() const;
    void ShowPageOfTag(int page);
    // The enabled states, and Revert, Use Defaults, Set As Defaults and Apply
    // by comparing each page with what is stored. Cheap when nothing changed
    // since the last call.
    void UpdateControls();
    void Timer2Timer();

    TGeneralPage &General() const { return *m_generalPage; }
    TFolderPage &Folder() const { return *m_folderPage; }
    TPanelPage &Panel() const { return *m_panelPage; }
    TJpegPage &Jpeg() const { return *m_jpegPage; }
    TApplicationsPage &Applications() const { return *m_applicationsPage; }
    TAdvancedPage &Advanced() const { return *m_advancedPage; }
    TDiskPage &Disk() const { return *m_diskPage; }
    TCachePage &Cache() const { return *m_cachePage; }

    // OptionDialog
    bool IsChecked(OptionControl control) const override;
    void SetChecked(OptionControl control, bool checked) override;
    int GetItemIndex(OptionControl control) const override;
    void SetItemIndex(OptionControl control, int index) override;
    QString GetText(OptionControl control) const override;
    void SetText(OptionControl control, const QString &text) override;
    int32_t GetTextureColour() const override;
    void SetTextureColour(int32_t colour) override;
    int32_t GetColourStrength() const override;
    void SetColourStrength(int32_t strength) override;
    int32_t GetSelectionColour() const override;
    void SetSelectionColour(int32_t colour) override;
    int32_t GetTextColour() const override;
    void SetTextColour(int32_t colour) override;
    int GetThumbnailSize() const override;
    void SetThumbnailSize(int size) override;
    int GetThumbnailSpacing() const override;
    void SetThumbnailSpacing(int spacing) override;
    int GetThumbnailSharpness() const override;
    void SetThumbnailSharpness(int sharpness) override;

    QTreeWidget *TreeView;
    QStackedWidget *PageControl;
    std::array<TOptionPage *, PageCount> Pages{};
    QPushButton *OkButton;
    QPushButton *CancelButton;
    QPushButton *ApplyButton;
    QPushButton *RevertButton;
    QPushButton *UseDefaultsButton;
    QPushButton *SetDefaultsButton;
    QPushButton *HelpButton;

    QTimer *Timer2;   // the controls, every TickMs

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void OkButtonClick();
    void ApplyButtonClick();
    void RevertButtonClick();
    void UseDefaultsButtonClick();
    void SetDefaultsButtonClick();
    void TreeViewChange();
    void PageControlChange(int page);

    // The page's group (if any) and what the page keeps apart, as stored.
    void revertPage(int page);
    void applyStep();
    void markChanged() { m_changed = true; }
    void compareStores();

    int m_requestedPage;
    bool m_changed = true;   // a control changed since the last comparison
    int m_tickCount = 0;
    std::function<void()> m_applyCallback;
    std::array<TZiloOptions *, PageCount> m_stores{};
    // One working copy per group, reused by every comparison.
    std::array<std::unique_ptr<TZiloOptions>, PageCount> m_probes;
    // The page differs from what is stored: its group, or what it keeps apart.
    std::array<bool, PageCount> m_differsFromValues{};
    std::array<bool, PageCount> m_differsFromDefaults{};
    TOptionsReg m_windowOptions;

    TOptionControls m_controls;
    TGeneralPage *m_generalPage;
    TFolderPage *m_folderPage;
    TPanelPage *m_panelPage;
    TJpegPage *m_jpegPage;
    TApplicationsPage *m_applicationsPage;
    TAdvancedPage *m_advancedPage;
    TDiskPage *m_diskPage;
    TCachePage *m_cachePage;
    QTreeWidgetItem *m_treeItems[PageCount] = {};
};
