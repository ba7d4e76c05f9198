/*
 * Exercises Deviva's uninstall form and the removal it performs after the full install done in
 * SetUp. The Uninstall fixture gives .jpg a value of its own, runs Setup through all four wizard
 * pages, and adds a Data folder and a file outside the destination. Tests choose boxes through
 * uninstall(), compare snapshot() maps taken before and after, and read m_boxes, the message boxes
 * recorded in order. ForeignDesktop instead seeds another application's entries, MIME package and
 * defaults, and checks that a Setup and Deviva run whose names collide with them leaves every byte
 * in place.
 */
#include "InstallerFixture.h"

#include <installer/InstallForm.h>
#include <installer/UninstallForm.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <map>

namespace fs = std::filesystem;

namespace {

class Uninstall : public InstallerFixture
{
protected:
    void SetUp() override
    {
        InstallerFixture::SetUp();
        // The value is set before the install, so tests can check that removing the installer's
        // JPEG type leaves .jpg pointing at jpegfile.
        setRegistryString(HKEY_CLASSES_ROOT, ".jpg", QString(), "jpegfile");
        onWizard([](QDialog &dialog) {
            for (int page = 0; page < 4; ++page)
                static_cast<TInstallForm1 &>(dialog).NextButton->click();
        });
        RunSetup(kit());
        // A fatal failure here skips the test body, which relies on the log.
        ASSERT_TRUE(HostFileExists(m_dest + "/Install.log"));
        fs::create_directories(m_dest + "/Data");
        // This file sits beside the destination, not under it, so only a log entry that escapes
        // the folder could reach it.
        WriteHostFile(m_outside, "someone else's");
        // Setup's own boxes are dropped so that m_boxes indices in each test count only what
        // Deviva shows.
        m_boxes.clear();
    }

    // Runs Deviva from the destination with the boxes that answer leaves ticked.
    void uninstall(const std::function<void(TUninstallForm1 &)> &answer = {})
    {
        m_windowShown = false;
        // The callback captures answer by reference. It works because it runs inside RunDeviva,
        // before uninstall returns. answer runs before Yes is clicked, so the boxes it sets are
        // the ones Deviva acts on.
        onWizard([&](QDialog &dialog) {
            auto &form = static_cast<TUninstallForm1 &>(dialog);
            m_windowShown = true;
            if (answer)
                answer(form);
            form.YesButton->click();
        });
        RunDeviva(destPath("deviva"));
    }

    // Every file below folder with its bytes.
    static std::map<std::string, QByteArray> snapshot(const std::string &folder)
    {
        std::map<std::string, QByteArray> files;
        // The iterator does not descend into directory symlinks, so a linked folder is recorded as
        // one entry and its target is not read. Non-regular files are kept with empty bytes so
        // that their appearance or loss still changes the map.
        for (const auto &entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_directory())
                files[entry.path().string()] = entry.is_regular_file() ? ReadHostFile(entry.path().string()) : "";
        }
        return files;
    }

    void appendToLog(const QString &lines)
    {
        // The whole log is read and rewritten, so the appended text must carry its own "\r\n" line
        // ends.
        WriteHostFile(m_dest + "/Install.log", ReadHostFile(m_dest + "/Install.log") + lines.toUtf8());
    }

    std::string m_outside = TestHostFolder() + "/outside.txt";
    // The flag is set only by the form callback, so it stays false when Deviva refuses before
    // showing the form.
    bool m_windowShown = false;
};

