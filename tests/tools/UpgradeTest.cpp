/*
 * Tests the three settings upgrade steps. Each step converts registry keys written in an older
 * layout and records itself under the Updates section of the settings store. The Upgrades fixture
 * maps five drive letters to host folders with known kinds and serials, then builds the globals,
 * so a step can tell fixed and network drives from CD-ROMs and unmapped letters. Helpers write and
 * read values below the settings root through TRegistry and mark steps as done. ProgressWatch
 * filters application events to capture what each progress window showed and painted. The tests
 * cover where keys move, which are dropped, step order, once-only runs, failed copies and taken
 * names.
 */
#include "../Source/GlobTestSupport.h"
#include "../TestSupport.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/tools/Upgrade.h>
#include <Source/windows/ProgressForm.h>
#include <lib/Drive.h>
#include <lib/SafeRegIniFile.h>
#include <platform/Registry.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QString>
#include <QWindow>

#include <filesystem>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// What the user sees of the progress windows shown while it lives: each
// window's caption, text and bar, and each new value of the bar that the
// window painted.
class ProgressWatch : public QObject
{
public:
    // One entry per Show event of a progress form. The caption, text and maximum are read at that
    // moment, so later changes to them are not captured.
    struct Window
    {
        QString caption;
        QString text;
        int maximum = 0;
        std::vector<int> paintedValues;   // while the window was on the screen
    };

    // The filter is installed on the application, so it sees events of forms created inside the
    // step under test. It is removed on destruction, so the watch must outlive the step's call.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    std::vector<Window> windows;

protected:
    // Always answers false, so every event still reaches its form, and it ignores objects that are
    // not TProgressForm1. A paint request counts only when the native window exists and is
    // exposed. It is added to the most recently shown window.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        const auto *form = qobject_cast<TProgressForm1 *>(object);
        if (!form)
            return false;
        if (event->type() == QEvent::Show)
            windows.push_back({form->windowTitle(), form->Label->text(), form->ProgressBar->maximum(), {}});
        else if (event->type() == QEvent::UpdateRequest && !windows.empty() && form->windowHandle()
                 && form->windowHandle()->isExposed())
            notePainted(windows.back().paintedValues, form->ProgressBar->value());
        return false;
    }

private:
    // Keeps only changes, so repeated paint requests at one value add nothing: requests at 0, 0,
    // 1, 1, 2 give 0, 1, 2.
    static void notePainted(std::vector<int> &values, int value)
    {
        if (values.empty() || values.back() != value)
            values.push_back(value);
    }
};

// True while any top-level progress form still exists, meaning a step left its window open,
// including after it threw.
bool progressWindowLeft()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<TProgressForm1 *>(window))
            return true;
    }
    return false;
}

// C: and D: fixed drives, E: a CD-ROM, F: a CD-ROM drive without a disc, G: a
// network drive; no other letter.
class Upgrades : public testing::Test
{
protected:
    // F gets no folder and serial 0, the drive without a disc. The globals are built after the map
    // is written, and TearDown resets them, so each test starts with fresh globals.
    void SetUp() override
    {
        for (const char *folder : {"c", "d", "e", "g"})
            std::filesystem::create_directories(TestHostFolder() + '/' + folder);
        WriteDriveMap(DriveMapLine("C:", TestHostFolder() + "/c", "fixed", "0012ABCD", "System")
                      + DriveMapLine("D:", TestHostFolder() + "/d", "fixed", "1234ABCD", "Data")
                      + DriveMapLine("E:", TestHostFolder() + "/e", "cdrom", "5555AAAA", "Disc")
                      + DriveMapLine("F:", TestHostFolder() + "/f", "cdrom", "0", "")
                      + DriveMapLine("G:", TestHostFolder() + "/g", "remote,source=//nas/pics", "7777BBBB", ""));
        m_globals.emplace();
    }
    void TearDown() override { m_globals.reset(); }

