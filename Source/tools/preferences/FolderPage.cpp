/*
 * Builds the Folder page for one folder fixed at construction, whose options are the shared option
 * controls plus a thumbnail appearance window made by MakeThumbSettings. The constructor fills the
 * heading, text and drive icon once through showFolder and reads whether the folder is
 * write-protected, which Apply reads again. UpdateEnabledStates gates the controls on the check
 * boxes, the sort property, the custom sort file, write protection and the appearance window's
 * validity. The buttons toggle that window, run the folder manager through the browser and open
 * the custom sort file.
 */
#include "FolderPage.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ThumbSort.h>
#include <Source/windows/ToolHost.h>
#include <lib/Drive.h>
#include <lib/Helpers.h>
#include <lib/Shell.h>
#include <platform/Drives.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFolderPage::TFolderPage(QWidget *parent, TOptionControls &controls, const CPath &folder, ToolBrowser *browser)
    : TOptionPage(parent, controls)
    , m_folder(folder)
    , m_browser(browser)
{
    // An empty folder stays counted as not write-protected.
    if (!m_folder.IsEmpty())
        m_writeProtected = ::IsWriteProtected(m_folder);

    auto *outer = new QVBoxLayout(this);
    FolderGroupBox = new QGroupBox(" Folder Preferences ", this);
    FolderGroupBox->setObjectName("FolderGroupBox");
    outer->addWidget(FolderGroupBox);
    auto *layout = new QVBoxLayout(FolderGroupBox);
    auto *head = new QHBoxLayout;
    DriveIcon = label(FolderGroupBox, "DriveIcon", QString());
    InfoLabel = label(FolderGroupBox, "InfoLabel", QString());
    InfoLabel->setWordWrap(true);
    WriteProtectedLabel = label(FolderGroupBox, "WriteProtectedLabel", "Write protected");
    WriteProtectedLabel->setVisible(false);
    head->addWidget(DriveIcon);
    head->addWidget(InfoLabel, 1);
    head->addWidget(WriteProtectedLabel);
    layout->addLayout(head);
    layout->addWidget(addCheck(FolderGroupBox, "DitheringCheckBox", "Use dithering on &256 colour displays",
                               OptionControl::DitheringCheckBox));
    layout->addWidget(addCheck(FolderGroupBox, "AutoUpdateCheckBox", "Automatically &update thumbnails",
                               OptionControl::AutoUpdateCheckBox));
    layout->addWidget(
        addCheck(FolderGroupBox, "AutoSaveCheckBox", "Automatically &save browse file", OptionControl::AutoSaveCheckBox));
    layout->addWidget(addCheck(FolderGroupBox, "FileTypesCheckBox", "Display the following additional &file types:",
                               OptionControl::FileTypesCheckBox));
    layout->addWidget(addEdit(FolderGroupBox, "TypeEdit", OptionControl::TypeEdit));
    auto *ignore = label(FolderGroupBox, "IgnoreLabel", "&Ignore files whose names begin with the following strings:");
    QLineEdit *ignoreEdit = addEdit(FolderGroupBox, "IgnoreEdit", OptionControl::IgnoreEdit);
    ignore->setBuddy(ignoreEdit);
    layout->addWidget(ignore);
    layout->addWidget(ignoreEdit);

    auto *sort = new QHBoxLayout;
    auto *sortLabel = label(FolderGroupBox, "SortLabel", "S&ort thumbnails by:");
    auto *property = new QComboBox(FolderGroupBox);
    property->setObjectName("SortPropertyCombo");
    // UpdateEnabledStates compares this combo's index with CThumbSort::CustomOrder, so the items
    // must stay in the order of the sort code's indices.
    property->addItems({"Image Width", "Image Height", "Image Depth", "Image Area", "File Name", "File Extension",
                        "File Date", "File Size", "Colour Temperature", "Average Hue", "Average Saturation",
                        "Average Brightness", "Aspect Ratio", "Custom Order"});
    sortLabel->setBuddy(property);
    auto *direction = new QComboBox(FolderGroupBox);
    direction->setObjectName("SortDirectionCombo");
    direction->addItems({"Ascending", "Descending"});
    // Registering the combos lets itemIndex read them, and any choice change marks the page
    // changed.
    for (auto [combo, control] : {std::pair{property, OptionControl::SortPropertyChoice},
                                  std::pair{direction, OptionControl::SortDirectionChoice}}) {
        m_controls.add(control, combo);
        connect(combo, &QComboBox::currentIndexChanged, this, &TFolderPage::markChanged);
    }
    CustomSortTool = new QToolButton(FolderGroupBox);
    CustomSortTool->setObjectName("CustomSortTool");
    CustomSortTool->setText("...");
    CustomSortTool->setToolTip("Edit the custom sort order");
    sort->addWidget(sortLabel);
    sort->addWidget(property);
    sort->addWidget(direction);
    sort->addWidget(CustomSortTool);
    sort->addStretch();
    layout->addLayout(sort);
    layout->addWidget(addCheck(FolderGroupBox, "CustomSortWithImagesCheckBox",
                               "&Keep the custom sort-order file in the same folder as the images",
                               OptionControl::CustomSortWithImagesCheckBox));
    auto *tools = new QHBoxLayout;
    ThumbnailAppearanceButton = pushButton(FolderGroupBox, "ThumbnailAppearanceButton", "&Thumbnail Appearance");
    // The button is checkable so that UpdateEnabledStates can show whether the appearance window
    // is open.
    ThumbnailAppearanceButton->setCheckable(true);
    FolderManagerButton = pushButton(FolderGroupBox, "FolderManagerButton", "Folder Manager...");
    tools->addWidget(ThumbnailAppearanceButton);
    tools->addWidget(FolderManagerButton);
    tools->addStretch();
    layout->addLayout(tools);
    layout->addStretch();

    connect(CustomSortTool, &QToolButton::clicked, this, &TFolderPage::CustomSortToolClick);
    connect(ThumbnailAppearanceButton, &QPushButton::clicked, this, &TFolderPage::ThumbnailAppearanceButtonClick);
    connect(FolderManagerButton, &QPushButton::clicked, this, &TFolderPage::FolderManagerButtonClick);

    // The appearance window hangs on the dialog, as the dialog's other windows do.
    m_thumbSettings = MakeThumbSettings(window(), QStringLiteral("Thumbnail Appearance for ") + m_folder.ToAnsiString());
    // The folder never changes for the page's life, so the heading and icon are set only once.
    showFolder();
}