TEST_F(Uninstall, YesFollowsTheBoxesEveryTenthOfASecond)
{
    TStringList log;
    log.LoadFromFile(destPath("Install.log"));
    // The form is built directly rather than through RunDeviva, and Timer1Timer is called by hand
    // instead of waiting for the 100 ms tick.
    TUninstallForm1 form(log, destPath("deviva"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vantrel's Image Organiser Uninstallation Program"));
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 100);
    EXPECT_TRUE(form.NoButton->isDefault());
    for (QCheckBox *box : {form.CheckBox1, form.CheckBox2, form.CheckBox3})
        box->setChecked(false);
    // With no box ticked Yes is disabled, and ticking CheckBox3 alone is enough to enable it.
    form.Timer1Timer();
    EXPECT_FALSE(form.YesButton->isEnabled());
    form.CheckBox3->setChecked(true);
    form.Timer1Timer();
    EXPECT_TRUE(form.YesButton->isEnabled());
}

TEST_F(Uninstall, RegistryKeysAloneTouchNoFile)
{
    // Leaving only CheckBox2 ticked must remove the registry keys and the desktop association
    // files, yet leave every file under the destination byte for byte.
    const auto before = snapshot(m_dest);
    uninstall([](TUninstallForm1 &form) {
        form.CheckBox1->setChecked(false);
        form.CheckBox3->setChecked(false);
    });
    EXPECT_EQ(snapshot(m_dest), before);
    // A single box means no delete question was asked.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Uninstallation completed"));
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Deviva"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Vantrel Productions\\Vantrel's Image Organiser"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps\\Vantrel's Image Organiser"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE,
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel's Image Organiser"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "Zilo.BrowseFile"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, ".zilo"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "Zilo.JPEG"));
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, ".jpg"), QStringLiteral("jpegfile"));
    EXPECT_FALSE(HostFileExists(m_applications + "/zilo.browsefile.desktop"));
    EXPECT_FALSE(HostFileExists(m_desktop.root() + "/data/mime/packages/zilo.browsefile.xml"));
    EXPECT_FALSE(ReadHostFile(m_desktop.root() + "/config/mimeapps.list").contains("zilo"));
    EXPECT_FALSE(HostFileExists(m_applications + "/zilo.Uninstall Vantrel's Image Organiser.desktop"));
    EXPECT_TRUE(HostFileExists(m_desktopFolder + "/zilo.ZILO.desktop"));   // shortcuts were not chosen
}

TEST_F(Uninstall, ExtensionKeyOfOthersKeepsTheirValues)
{
    // Values that Setup never wrote are put on .zilo and its ShellNew subkey. Uninstall then has
    // to drop only the default value and NullFile, which read back as <no value>, and keep the
    // rest.
    setRegistryString(HKEY_CLASSES_ROOT, ".zilo", "Content Type", "application/x-zilo");
    setRegistryString(HKEY_CLASSES_ROOT, ".zilo\\ShellNew", "Other", "theirs");
    uninstall([](TUninstallForm1 &form) { form.CheckBox1->setChecked(false); });
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, ".zilo", "Content Type"), QStringLiteral("application/x-zilo"));
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, ".zilo"), QStringLiteral("<no value>"));
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, ".zilo\\ShellNew", "Other"), QStringLiteral("theirs"));
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, ".zilo\\ShellNew", "NullFile"), QStringLiteral("<no value>"));
}