    // Key paths below the settings root.
    static QString key(const QString &relative) { return SettingsRoot + u'\\' + relative; }

    // ASSERT inside a void helper only returns from the helper. A key that cannot be opened fails
    // the test, but the caller keeps running.
    static void writeValue(const QString &relative, const QString &name, const QString &value)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key(relative), true));
        registry.WriteString(name, value);
    }
    // The value, or nothing when the key or the value is missing.
    static std::optional<QString> readValue(const QString &relative, const QString &name)
    {
        TRegistry registry;
        // Opened without the create flag that writeValue passes, and a missing value answers
        // nullopt rather than an empty string.
        if (!registry.OpenKeyReadOnly(key(relative)) || !registry.ValueExists(name))
            return std::nullopt;
        return registry.ReadString(name);
    }
    // Checks the key itself, whatever values or subkeys it holds.
    static bool exists(const QString &relative) { return TRegistry().KeyExists(key(relative)); }

    // A folder's settings with a subfolder's, as the old layouts kept them.
    static void writeFolderKeys(const QString &relative)
    {
        // One value on the folder key and one on a Photos subkey, so a move must carry both the
        // key's values and its subkeys.
        writeValue(relative, QStringLiteral("AutoSave"), QStringLiteral("1"));
        writeValue(relative + QStringLiteral("\\Photos"), QStringLiteral("Sort"), QStringLiteral("3"));
    }
    static void expectFolderKeys(const QString &relative)
    {
        // The relative path is streamed with each failure to tell which folder lacks its values.
        EXPECT_EQ(readValue(relative, QStringLiteral("AutoSave")), QStringLiteral("1")) << relative.toStdString();
        EXPECT_EQ(readValue(relative + QStringLiteral("\\Photos"), QStringLiteral("Sort")), QStringLiteral("3"))
            << relative.toStdString();
    }

    static bool recorded(const char *version)
    {
        // A missing entry reads as the default 0, so a step counts as done only when its entry is
        // 1.
        return SettingsStore->ReadInteger(QStringLiteral("Updates"), QString::fromLatin1(version), 0) == 1;
    }
    static void record(const char *version)
    {
        // Lets a test begin at a later step as if the earlier ones had already run.
        SettingsStore->WriteInteger(QStringLiteral("Updates"), QString::fromLatin1(version), 1);
    }

private:
    // Optional, so SetUp can construct the scope after the drive map exists and TearDown can end
    // it before the next test.
    std::optional<GlobalsScope> m_globals;
};

} // namespace

TEST_F(Upgrades, OldDataMovesTheKeysOfFixedAndNetworkDrivesToTheirSerialNumbers)
{
    // Fixed C and D and network G map to their serials. CD-ROM E, disc-less F and the unmapped Q
    // lose their keys.
    const struct
    {
        const char *letter;
        const char *serial;   // where the keys go; nullptr when they are dropped
    } cases[] = {
        {"C", "0012ABCD"}, {"D", "1234ABCD"}, {"E", nullptr}, {"F", nullptr}, {"G", "7777BBBB"}, {"Q", nullptr},
    };
    for (const char *base : {"Folders", "Memos"}) {
        for (const auto &c : cases)
            writeFolderKeys(QStringLiteral("%1\\Drive %2").arg(base, c.letter));
    }
    // Old-layout sections, including the bare "Drive " key with no letter. All but Program are
    // expected to be removed.
    for (const char *section : {"Options", "Folders\\Drive ", "Thumbnail Wizard", "Program"})
        writeValue(QString::fromLatin1(section), QStringLiteral("x"), QStringLiteral("1"));

    UpgradeOldData();

    EXPECT_TRUE(recorded("2.0"));
    for (const char *base : {"Folders", "Memos"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(base) + " " + c.letter);
            EXPECT_FALSE(exists(QStringLiteral("%1\\Drive %2").arg(base, c.letter)));
            if (c.serial)
                expectFolderKeys(QStringLiteral("%1\\%2").arg(base, c.serial));
        }
        // E's serial is known, yet no key may appear under it. F's serial of 0 must not become a
        // zero-padded key either.
        EXPECT_FALSE(exists(QStringLiteral("%1\\5555AAAA").arg(base))) << "a CD-ROM's keys are dropped";
        EXPECT_FALSE(exists(QStringLiteral("%1\\00000000").arg(base))) << "a missing drive's keys are dropped";
    }
    for (const char *section : {"Options", "Folders\\Drive ", "Thumbnail Wizard"})
        EXPECT_FALSE(exists(QString::fromLatin1(section))) << section;
    // Program is the one old section the step keeps.
    EXPECT_TRUE(exists(QStringLiteral("Program")));
}

