/*
 * Exercises the preferences dialog TOptionForm1 against a fake drive C holding the folders Pics,
 * Other and Data. The fixture saves a default texture beside the program and records every message
 * box, answering it OK. Its helpers create small shell programs and script the modal file dialog.
 * Tests change controls, call UpdateControls to recompute button states, then check Apply, Revert,
 * OK and the defaults buttons. They also check what reached the option stores, the folder options
 * cache or the stored application list. Later tests open the dialog from other windows and check
 * the JPEG preview, the applications grid and the menu reload after Apply.
 */
#include "../FakeDesktop.h"
#include "../windows/DriveCTest.h"
#include "../windows/ModalScript.h"
#include "RegisteredTools.h"

#include <Source/engine/FolderOptions.h>
#include <Source/engine/Memo.h>
#include <Source/engine/SearchContext.h>
#include <Source/engine/Thumbnail.h>
#include <Source/engine/ZiloOptions.h>
#include <Source/tools/OpenWith.h>
#include <Source/tools/OptionForm.h>
#include <Source/tools/ViewerSettingsForm.h>
#include <Source/tools/preferences/ApplicationsPage.h>
#include <Source/tools/preferences/DiskPage.h>
#include <Source/tools/preferences/FolderPage.h>
#include <Source/tools/preferences/JpegPage.h>
#include <Source/tools/preferences/PanelPage.h>
#include <Source/windows/ToolHost.h>
#include <lib/controls/HistoryComboBox.h>
#include <platform/HostPath.h>
#include <platform/MessageBox.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The dialog on C:'s folder Pics (or no folder), message boxes recorded and
// answered OK.
class OptionFormTest : public DriveCTest
{
protected:
    void SetUp() override
    {
        makeDriveC({"Pics", "Other", "Data"});
        // The default panel texture, which the program ships beside itself.
        QImage texture(16, 16, QImage::Format_RGB888);
        texture.fill(Qt::gray);
        std::filesystem::create_directories(programFolder());
        ASSERT_TRUE(texture.save(QString::fromStdString(programFolder() + "/Texture1.jpg"), "JPG"));
        // Each box's text is kept in boxes and answered IDOK, so no box blocks the run; TearDown
        // clears the responder before the drive is taken down.
        SetMessageBoxResponder([this](const QString &text, const QString &, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxResponder({});
        DriveCTest::TearDown();
    }

    static std::string programFolder() { return TestHostFolder() + "/Program"; }
    static CPath folder(const char *name) { return CPath(WindowsPathFromHost(TestHostFolder() + "/" + name).c_str()); }
    static void click(QAbstractButton *button)
    {
        // Asserts the button is enabled before clicking, because Qt's click does nothing on a
        // disabled button and the test would go on checking unchanged state; the failure names the
        // button.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
    }
    // A runnable program of the test folder; answers its Windows path.
    static CPath program(const char *name, bool runnable = true)
    {
        const std::string path = TestHostFolder() + "/" + name;
        // The script just exits 0. owner_all makes it executable, while owner_read leaves a file
        // that exists but cannot run, which the refusal test relies on.
        WriteHostFile(path, "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(path, runnable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read);
        return CPath(WindowsPathFromHost(path).c_str());
    }
    // A step that types path into the file dialog and presses OK.
    static ModalScript::Step choose(const CPath &path)
    {
        return [path](QDialog &dialog) {
            // Finds the file dialog's name field by object name. The step then sets the dialog's
            // directory from the host path's parent, types the bare file name and accepts.
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            const std::filesystem::path host(HostPathFromWindows(path.c_str()));
            static_cast<QFileDialog &>(dialog).setDirectory(QString::fromStdString(host.parent_path().string()));
            name->setText(QString::fromStdString(host.filename().string()));
            dialog.accept();
        };
    }
    static void selectPage(TOptionForm1 &form, int page)
    {
        // Button states depend on the active page and are recomputed by UpdateControls, so it
        // follows every page change.
        form.ShowPageOfTag(page);
        form.UpdateControls();
    }

    std::vector<QString> boxes;
};

TEST_F(OptionFormTest, NoFolderLeavesTheFolderStoreEmptyAndItsPageGreyed)
{
    // Page -1 and an empty path: no page is requested and there is no folder, so the folder page
    // has no store to edit.
    TOptionForm1 form(nullptr, -1, CPath());
    form.show();
    EXPECT_EQ(form.Store(TOptionForm1::FolderPage), nullptr);
    EXPECT_FALSE(form.Pages[TOptionForm1::FolderPage]->isEnabled());
    for (const int page : {TOptionForm1::GeneralPage, TOptionForm1::PanelPage, TOptionForm1::JpegPage,
                           TOptionForm1::DiskPage, TOptionForm1::CachePage})
        EXPECT_NE(form.Store(page), nullptr) << page;
    selectPage(form, TOptionForm1::FolderPage);
    // On the storeless folder page every group button is greyed while OK stays usable.
    EXPECT_FALSE(form.RevertButton->isEnabled());
    EXPECT_FALSE(form.UseDefaultsButton->isEnabled());
    EXPECT_FALSE(form.SetDefaultsButton->isEnabled());
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_TRUE(form.OkButton->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("User Preferences"));
}

TEST_F(OptionFormTest, ApplyThenRevertRestoresEveryGroup)
{
    const CPath pics = folder("Pics");
    TOptionForm1 form(nullptr, -1, pics);
    form.show();
    form.UpdateControls();
    EXPECT_FALSE(form.ApplyButton->isEnabled()) << "a freshly shown dialog differs from its groups";

    // One change on every page that has a group.
    struct Change
    {
        int page;
        const char *name;
    };
    const Change changes[] = {{TOptionForm1::GeneralPage, "AutoScrollCheckBox"},
                              {TOptionForm1::FolderPage, "AutoSaveCheckBox"},
                              {TOptionForm1::PanelPage, "CheckBoxG"},
                              {TOptionForm1::DiskPage, "FloppyBCheckBox"},
                              {TOptionForm1::CachePage, "CacheBitmapsCheckBox"}};
    // Clones are taken in the order of changes, and the JPEG store's clone is appended last. The
    // check below reads them back in that same order.
    std::vector<std::unique_ptr<TZiloOptions>> before;
    for (const Change &change : changes)
        before.push_back(form.Store(change.page)->Clone());
    for (const Change &change : changes)
        form.findChild<QCheckBox *>(change.name)->toggle();
    form.Jpeg().JpegEdit->setText(QStringLiteral("40"));
    // Typing into the edit does not write the store, so this clone still holds the stored quality.
    before.push_back(form.Store(TOptionForm1::JpegPage)->Clone());

    // Revert acts only on the active page: each page is selected, shown as changed, reverted, and
    // then has nothing left to revert.
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        selectPage(form, change.page);
        EXPECT_TRUE(form.ApplyButton->isEnabled());
        click(form.RevertButton);
        form.UpdateControls();
        EXPECT_FALSE(form.RevertButton->isEnabled());
    }
    selectPage(form, TOptionForm1::JpegPage);
    click(form.RevertButton);
    form.UpdateControls();
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    // Reverting the JPEG page puts back the stored quality, 10, in place of the typed 40.
    EXPECT_EQ(form.Jpeg().JpegEdit->text(), QStringLiteral("10"));

    // Applying the reverted dialog leaves every group as it was.
    form.findChild<QCheckBox *>("AutoScrollCheckBox")->toggle();
    // Toggled twice to end where it started; the checks below find each store equal to its clone,
    // untouched by the edits and reverts.
    form.findChild<QCheckBox *>("AutoScrollCheckBox")->toggle();
    // Indexes before in clone order, which matches this page list.
    int page = 0;
    for (const int p : {TOptionForm1::GeneralPage, TOptionForm1::FolderPage, TOptionForm1::PanelPage,
                        TOptionForm1::DiskPage, TOptionForm1::CachePage, TOptionForm1::JpegPage}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(form.Store(p)->AllOptionsEqual(before[size_t(page++)].get()));
    }

    // Apply writes what the dialog holds, and only then.
    form.findChild<QCheckBox *>("AutoSaveCheckBox")->setChecked(true);
    // Checking the box alone leaves the store's AutoSave at 0.
    EXPECT_EQ(form.Store(TOptionForm1::FolderPage)->GetInt(TFolderOptions::AutoSave), 0);
    form.UpdateControls();
    click(form.ApplyButton);
    EXPECT_EQ(form.Store(TOptionForm1::FolderPage)->GetInt(TFolderOptions::AutoSave), 1);
    // Once something has been stored, Cancel reads Close.
    EXPECT_EQ(form.CancelButton->text(), QStringLiteral("Close"));
    EXPECT_FALSE(form.ApplyButton->isEnabled());
}

TEST_F(OptionFormTest, UseDefaultsAndSetAsDefaultsGoThroughFolderDefaults)
{
    const CPath pics = folder("Pics");
    TOptionForm1 form(nullptr, -1, pics);
    form.show();
    selectPage(form, TOptionForm1::FolderPage);
    // On an unchanged folder page both defaults buttons start greyed.
    EXPECT_FALSE(form.SetDefaultsButton->isEnabled());
    EXPECT_FALSE(form.UseDefaultsButton->isEnabled());

    form.findChild<QCheckBox *>("AutoSaveCheckBox")->setChecked(true);
    form.findChild<QLineEdit *>("IgnoreEdit")->setText(QStringLiteral("skip_;"));
    form.UpdateControls();
    // Two changed folder options enable both buttons, and Set As Defaults makes the page's values
    // the folder defaults.
    ASSERT_TRUE(form.SetDefaultsButton->isEnabled());
    EXPECT_TRUE(form.UseDefaultsButton->isEnabled());
    click(form.SetDefaultsButton);
    EXPECT_EQ(form.CancelButton->text(), QStringLiteral("Close"));
    form.UpdateControls();
    // The page now equals the defaults, so Set As Defaults greys again.
    EXPECT_FALSE(form.SetDefaultsButton->isEnabled());

    // A folder never seen starts from the new defaults.
    TFolderSpecificOptions *other = TFolderSpecificOptionsCache::GetFolderOptions(folder("Other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetInt(TFolderOptions::AutoSave), 1);
    EXPECT_EQ(other->GetString(TFolderOptions::IgnorePrefix), QStringLiteral("skip_;"));

    // On another page Set As Defaults stays greyed, however the page differs.
    selectPage(form, TOptionForm1::GeneralPage);
    form.findChild<QCheckBox *>("AutoScrollCheckBox")->toggle();
    form.UpdateControls();
    // Use Defaults is offered on the general page, and pressing it turns AutoScroll back off, its
    // default.
    EXPECT_TRUE(form.UseDefaultsButton->isEnabled());
    EXPECT_FALSE(form.SetDefaultsButton->isEnabled());
    click(form.UseDefaultsButton);
    EXPECT_FALSE(form.findChild<QCheckBox *>("AutoScrollCheckBox")->isChecked());
}

TEST_F(OptionFormTest, ADriveConflictTurnsTheLetterIntoAQuestionMark)
{
    TOptionForm1 form(nullptr, TOptionForm1::DiskPage, CPath());
    form.show();
    // Browse files are kept on C:\Data, so drive C may not be write-protected.
    form.Disk().SpecialBrowseFolderEdit->setText(QStringLiteral("C:\\Data"));
    boxes.clear();
    // Typing DC raises exactly one box and replaces only the conflicting C with a question mark,
    // leaving D.
    form.Disk().WriteProtectEdit->setText(QStringLiteral("DC"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("You cannot write-protect drive C because it is used for storing browse files"));
    EXPECT_EQ(form.Disk().WriteProtectEdit->text(), QStringLiteral("D?"));

    // The folder moving onto a listed drive does the same.
    form.Disk().WriteProtectEdit->setText(QStringLiteral("E"));
    // Moving the browse-file folder to drive E makes the already listed E conflict, so it becomes
    // ? and a second box is recorded.
    form.Disk().SpecialBrowseFolderEdit->setText(QStringLiteral("E:\\Browse"));
    EXPECT_EQ(form.Disk().WriteProtectEdit->text(), QStringLiteral("?"));
    EXPECT_EQ(boxes.size(), 2u);

    // A relative folder is no folder: OK greys.
    form.Disk().SpecialBrowseFolderEdit->setText(QStringLiteral("Browse"));
    form.UpdateControls();
    EXPECT_FALSE(form.OkButton->isEnabled());
}

// Only OK waits for a browse-file folder that is a whole path; Apply follows the change.
TEST_F(OptionFormTest, ARelativeBrowseFileFolderGreysOkButNotApply)
{
    TOptionForm1 form(nullptr, TOptionForm1::DiskPage, CPath());
    form.show();
    form.Disk().SpecialBrowseFolderEdit->setText(QStringLiteral("Browse"));
    form.UpdateControls();
    // A relative folder greys only OK. Apply and Revert stay enabled because the field differs
    // from the store.
    EXPECT_FALSE(form.OkButton->isEnabled());
    EXPECT_TRUE(form.ApplyButton->isEnabled());
    EXPECT_TRUE(form.RevertButton->isEnabled());
    form.Disk().SpecialBrowseFolderEdit->setText(QStringLiteral("C:\\Browse"));
    form.UpdateControls();
    EXPECT_TRUE(form.OkButton->isEnabled());
}

TEST_F(OptionFormTest, TheAdvancedPageButtonsOpenTheDiskAndCachePages)
{
    TOptionForm1 form(nullptr, -1, CPath());
    form.show();
    const struct
    {
        const char *button;
        int page;
        const char *node;
    } cases[] = {{"DiskPreferencesButton", TOptionForm1::DiskPage, "Disk"},
                 {"CachePreferencesButton", TOptionForm1::CachePage, "Cache"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // The advanced page is reselected each round so both buttons start from it; the tree's
        // current item follows the page they open.
        selectPage(form, TOptionForm1::AdvancedPage);
        click(form.findChild<QPushButton *>(c.button));
        EXPECT_EQ(form.ActivePage(), c.page);
        EXPECT_EQ(form.TreeView->currentItem()->text(0), QString::fromLatin1(c.node));
    }
}

TEST_F(OptionFormTest, TheRequestedPageShowsAloneUnderItsName)
{
    RegisteredTools tools;
    TViewerOptions options;
    TViewerSettingsForm1 settings(nullptr, options);
    // With the tools registered the viewer settings' JPEG button is enabled; once Preferences is
    // unregistered a new form greys it.
    ASSERT_TRUE(settings.JpegButton->isEnabled());
    QString title;
    bool treeShown = true;
    // The scripted step records the opened dialog's title and whether its page tree is visible,
    // then cancels.
    ModalScript script({[&](QDialog &dialog) {
        title = dialog.windowTitle();
        treeShown = dialog.findChild<QTreeWidget *>("TreeView")->isVisible();
        dialog.reject();
    }});
    settings.JpegButton->click();
    // Opened on one page, the dialog is titled after that page and hides the page tree.
    EXPECT_EQ(title, QStringLiteral("JPEG Preferences"));
    EXPECT_FALSE(treeShown);
    UnregisterTool(Tool::Preferences);
    EXPECT_FALSE(TViewerSettingsForm1(nullptr, options).JpegButton->isEnabled());
    TMemoList::FreeAll();   // the appearance sample's memo list, as the program frees them at its end
}

// A picture of noise: JPEG cannot make it smaller than its pixels.
void writeNoisyQualityPicture(const std::string &programFolder, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    // A fixed seed gives every run the same picture.
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y) {
        uchar *row = picture.scanLine(y);
        // Each row is width * 3 bytes of RGB888; any scanline padding is left as it is.
        for (int x = 0; x < width * 3; ++x)
            row[x] = uchar(random());
    }
    ASSERT_TRUE(picture.save(QString::fromStdString(programFolder + "/Quality.bmp"), "BMP"));
}

TEST_F(OptionFormTest, TheJpegPreviewFollowsTheSliderAndSurvivesNoisyPictures)
{
    // The sizes include a single pixel and odd dimensions.
    for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(64, 48)}) {
        SCOPED_TRACE(size.width());
        writeNoisyQualityPicture(programFolder(), size.width(), size.height());
        TOptionForm1 form(nullptr, TOptionForm1::JpegPage, CPath());
        form.show();
        // Slider 25 shows as quality 50 and starts the preview timer. RenderJpegPreview is then
        // called directly rather than waiting for the timer.
        form.Jpeg().JpegTrackBar->setValue(25);
        EXPECT_EQ(form.Jpeg().JpegEdit->text(), QStringLiteral("50"));
        EXPECT_TRUE(form.Jpeg().Timer1->isActive());
        form.Jpeg().RenderJpegPreview();
        const QImage compressed = form.findChild<QWidget *>("CompressedPreviewPanel")->grab().toImage();
        const auto *panel = form.findChild<QLabel *>("QualityErrorLabel");
        EXPECT_TRUE(panel->text().contains(QStringLiteral("bytes compressed"))) << panel->text().toStdString();
        form.Jpeg().JpegEdit->setText(QStringLiteral("90"));
        // Typing 90 moves the slider to 45, the reverse of the same mapping: the shown quality is
        // twice the slider value.
        EXPECT_EQ(form.Jpeg().JpegTrackBar->value(), 45);
    }
}

TEST_F(OptionFormTest, ApplicationsRoundTrip)
{
    const CPath gimp = program("gimp");
    {
        TOptionForm1 form(nullptr, TOptionForm1::ApplicationsPage, CPath());
        form.show();
        // A fresh store shows the two built-in rows, Registered first; column 2 holds the command.
        ASSERT_EQ(form.Applications().ApplicationGrid->rowCount(), 2);
        EXPECT_EQ(form.Applications().ApplicationGrid->item(0, 2)->text(), QStringLiteral("#Registered"));
        ModalScript script({choose(gimp)});
        click(form.Applications().AddButton);
        ASSERT_EQ(form.Applications().ApplicationGrid->rowCount(), 3);
        // Add takes the caption, column 1, from the file name and makes the new row current.
        EXPECT_EQ(form.Applications().ApplicationGrid->item(2, 1)->text(), QStringLiteral("gimp"));
        EXPECT_EQ(form.Applications().ApplicationGrid->currentRow(), 2);
        form.UpdateControls();
        EXPECT_TRUE(form.RevertButton->isEnabled());
        EXPECT_TRUE(form.ApplyButton->isEnabled()) << "an added program can be applied";
        EXPECT_TRUE(form.Applications().LaunchButton->isEnabled());
        // Up moves the new row to index 1, and column 0, the 1-based number, now reads 2.
        click(form.Applications().UpTool);
        EXPECT_EQ(form.Applications().ApplicationGrid->currentRow(), 1);
        EXPECT_EQ(form.Applications().ApplicationGrid->item(1, 0)->text(), QStringLiteral("2"));
        form.Applications().TextFileAppEdit->setText(QStringLiteral("C:\\editor"));
        // OK inside the block stores everything before the form is destroyed.
        click(form.OkButton);
    }
    // The stored list keeps the moved order: Registered, gimp, then Internal.
    const std::vector<OpenWithApplication> stored = LoadApplicationList();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_STREQ(stored[1].caption.c_str(), "gimp");
    EXPECT_STREQ(stored[1].command.c_str(), gimp.c_str());
    EXPECT_STREQ(stored[2].command.c_str(), "#Internal");
    EXPECT_STREQ(LoadTextEditor().c_str(), "C:\\editor");

    // A second dialog reads the stored list and editor back and starts with nothing to revert or
    // apply.
    TOptionForm1 again(nullptr, TOptionForm1::ApplicationsPage, CPath());
    again.show();
    again.UpdateControls();
    EXPECT_EQ(again.Applications().ApplicationGrid->rowCount(), 3);
    EXPECT_FALSE(again.RevertButton->isEnabled());
    EXPECT_EQ(again.Applications().TextFileAppEdit->text(), QStringLiteral("C:\\editor"));
    EXPECT_FALSE(again.ApplyButton->isEnabled());
    again.Applications().TextFileAppEdit->setText(QStringLiteral("C:\\other"));
    again.UpdateControls();
    EXPECT_TRUE(again.ApplyButton->isEnabled()) << "a new text editor can be applied";
}

TEST_F(OptionFormTest, RevertOnTheApplicationsPageReloadsTheStoredList)
{
    const CPath gimp = program("gimp");
    TOptionForm1 form(nullptr, TOptionForm1::ApplicationsPage, CPath());
    form.show();
    TApplicationsPage &page = form.Applications();
    ModalScript script({choose(gimp)});
    click(page.AddButton);
    page.TextFileAppEdit->setText(QStringLiteral("C:\\editor"));
    form.UpdateControls();
    // Revert reloads both the grid and the editor field from the store and writes nothing.
    click(form.RevertButton);
    form.UpdateControls();
    EXPECT_EQ(page.ApplicationGrid->rowCount(), 2);
    EXPECT_TRUE(page.TextFileAppEdit->text().isEmpty());
    EXPECT_FALSE(form.RevertButton->isEnabled());
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_EQ(LoadApplicationList().size(), 2u) << "Revert stores nothing";
}

TEST_F(OptionFormTest, TheEditorButtonFillsInTheDesktopsTextEditor)
{
    FakeDesktop desktop;
    TOptionForm1 form(nullptr, TOptionForm1::ApplicationsPage, CPath());
    form.show();
    form.Applications().TextFileAppEdit->setText(QStringLiteral("C:\\editor"));
    // With no text editor association the button leaves the field's program in place.
    click(form.Applications().NotepadButton);
    EXPECT_EQ(form.Applications().TextFileAppEdit->text(), QStringLiteral("C:\\editor")) << "no editor: the field keeps its program";

    desktop.addApplication("viewer", "text/plain;");
    const std::string editor = desktop.addApplication("editor", "text/x-other;");
    // The user association names the editor entry for text/plain even though that entry lists
    // another type, and the field gets the path addApplication returned.
    desktop.writeUserAssociations("[Default Applications]\ntext/plain=editor.desktop;\n");
    click(form.Applications().NotepadButton);
    EXPECT_EQ(form.Applications().TextFileAppEdit->text(), QString::fromStdString(WindowsPathFromHost(editor)));
}

TEST_F(OptionFormTest, RemoveThenModifyActsAsAdd)
{
    const CPath viewer = program("viewer");
    TOptionForm1 form(nullptr, TOptionForm1::ApplicationsPage, CPath());
    form.show();
    // Built-in rows cannot be removed: make them plain rows first.
    for (int row = 0; row < 2; ++row)
        form.Applications().ApplicationGrid->item(row, 2)->setText(QStringLiteral("C:\\x%1").arg(row));
    form.Applications().ApplicationGrid->selectRow(0);
    form.UpdateControls();
    // Removing row 0 leaves the former row 1 as the only row.
    click(form.Applications().RemoveButton);
    ASSERT_EQ(form.Applications().ApplicationGrid->rowCount(), 1);
    EXPECT_EQ(form.Applications().ApplicationGrid->item(0, 2)->text(), QStringLiteral("C:\\x1"));
    form.Applications().ApplicationGrid->selectRow(0);
    form.UpdateControls();
    click(form.Applications().RemoveButton);
    ASSERT_EQ(form.Applications().ApplicationGrid->rowCount(), 0);

    ModalScript script({choose(viewer)});
    form.UpdateControls();
    // With no rows Modify has nothing to change, so the chosen program is added as row 1.
    click(form.Applications().ModifyButton);
    ASSERT_EQ(form.Applications().ApplicationGrid->rowCount(), 1);
    EXPECT_EQ(form.Applications().ApplicationGrid->item(0, 1)->text(), QStringLiteral("viewer"));
    EXPECT_EQ(form.Applications().ApplicationGrid->item(0, 0)->text(), QStringLiteral("1"));
}

TEST_F(OptionFormTest, AFileThatCannotRunIsRefused)
{
    // A readable file without execute permission: Add refuses it with one box and the grid keeps
    // its two rows.
    const CPath text = program("notes", false);
    TOptionForm1 form(nullptr, TOptionForm1::ApplicationsPage, CPath());
    form.show();
    ModalScript script({choose(text)});
    click(form.Applications().AddButton);
    EXPECT_EQ(form.Applications().ApplicationGrid->rowCount(), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("not a program"))) << boxes[0].toStdString();
}

TEST_F(OptionFormTest, ATypedLeadingHashIsStrippedAndBuiltInCommandsStayFixed)
{
    TOptionForm1 form(nullptr, TOptionForm1::ApplicationsPage, CPath());
    form.show();
    form.Applications().ApplicationGrid->item(0, 1)->setText(QStringLiteral("#Mine"));
    // The caption cell drops a typed leading hash.
    EXPECT_EQ(form.Applications().ApplicationGrid->item(0, 1)->text(), QStringLiteral("Mine"));
    // On built-in row 0 the command cell is read-only, and Remove, Modify and Launch are greyed.
    // Up is greyed on the first row while Down stays enabled.
    EXPECT_FALSE(form.Applications().ApplicationGrid->item(0, 2)->flags() & Qt::ItemIsEditable);
    form.Applications().ApplicationGrid->selectRow(0);
    form.UpdateControls();
    EXPECT_FALSE(form.Applications().RemoveButton->isEnabled());
    EXPECT_FALSE(form.Applications().ModifyButton->isEnabled());
    EXPECT_FALSE(form.Applications().LaunchButton->isEnabled());
    EXPECT_FALSE(form.Applications().UpTool->isEnabled());
    EXPECT_TRUE(form.Applications().DownTool->isEnabled());
}

TEST_F(OptionFormTest, ColourChoosersSetTheWorkingColours)
{
    TOptionForm1 form(nullptr, TOptionForm1::PanelPage, CPath());
    form.show();
    ModalScript script({[](QDialog &dialog) {
        static_cast<QColorDialog &>(dialog).setCurrentColor(QColor(0x10, 0x20, 0x30));
        dialog.accept();
    }});
    click(form.Panel().SelectionColourButton);
    // The chosen colour with red 0x10, green 0x20 and blue 0x30 reads back as 0x302010, with red
    // in the low byte as in a Windows COLORREF.
    EXPECT_EQ(form.GetSelectionColour(), 0x302010);
    form.UpdateControls();
    EXPECT_TRUE(form.ApplyButton->isEnabled());
    EXPECT_TRUE(form.RevertButton->isEnabled());
}

TEST_F(OptionFormTest, AMissingTextureFileIsShownAndBlocksApply)
{
    TOptionForm1 form(nullptr, TOptionForm1::PanelPage, CPath());
    form.show();
    form.Panel().PanelTextureCombo->setEditText(QStringLiteral("C:\\missing.jpg"));
    // A missing texture shows its error at once and blocks both OK and Apply; an empty text clears
    // the error.
    EXPECT_EQ(form.Panel().TextureFileErrorLabel->text(), QStringLiteral("File does not exist"));
    form.UpdateControls();
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_FALSE(form.OkButton->isEnabled());
    form.Panel().PanelTextureCombo->setEditText(QString());
    EXPECT_TRUE(form.Panel().TextureFileErrorLabel->text().isEmpty());
}

// A browse window as the preferences see it: a shown folder, not loading.
class TShownFolder : public ToolBrowser
{
public:
    explicit TShownFolder(const CPath &folder) : m_folder(folder) {}
    // Answers only its folder; every other call returns empty or does nothing, enough for a dialog
    // that reads the shown folder.
    const CPath &ShownFolder() const override { return m_folder; }
    std::vector<TThumbnail *> Selection() const override { return {}; }
    bool IsLoading() const override { return false; }
    int ApplySearch(CSearchContext &) override { return 0; }
    void GoToFolder(const CPath &) override {}
    void Reload() override {}
    void RepaintThumbnails() override {}

private:
    CPath m_folder;
};

// Counts the coordinator's reloads of the Open With menus.
class TMenuCounter : public ToolShell
{
public:
    void ReloadOpenWithMenus() override { ++reloads; }
    int reloads = 0;
};

TEST_F(OptionFormTest, ApplyReloadsEveryOpenWithMenuAndCountsAsConfirmed)
{
    TMenuCounter shell;
    // The counter stands in as the tool shell for the whole test and is removed at its end.
    SetToolShell(&shell);
    TShownFolder browser(folder("Pics"));
    const struct
    {
        const char *what;
        bool apply;
        bool confirmed;
    } cases[] = {{"applied, then closed", true, true}, {"cancelled", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shell.reloads = 0;
        ModalScript script({[&](QDialog &dialog) {
            auto &form = static_cast<TOptionForm1 &>(dialog);
            // ShowPreferences opens the dialog on the cached options of the browser's folder.
            EXPECT_EQ(form.Store(TOptionForm1::FolderPage), TFolderSpecificOptionsCache::GetFolderOptions(folder("Pics")));
            if (c.apply) {
                form.findChild<QCheckBox *>("AutoSaveCheckBox")->toggle();
                form.UpdateControls();
                form.ApplyButton->click();
            }
            form.CancelButton->click();
        }});
        // One Apply reloads the menus once and makes the run count as confirmed even though Cancel
        // closes it; cancelling alone reports false and reloads nothing.
        EXPECT_EQ(TOptionForm1::ShowPreferences(browser), c.confirmed);
        EXPECT_EQ(shell.reloads, c.apply ? 1 : 0);
    }
    SetToolShell(nullptr);
}

TEST_F(OptionFormTest, OkEndsTheRunWithOkOnceEverythingIsStored)
{
    TOptionForm1 form(nullptr, -1, folder("Pics"));
    ModalScript script({[](QDialog &dialog) {
        dialog.findChild<QCheckBox *>("AutoSaveCheckBox")->setChecked(true);
        dialog.findChild<QPushButton *>("OkButton")->click();
    }});
    // ShowModal returns mrOk after OK, and the folder store then holds the checked AutoSave.
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.Store(TOptionForm1::FolderPage)->GetInt(TFolderOptions::AutoSave), 1);
}

TEST_F(OptionFormTest, FolderManagerIsGreyedUntilItRegistersAndWhileApplyIsNot)
{
    TShownFolder browser(folder("Pics"));
    // With the folder manager unregistered its button starts greyed.
    UnregisterTool(Tool::FolderManager);
    TOptionForm1 form(nullptr, TOptionForm1::FolderPage, browser.ShownFolder(), &browser);
    form.show();
    form.UpdateControls();
    EXPECT_FALSE(form.Folder().FolderManagerButton->isEnabled());

    int runs = 0;
    // The command is handed the dialog's browser and writes AutoSave into the cached options
    // behind the dialog.
    RegisterTool(Tool::FolderManager, {.command = [&](ToolBrowser &shown) {
                                           EXPECT_EQ(&shown, &browser);
                                           ++runs;
                                           // The manager changes the folder's options behind the dialog.
                                           TFolderSpecificOptionsCache::GetFolderOptions(shown.ShownFolder())
                                               ->SetInt(TFolderOptions::AutoSave, 1);
                                           return true;
                                       }});
    form.findChild<QCheckBox *>("AutoUpdateCheckBox")->toggle();
    form.UpdateControls();
    EXPECT_FALSE(form.Folder().FolderManagerButton->isEnabled()) << "while Apply is enabled";
    // Toggled back, the page again matches its store, so Apply greys and the folder manager button
    // becomes usable.
    form.findChild<QCheckBox *>("AutoUpdateCheckBox")->toggle();
    form.UpdateControls();
    click(form.Folder().FolderManagerButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(form.findChild<QCheckBox *>("AutoSaveCheckBox")->isChecked()) << "the dialog shows what it left";
    // Unregistered so this command does not outlive the captured locals.
    UnregisterTool(Tool::FolderManager);
}

} // namespace