TEST_F(Uninstall, UserFilesAndTheUsersOwnEntrySurvive)
{
    // The user's own files sit in the installer's folders. The desktop entry shares ShortAppName's
    // Name, so matching by name alone would take it.
    WriteHostFile(m_dest + "/Data/abcdefgh.dat", "a memo");
    WriteHostFile(m_dest + "/Basket.zilb", "the basket");
    const QByteArray mine = "[Desktop Entry]\nType=Application\nName=ZILO\nExec=/usr/bin/true\n";
    WriteHostFile(m_desktopFolder + "/mine.desktop", mine);
    uninstall();

    for (const char *name : {"Zilo", "Splash", "deviva", "Zilo.png", "Texture1.jpg", "Install.log"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(HostFileExists(m_dest + '/' + name));
    }
    EXPECT_EQ(ReadHostFile(m_dest + "/Data/abcdefgh.dat"), QByteArray("a memo"));
    EXPECT_EQ(ReadHostFile(m_dest + "/Basket.zilb"), QByteArray("the basket"));
    EXPECT_EQ(ReadHostFile(m_desktopFolder + "/mine.desktop"), mine);
    EXPECT_FALSE(HostFileExists(m_desktopFolder + "/zilo.ZILO.desktop"));
    EXPECT_FALSE(HostFileExists(m_applications + "/zilo.Vantrel's Image Organiser.desktop"));
    EXPECT_EQ(registryString(HKEY_CLASSES_ROOT, ".jpg"), QStringLiteral("jpegfile"));
    ASSERT_EQ(m_boxes.size(), 2u);
    // Both kept folders are listed, Data first and then the destination, because each still holds
    // files that the log does not name. m_boxes[0] is the delete question.
    EXPECT_EQ(m_boxes[1].text, QStringLiteral("Uninstallation completed\n\nThese folders hold files that were not "
                                              "installed, and were kept:\n%1\\Data\n%1")
                                   .arg(dest()));
}

TEST_F(Uninstall, EverythingGoesWhenNothingElseWasAdded)
{
    fs::remove(m_dest + "/Zilo.png");   // a logged file that is gone already is passed over
    // The destination goes entirely because every file in it was logged and the added Data folder
    // is empty. The count drops from the six of the full list to 5 with Zilo.png gone.
    uninstall();
    EXPECT_FALSE(fs::exists(m_dest));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Are you sure you want to delete these 5 items?"));
    EXPECT_EQ(m_boxes[1].text, QStringLiteral("Uninstallation completed"));
}

TEST_F(Uninstall, DeletionIsAskedFirstAndNoRemovesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString question;
        QString caption;
    };
    // The cases run in order on the same installation, and what the second one removes stays
    // removed. Deleting those five turns the six-item question into a single-file one that names
    // Install.log, with the singular caption.
    const Case cases[] = {
        {"the whole list", [] {}, QStringLiteral("Are you sure you want to delete these 6 items?"),
         QStringLiteral("Confirm Multiple File Delete")},
        {"one file left",
         [this] {
             for (const char *name : {"Zilo", "Splash", "Zilo.png", "Texture1.jpg", "Data"})
                 fs::remove(m_dest + '/' + name);
         },
         QStringLiteral("Are you sure you want to delete '%1'?").arg(destPath("Install.log")),
         QStringLiteral("Confirm File Delete")},
    };
    // IDNO answers the confirmation box, and the uninstall must then change no file, no desktop
    // entry and no key.
    m_questionAnswer = IDNO;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto installed = snapshot(m_dest);
        const auto desktop = snapshot(m_desktop.root());
        m_boxes.clear();
        uninstall();
        ASSERT_EQ(m_boxes.size(), 2u);
        EXPECT_EQ(m_boxes[0].text, c.question);
        EXPECT_EQ(m_boxes[0].caption, c.caption);
        // The low four bits of a MessageBox type hold its button set, so masking with 0xF isolates
        // MB_YESNO from icon and default-button flags.
        EXPECT_EQ(m_boxes[0].type & 0xF, UINT(MB_YESNO));
        EXPECT_EQ(m_boxes[1].text, QStringLiteral("The software has not been uninstalled"));
        EXPECT_EQ(m_boxes[1].caption, QStringLiteral("Deviva"));
        EXPECT_EQ(snapshot(m_dest), installed);
        EXPECT_EQ(snapshot(m_desktop.root()), desktop);
        EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\Vantrel Productions\\Vantrel's Image Organiser"));
        EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "Zilo.BrowseFile"));
    }

    // After both refusals, Yes removes what remains, showing that the refusals left the log still
    // usable.
    m_questionAnswer = IDYES;
    uninstall();
    EXPECT_FALSE(fs::exists(m_dest));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Vantrel Productions\\Vantrel's Image Organiser"));
    EXPECT_FALSE(HostFileExists(m_desktopFolder + "/zilo.ZILO.desktop"));
}

TEST_F(Uninstall, HostileLogEntriesDeleteNothingOutside)
{
    fs::create_directories(TestHostFolder() + "/outer");
    WriteHostFile(TestHostFolder() + "/outer/kept.txt", "kept");
    // Data/link points at a folder outside the destination, so entries that pass through it must
    // not delete kept.txt.
    fs::create_directory_symlink(TestHostFolder() + "/outer", m_dest + "/Data/link");
    const QString d = dest();
    // Lines numbered on from the log's own, so that its lists reach them.
    TStringList log;
    log.LoadFromFile(destPath("Install.log"));
    int files = 1;
    // Counting stops at the first missing FileN: with File1 to File4 present, files ends at 5, and
    // the appended entries become File5 to File7.
    while (!log.Value(QStringLiteral("File%1").arg(files)).isEmpty())
        ++files;
    // Each arg call fills the lowest-numbered placeholder still present, everywhere it occurs, so
    // all three %4 become the destination. The entries name the outside file directly, through
    // "..", and through the link, plus directories above the folder and through the link.
    appendToLog(QStringLiteral("File%1=%2\r\nFile%3=%4\\..\\outside.txt\r\nFile%5=%4\\Data\\link\\kept.txt\r\n"
                               "Dir2=%4\\..\r\nDir3=%4\\Data\\link\r\n")
                    .arg(files)
                    .arg(QString::fromStdString(windows(m_outside)))
                    .arg(files + 1)
                    .arg(d)
                    .arg(files + 2));
    uninstall();
    EXPECT_EQ(ReadHostFile(m_outside), QByteArray("someone else's"));
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/outer/kept.txt"), QByteArray("kept"));
    // The kit folder is a sibling of the destination under the host folder, so a ".." directory
    // entry must not empty it.
    EXPECT_TRUE(fs::exists(TestHostFolder() + "/kit/Setup.dat"));
    // The ordinary entries of the log are still carried out alongside the refused ones.
    EXPECT_FALSE(HostFileExists(m_dest + "/Zilo"));
}