// The group's title, the text and the drive's icon.
void TFolderPage::showFolder()
{
    // With no folder the title keeps its plain text and the icon stays blank.
    if (m_folder.IsEmpty()) {
        InfoLabel->setText("No folder is shown: these preferences belong to a folder.");
        return;
    }
    FolderGroupBox->setTitle(QStringLiteral(" Folder Preferences for %1 ").arg(m_folder.ToAnsiString()));
    InfoLabel->setText(QStringLiteral("These preferences (including the Thumbnail Appearance) are only used "
                                      "for folder %1")
                           .arg(m_folder.ToAnsiString()));
    // A shared folder gets the network icon whatever its drive; otherwise the drive table's type
    // picks the icon. A fixed or unlisted drive type, or a missing DriveTable, keeps the hard disk
    // icon.
    QStyle::StandardPixmap icon = QStyle::SP_DriveHDIcon;
    if (m_folder.GetIsShared()) {
        icon = QStyle::SP_DriveNetIcon;
        DriveIcon->setToolTip("Shared network folder");
    } else if (DriveTable) {
        switch (DriveTable->GetDrive(m_folder.GetDriveLetter()).type) {
        case DRIVE_REMOVABLE: icon = QStyle::SP_DriveFDIcon; break;
        case DRIVE_REMOTE: icon = QStyle::SP_DriveNetIcon; break;
        case DRIVE_CDROM: icon = QStyle::SP_DriveCDIcon; break;
        default: break;
        }
    }
    DriveIcon->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
}

