#pragma once

#include "OptionPage.h"

#include <Source/tools/ThumbSettingsLink.h>
#include <lib/Path.h>

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class ToolBrowser;

// The preferences' Folder page: the shown folder's own options, with the
// thumbnail appearance window that holds the rest of them. folder empty: no
// folder is shown. browser, when given, opens the folder manager; it must
// outlive the page.
class TFolderPage : public TOptionPage
{
    Q_OBJECT

public:
    TFolderPage(QWidget *parent, TOptionControls &controls, const CPath &folder, ToolBrowser *browser);

    // Set by the opener before the dialog shows.
    void SetThumbnailAppearanceAllowed(bool allowed) { m_appearanceAllowed = allowed; }
    ThumbSettingsPanel &ThumbSettings() { return *m_thumbSettings; }
    bool IsThumbSettingsVisible() const;
    void HideThumbSettings();

    void Apply() override;
    void UpdateEnabledStates(bool applyPending) override;
    bool CanApply() const override { return m_thumbSettings->IsValid(); }

    QGroupBox *FolderGroupBox;
    QLabel *InfoLabel;
    QLabel *DriveIcon;
    QLabel *WriteProtectedLabel;
    QToolButton *CustomSortTool;
    QPushButton *ThumbnailAppearanceButton;
    QPushButton *FolderManagerButton;

signals:
    // The folder manager changed the folder's options behind the dialog.
    void folderOptionsChanged();

private:
    void FolderManagerButtonClick();
    void ThumbnailAppearanceButtonClick();
    void CustomSortToolClick();
    void showFolder();

    CPath m_folder;
    ToolBrowser *m_browser;
    bool m_writeProtected = false;
    bool m_appearanceAllowed = false;
    std::unique_ptr<ThumbSettingsPanel> m_thumbSettings;
};