TEST_F(Uninstall, ShortcutsOfAProgramOutsideTheFolderStay)
{
    // The user's own shortcuts to another program, named as a crafted log names its shortcuts.
    const std::string program = "/usr/bin/true";
    const QByteArray onDesktop = "[Desktop Entry]\nType=Application\nName=Editor\nExec=/usr/bin/true\n";
    const QByteArray inMenu =
        "[Desktop Entry]\nType=Application\nName=Vantrel's Image Organiser\nExec=/usr/bin/true\n";
    WriteHostFile(m_desktopFolder + "/editor.desktop", onDesktop);
    WriteHostFile(m_applications + "/other.desktop", inMenu);
    // The log is rewritten so that its shortcut name and target match the user's entries, but the
    // target lies outside the destination, so Deviva has to leave both files alone.
    const QString log = QString::fromUtf8(ReadHostFile(m_dest + "/Install.log"))
                            .replace(QStringLiteral("ShortAppName=ZILO"), QStringLiteral("ShortAppName=Editor"))
                            .replace(QStringLiteral("ShortcutExe=") + destPath("Splash"),
                                     QStringLiteral("ShortcutExe=") + QString::fromStdString(windows(program)));
    WriteHostFile(m_dest + "/Install.log", log.toUtf8());
    uninstall([](TUninstallForm1 &form) { form.CheckBox1->setChecked(false); });
    EXPECT_EQ(ReadHostFile(m_desktopFolder + "/editor.desktop"), onDesktop);
    EXPECT_EQ(ReadHostFile(m_applications + "/other.desktop"), inMenu);
}

TEST_F(Uninstall, LogThatCouldLeadAstrayIsRefusedWhole)
{
    const char *home = std::getenv("HOME");
    const std::string elsewhere = TestHostFolder() + "/elsewhere";
    fs::create_directories(elsewhere);
    // elsewhere holds an Install.log of its own, so a DestFolder pointing there finds a log and
    // must still be refused.
    WriteHostFile(elsewhere + "/Install.log", "");
    const QByteArray original = ReadHostFile(m_dest + "/Install.log");
    const QString d = dest();
    struct Case
    {
        const char *name;
        QString from;
        QString to;
    };
    const Case cases[] = {
        {"empty AppName", "AppName=Vantrel's Image Organiser\r\n", "AppName=\r\n"},
        {"empty CompanyName", "CompanyName=Vantrel Productions\r\n", "CompanyName=\r\n"},
        {"empty FileTypeId", "FileTypeId2=Zilo.JPEG\r\n", "FileTypeId2=\r\n"},
        {"home", "DestFolder=" + d + "\r\n", "DestFolder=" + QString::fromStdString(windows(home)) + "\r\n"},
        {"drive root", "DestFolder=" + d + "\r\n", "DestFolder=Z:\\\r\n"},
        {"another folder", "DestFolder=" + d + "\r\n", "DestFolder=" + QString::fromStdString(windows(elsewhere)) + "\r\n"},
    };
    const auto before = snapshot(TestHostFolder());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original log, so only one value is wrong at a time.
        WriteHostFile(m_dest + "/Install.log", QString::fromUtf8(original).replace(c.from, c.to).toUtf8());
        m_boxes.clear();
        uninstall();
        // A refused log stops Deviva before the form opens, and a single box explains that nothing
        // was removed.
        EXPECT_FALSE(m_windowShown);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("Nothing was removed."))) << m_boxes[0].text.toStdString();
    }
    // Restoring the log's original bytes makes the whole host folder comparable with the snapshot
    // taken before the cases.
    WriteHostFile(m_dest + "/Install.log", original);
    EXPECT_EQ(snapshot(TestHostFolder()), before);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\Vantrel Productions\\Vantrel's Image Organiser"));
}

TEST_F(Uninstall, SettingsKeyAloneIsNoInstallation)
{
    // Zilo makes its settings key on its first run; the log is what counts.
    fs::remove(m_dest + "/Install.log");
    // The settings key left by the install is present, yet without the log Deviva throws and
    // removes nothing.
    EXPECT_THROW(RunDeviva(destPath("deviva")), Exception);
    EXPECT_TRUE(HostFileExists(m_dest + "/Zilo"));
}