bool TFolderPage::IsThumbSettingsVisible() const
{
    const QWidget *window = m_thumbSettings->Window();
    return window && window->isVisible();
}

void TFolderPage::HideThumbSettings()
{
    if (QWidget *window = m_thumbSettings->Window())
        window->hide();
}

void TFolderPage::ThumbnailAppearanceButtonClick()
{
    QWidget *window = m_thumbSettings->Window();
    // Without a window the click changes nothing and marks nothing; otherwise each click flips the
    // window's visibility.
    if (!window)
        return;
    window->setVisible(!window->isVisible());
    markChanged();
}

void TFolderPage::FolderManagerButtonClick()
{
    // The browser is optional and the tool may be unavailable; either way the click does nothing.
    if (!m_browser || !ToolAvailable(Tool::FolderManager))
        return;
    RunTool(Tool::FolderManager, *m_browser);
    // The signal is sent after every run, whether or not the manager changed anything.
    emit folderOptionsChanged();
}

void TFolderPage::CustomSortToolClick()
{
    const CPath file = CThumbSort(m_folder).GetCustomSortFile();
    // An empty path means there is no custom sort file to open.
    if (file.IsEmpty())
        return;
    const int result = TShell::Open(file, "");
    // Any answer but -1 from TShell::Open is shown as an error with its message.
    if (result != -1)
        ShowMessageBox(CString(TShell::GetErrorMessage(result)), ErrorBoxFlags);
}

void TFolderPage::Apply()
{
    // Apply does nothing but read the folder's write protection again, for UpdateEnabledStates to
    // use.
    if (!m_folder.IsEmpty())
        m_writeProtected = ::IsWriteProtected(m_folder);
}

void TFolderPage::UpdateEnabledStates(bool applyPending)
{
    m_controls.widget(OptionControl::TypeEdit)->setEnabled(m_controls.isChecked(OptionControl::FileTypesCheckBox));
    // Dithering can be set only when HighColour answers false.
    m_controls.widget(OptionControl::DitheringCheckBox)->setEnabled(!HighColour());
    if (!m_folder.IsEmpty()) {
        // The sort controls are touched only for a real folder. Under custom order the direction
        // is disabled, the edit tool needs the custom sort file to exist, and keeping the file
        // with the images also needs a folder that is not write-protected. With any other property
        // both of those are disabled.
        const bool custom = m_controls.itemIndex(OptionControl::SortPropertyChoice) == CThumbSort::CustomOrder;
        const bool fileExists = custom && CThumbSort(m_folder).GetCustomSortFile().GetFileExists();
        CustomSortTool->setEnabled(fileExists);
        m_controls.widget(OptionControl::CustomSortWithImagesCheckBox)->setEnabled(fileExists && !m_writeProtected);
        m_controls.widget(OptionControl::SortDirectionChoice)->setEnabled(!custom);
    }
    WriteProtectedLabel->setVisible(!m_folder.IsEmpty() && m_writeProtected);
    // The folder manager needs no pending apply, a folder, a browser and the tool.
    FolderManagerButton->setEnabled(!applyPending && !m_folder.IsEmpty() && m_browser
                                    && ToolAvailable(Tool::FolderManager));
    const bool thumbSettingsValid = m_thumbSettings->IsValid();
    // The checked state is copied from the window on every update, so a window closed by other
    // means shows unchecked next time.
    ThumbnailAppearanceButton->setEnabled(m_appearanceAllowed && thumbSettingsValid && m_thumbSettings->Window());
    ThumbnailAppearanceButton->setChecked(IsThumbSettingsVisible());
}