TEST_F(Upgrades, Beta2KeysMoveToTheirMarkedPlaces)
{
    // Only 2.0 is recorded, so this step runs as it would after the first step on a real store.
    record("2.0");
    // Expected under *Mapped\E afterwards, in both Folders and Memos.
    writeFolderKeys(QStringLiteral("Folders\\00000045"));
    writeFolderKeys(QStringLiteral("Memos\\00000045"));
    writeFolderKeys(QStringLiteral("Folders\\abcd1234\\Pics"));   // lower case: a share's server
    // A server key with its share as a subkey. Both move together into *Shared.
    writeFolderKeys(QStringLiteral("Folders\\server\\share"));
    writeFolderKeys(QStringLiteral("Memos\\server\\share"));
    // The Thumbnail Wizard subkey is renamed to *TnWiz, while the sibling Holiday stays as it is.
    writeFolderKeys(QStringLiteral("Folders\\1234ABCD\\Thumbnail Wizard"));
    writeFolderKeys(QStringLiteral("Folders\\1234ABCD\\Holiday"));
    // Already in the current form. It must stay where it is and not be treated as a server and
    // share again.
    writeFolderKeys(QStringLiteral("Folders\\*Shared\\nas\\pics"));

    UpgradeFrom20Beta2();

    EXPECT_TRUE(recorded("2.0 Beta 2"));
    expectFolderKeys(QStringLiteral("Folders\\*Mapped\\E"));
    expectFolderKeys(QStringLiteral("Memos\\*Mapped\\E"));
    expectFolderKeys(QStringLiteral("Folders\\*Shared\\abcd1234\\Pics"));
    // The server moves with its share below it, before the share's own turn.
    expectFolderKeys(QStringLiteral("Folders\\*Shared\\server\\share"));
    expectFolderKeys(QStringLiteral("Memos\\*Shared\\server\\share"));
    expectFolderKeys(QStringLiteral("Folders\\1234ABCD\\*TnWiz"));
    expectFolderKeys(QStringLiteral("Folders\\1234ABCD\\Holiday"));
    expectFolderKeys(QStringLiteral("Folders\\*Shared\\nas\\pics"));
    // "Folders\*Shared\share" would appear if the share were moved on its own after its server had
    // gone.
    for (const char *gone : {"Folders\\00000045", "Memos\\00000045", "Folders\\abcd1234", "Folders\\server",
                             "Memos\\server", "Folders\\*Shared\\share", "Folders\\1234ABCD\\Thumbnail Wizard"})
        EXPECT_FALSE(exists(QString::fromLatin1(gone))) << gone;
}

TEST_F(Upgrades, FinalDropsTheObsoleteSoundEvent)
{
    // Both earlier steps are recorded, so the final step is the only one that runs.
    record("2.0");
    record("2.0 Beta 2");
    TRegistry registry;
    ASSERT_TRUE(registry.CreateKey(QStringLiteral("AppEvents\\Schemes\\Apps\\ZILO\\Folder Tidy Complete\\.Current")));
    ASSERT_TRUE(registry.CreateKey(QStringLiteral("AppEvents\\Schemes\\Apps\\ZILO\\Load Complete\\.Current")));

    UpgradeTo20Final();

    EXPECT_TRUE(recorded("2.0 Final"));
    // The whole event key is deleted together with its .Current subkey, while other events of the
    // same application stay.
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("AppEvents\\Schemes\\Apps\\ZILO\\Folder Tidy Complete")));
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("AppEvents\\Schemes\\Apps\\ZILO\\Load Complete\\.Current")));
}