// A home where another application was first: its entries, its shortcut on
// the desktop, its MIME package and its defaults, some under names that a
// data file and a log can reach. Setup and Deviva leave every byte of them.
class ForeignDesktop : public InstallerFixture
{
protected:
    void SetUp() override
    {
        InstallerFixture::SetUp();
        const std::string data = m_desktop.root() + "/data";
        fs::create_directories(data + "/mime/packages");
        const QByteArray viewer = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/true %f\n"
                                  "MimeType=image/png;application/x-viewer;\n";
        // Paths map to their exact bytes. zilo.album.desktop and its mimeapps.list default use the
        // name that Setup would give an Album type, so a collision is certain.
        m_files = {
            {m_applications + "/viewer.desktop", viewer},
            {m_applications + "/zilo.album.desktop", viewer},
            {m_desktopFolder + "/viewer.desktop", viewer},
            {data + "/mime/packages/viewer.xml",
             "<?xml version=\"1.0\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"application/x-viewer\"><glob pattern=\"*.vwr\"/></mime-type>\n"
             "</mime-info>\n"},
            {m_desktop.root() + "/config/mimeapps.list",
             "[Default Applications]\nimage/png=viewer.desktop;\napplication/x-viewer=viewer.desktop;\n"
             "application/x-zilo.album=zilo.album.desktop;\n"
             "[Added Associations]\nimage/png=viewer.desktop;\n"},
        };
        for (const auto &[file, bytes] : m_files)
            WriteHostFile(file, bytes);
    }

    // Compares each seeded file byte for byte; a file that was deleted reads back differently and
    // fails here.
    void expectUntouched()
    {
        for (const auto &[file, bytes] : m_files) {
            SCOPED_TRACE(file);
            EXPECT_EQ(ReadHostFile(file), bytes);
        }
    }

    std::map<std::string, QByteArray> m_files;
};

TEST_F(ForeignDesktop, SetupAndDevivaLeaveAnotherApplicationsFiles)
{
    // Names that reach the other application's: its shortcut's, its entry's
    // file name, and an entry it keeps under a name of our prefix.
    writeSetupData(SetupData()
                       .replace(QStringLiteral("ShortAppName=ZILO"), QStringLiteral("ShortAppName=Viewer"))
                       .replace(QStringLiteral("FileTypeId1=Zilo.BrowseFile"), QStringLiteral("FileTypeId1=Viewer"))
                       // An extension of its own: Qt's MIME database keeps what tests before registered for a while.
                       .replace(QStringLiteral("FilterExt1=.zilo"), QStringLiteral("FilterExt1=.zview"))
                       .replace(QStringLiteral("FileTypeExe=Zilo"),
                                QStringLiteral("FilterExt3=.alb\nFileTypeId3=Album\nFileTypeName3=Album\n"
                                               "FileTypeExe=Zilo")));
    onWizard([](QDialog &dialog) {
        for (int page = 0; page < 4; ++page)
            static_cast<TInstallForm1 &>(dialog).NextButton->click();
    });
    RunSetup(kit());
    ASSERT_TRUE(HostFileExists(m_dest + "/Install.log"));
    // The Album type collides with the foreign zilo.album.desktop, so Setup reports that it will
    // not take .alb and goes on with the other types.
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("The desktop will not open .alb files with Vantrel's Image "
                                                   "Organiser: its entries for them belong to another program or "
                                                   "cannot be written.")))
        << boxTexts().join(u'|').toStdString();
    // FileTypeId1=Viewer yields the lower-case entry zilo.viewer.desktop, which the foreign files
    // do not use, so Setup writes it and adds it to mimeapps.list.
    EXPECT_TRUE(HostFileExists(m_applications + "/zilo.viewer.desktop"));
    EXPECT_TRUE(ReadHostFile(m_desktop.root() + "/config/mimeapps.list").contains("zilo.viewer.desktop"));

    onWizard([](QDialog &dialog) { static_cast<TUninstallForm1 &>(dialog).YesButton->click(); });
    RunDeviva(destPath("deviva"));
    // Deviva removes only the entries it wrote and leaves the foreign ones checked below.
    EXPECT_FALSE(HostFileExists(m_applications + "/zilo.viewer.desktop"));
    EXPECT_FALSE(HostFileExists(m_applications + "/zilo.Vantrel's Image Organiser.desktop"));
    expectUntouched();
}

} // namespace