TEST_F(Upgrades, TheFirstTwoStepsShowTheirProgressLetterByLetter)
{
    const struct
    {
        void (*step)();
        const char *oldKey;    // one key for the step to convert
        const char *caption;   // nullptr for no window
    } cases[] = {
        {UpgradeOldData, "Folders\\Drive D", "Updating to V2.0"},
        {UpgradeFrom20Beta2, "Folders\\00000045", "Updating to V2.0 Beta 2"},
        {UpgradeTo20Final, nullptr, nullptr},
    };
    // 27 values, 0 through 26: one paint when the window is shown plus one after each of the 26
    // letters.
    std::vector<int> letterByLetter(27);
    std::iota(letterByLetter.begin(), letterByLetter.end(), 0);
    // Each step gets one key in the layout it converts. The final step has none and must show no
    // window.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption ? c.caption : "no window");
        if (c.oldKey)
            writeFolderKeys(QString::fromLatin1(c.oldKey));
        // A new watch per step, so windows shown by an earlier step are not counted.
        ProgressWatch watch;
        c.step();
        // The window must be gone by the time the step returns.
        EXPECT_FALSE(progressWindowLeft());
        if (!c.caption) {
            EXPECT_TRUE(watch.windows.empty());
            continue;
        }
        ASSERT_EQ(watch.windows.size(), 1u);
        EXPECT_EQ(watch.windows[0].caption, c.caption);
        EXPECT_EQ(watch.windows[0].text, "Please wait while ZILO updates existing information...");
        // The bar's range is 0 to 26, one unit per letter.
        EXPECT_EQ(watch.windows[0].maximum, 26);
        EXPECT_EQ(watch.windows[0].paintedValues, letterByLetter) << "painted when shown and after each letter";
    }
}

// A first start, or a store that only the current version wrote: nothing to
// convert, so no window, and every step is done with.
TEST_F(Upgrades, WithNothingToConvertNoWindowIsShown)
{
    // An empty store, and one that holds only current-layout keys. Every key of the second must
    // come through all three steps untouched.
    const std::vector<const char *> currentKeys[] = {
        {},
        {"Program", "Folders\\1234ABCD\\Pics", "Folders\\*Shared\\nas\\pics", "Folders\\*Mapped\\E\\Pics",
         "Memos\\0012ABCD\\Pics", "Folders\\1234ABCD\\Pics\\*TnWiz"},
    };
    for (const auto &keys : currentKeys) {
        SCOPED_TRACE(keys.size());
        // Clears the recorded steps so each pass runs all three from the start.
        SettingsStore->EraseSection(QStringLiteral("Updates"));
        for (const char *key : keys)
            writeFolderKeys(QString::fromLatin1(key));
        ProgressWatch watch;
        UpgradeOldData();
        UpgradeFrom20Beta2();
        UpgradeTo20Final();
        EXPECT_TRUE(watch.windows.empty());
        EXPECT_TRUE(recorded("2.0"));
        EXPECT_TRUE(recorded("2.0 Beta 2"));
        EXPECT_TRUE(recorded("2.0 Final"));
        for (const char *key : keys)
            expectFolderKeys(QString::fromLatin1(key));
    }
}

// A later step never runs before the one it builds on (a Beta 2 pass over
// the oldest layout would take "Drive D" for a share), and none runs twice.
TEST_F(Upgrades, StepsRunOnceAndInOrder)
{
    writeFolderKeys(QStringLiteral("Folders\\Drive D"));
    // With 2.0 unrecorded, the later steps neither convert nor record anything, so the
    // oldest-layout key is still there afterwards.
    UpgradeFrom20Beta2();
    UpgradeTo20Final();
    EXPECT_FALSE(recorded("2.0 Beta 2"));
    EXPECT_FALSE(recorded("2.0 Final"));
    expectFolderKeys(QStringLiteral("Folders\\Drive D"));

    // In order this time: D reaches its serial, and the Beta 2 step finds no "Drive D" to take for
    // a share.
    UpgradeOldData();
    UpgradeFrom20Beta2();
    UpgradeTo20Final();
    EXPECT_TRUE(recorded("2.0"));
    EXPECT_TRUE(recorded("2.0 Beta 2"));
    EXPECT_TRUE(recorded("2.0 Final"));
    expectFolderKeys(QStringLiteral("Folders\\1234ABCD"));
    EXPECT_FALSE(exists(QStringLiteral("Folders\\*Shared\\Drive D")));

    // Keys that each step would convert, written after all three have run.
    writeFolderKeys(QStringLiteral("Folders\\Drive E"));
    writeFolderKeys(QStringLiteral("Folders\\00000045"));
    // An event key of the kind the final step deletes.
    TRegistry().CreateKey(QStringLiteral("AppEvents\\Schemes\\Apps\\ZILO\\Folder Tidy Complete"));
    // Every step is recorded already, so none of the three keys written above is touched.
    UpgradeOldData();
    UpgradeFrom20Beta2();
    UpgradeTo20Final();
    expectFolderKeys(QStringLiteral("Folders\\Drive E"));
    expectFolderKeys(QStringLiteral("Folders\\00000045"));
    EXPECT_TRUE(TRegistry().KeyExists(QStringLiteral("AppEvents\\Schemes\\Apps\\ZILO\\Folder Tidy Complete")));
}

// A copy that the store refuses keeps the old key, and the step is not
// recorded, so it runs again at the next start and then converts the key.
TEST_F(Upgrades, AFailedCopyKeepsTheOldKeyAndTheStepRunsAgain)
{
    writeFolderKeys(QStringLiteral("Folders\\Drive D"));
    {
        // Writes of the Sort value are refused for this scope. That is the value on the Photos
        // subkey, so the copy fails partway and the step throws.
        RefusedRegistryWrites refused("Sort");
        EXPECT_THROW(UpgradeOldData(), ERegistryException);
    }
    // Even when the step throws, its progress window must be closed.
    EXPECT_FALSE(progressWindowLeft());
    EXPECT_FALSE(recorded("2.0"));
    expectFolderKeys(QStringLiteral("Folders\\Drive D"));
    // No partial target is left behind: the new key is absent, not merely missing Sort.
    EXPECT_FALSE(exists(QStringLiteral("Folders\\1234ABCD")));

    // The refusal has ended, so the same unrecorded step now runs through and converts the key.
    UpgradeOldData();
    EXPECT_TRUE(recorded("2.0"));
    expectFolderKeys(QStringLiteral("Folders\\1234ABCD"));
    EXPECT_FALSE(exists(QStringLiteral("Folders\\Drive D")));
}

// A new name that is taken already is never overwritten, and the old key
// stays rather than being lost.
TEST_F(Upgrades, AKeyWhoseNewNameIsTakenStays)
{
    writeFolderKeys(QStringLiteral("Folders\\Drive D"));
    // The target already holds AutoSave 0. After the step it still reads 0, the old key keeps both
    // its values, and the step is still recorded.
    writeValue(QStringLiteral("Folders\\1234ABCD"), QStringLiteral("AutoSave"), QStringLiteral("0"));

    UpgradeOldData();

    EXPECT_TRUE(recorded("2.0"));
    expectFolderKeys(QStringLiteral("Folders\\Drive D"));
    EXPECT_EQ(readValue(QStringLiteral("Folders\\1234ABCD"), QStringLiteral("AutoSave")), QStringLiteral("0"));
}
