/*
 * Checks how the Open With list is read from the settings store and shown in the browse window.
 * Helpers write a Count value and numbered Name/App pairs into the applications section.
 * LoadApplicationList or TOpenWithList reads them back, and the results are compared as
 * caption/command pairs. The menu tests open a browse window with the program's tools registered
 * and find its Open With menu. They trigger entries: the internal viewer entry reaches a recording
 * viewer hook, and a stored program runs a logging script whose log is read back. Menus change
 * only when the coordinator reloads them.
 */
#include "../FakeDesktop.h"
#include "../Source/GlobTestSupport.h"
#include "../TestSupport.h"
#include "../windows/BrowseFormTestSupport.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/Thumbnail.h>
#include <Source/tools/OpenWith.h>
#include <Source/tools/RegisterTools.h>
#include <Source/windows/ToolHost.h>
#include <lib/SafeRegIniFile.h>
#include <platform/HostPath.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<QString, QString>>;   // caption, command

// Turns loaded applications into plain caption/command pairs, in order, so a whole list is checked
// with one EXPECT_EQ.
Entries entriesOf(const std::vector<OpenWithApplication> &applications)
{
    Entries entries;
    for (const OpenWithApplication &application : applications)
        entries.emplace_back(application.caption.ToAnsiString(), application.command.ToAnsiString());
    return entries;
}

void writeValue(const QString &name, const QString &value)
{
    SettingsStore->WriteString(QString::fromLatin1(ApplicationsSection), name, value);
}

// The count is written exactly as given rather than taken from entries.size(), so a case can store
// a count that disagrees with its entries or is not a number at all. Keys are numbered from 1:
// entries[0] goes to Name1 and App1.
void store(const QString &count, const Entries &entries)
{
    writeValue(QStringLiteral("Count"), count);
    for (size_t i = 0; i < entries.size(); ++i) {
        writeValue(QStringLiteral("Name%1").arg(i + 1), entries[i].first);
        writeValue(QStringLiteral("App%1").arg(i + 1), entries[i].second);
    }
}

// The two built-in pairs as the loader appends them; their commands start with a hash, unlike the
// host program path below.
const std::pair<QString, QString> Registered{QStringLiteral("&Registered Association"), QStringLiteral("#Registered")};
const std::pair<QString, QString> Internal{QStringLiteral("Internal &Viewer"), QStringLiteral("#Internal")};
const std::pair<QString, QString> Gimp{QStringLiteral("GIMP"), QStringLiteral("Z:\\usr\\bin\\gimp")};

TEST(OpenWithList, KeepsTheStoredEntriesAndTheTwoBuiltInOnes)
{
    GlobalsScope globals;
    // The expectations fix the loader's rules. Stored entries keep their order, and entries past
    // Count or without a command are dropped. A negative or non-numeric count reads as none, and a
    // nameless entry takes its command as caption. A built-in pair is appended unless that same
    // caption and command were read, so "Shell" with #Registered still gets Registered appended.
    const struct
    {
        const char *what;
        QString count;
        Entries stored;
        Entries expected;
    } cases[] = {
        {"an empty store", QString(), {}, {Registered, Internal}},
        {"a program alone", QStringLiteral("1"), {Gimp}, {Gimp, Registered, Internal}},
        {"one built-in entry alone gets both appended, so it stands twice", QStringLiteral("1"),
         {{QStringLiteral("Shell"), QStringLiteral("#Registered")}},
         {{QStringLiteral("Shell"), QStringLiteral("#Registered")}, Registered, Internal}},
        {"both built-in entries stay where they are", QStringLiteral("3"), {Internal, Gimp, Registered},
         {Internal, Gimp, Registered}},
        {"a count past the stored entries", QStringLiteral("5"), {Gimp}, {Gimp, Registered, Internal}},
        {"a count smaller than the entries", QStringLiteral("1"), {Gimp, Internal, Registered},
         {Gimp, Registered, Internal}},
        {"a negative count", QStringLiteral("-4"), {Gimp}, {Registered, Internal}},
        {"a count that is no number", QStringLiteral("many"), {Gimp}, {Registered, Internal}},
        {"an entry without its command is left out", QStringLiteral("2"),
         {{QStringLiteral("Lost"), QString()}, Gimp}, {Gimp, Registered, Internal}},
        {"an entry without its name shows its command", QStringLiteral("1"), {{QString(), Gimp.second}},
         {{Gimp.second, Gimp.second}, Registered, Internal}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an erased section; a null count stores nothing at all, not even a
        // Count key, which is what the empty-store case needs.
        SettingsStore->EraseSection(QString::fromLatin1(ApplicationsSection));
        if (!c.count.isNull())
            store(c.count, c.stored);
        EXPECT_EQ(entriesOf(LoadApplicationList()), c.expected);
    }
}

// A damaged or hostile count would read the store two billion times.
TEST(OpenWithList, ReadsNoFurtherThanTheLimitWhateverTheCount)
{
    GlobalsScope globals;
    // Count is the largest 32-bit int. Only Gimp at 1, the entry at MaxApplicationCount and the
    // one just past it exist. The expected list shows that reading stops at the limit and skips
    // the gap between without failing.
    store(QStringLiteral("2147483647"), {Gimp});
    writeValue(QStringLiteral("Name%1").arg(MaxApplicationCount), QStringLiteral("Last"));
    writeValue(QStringLiteral("App%1").arg(MaxApplicationCount), QStringLiteral("Z:\\usr\\bin\\last"));
    writeValue(QStringLiteral("Name%1").arg(MaxApplicationCount + 1), QStringLiteral("Beyond"));
    writeValue(QStringLiteral("App%1").arg(MaxApplicationCount + 1), QStringLiteral("Z:\\usr\\bin\\beyond"));
    EXPECT_EQ(entriesOf(LoadApplicationList()),
              (Entries{Gimp, {QStringLiteral("Last"), QStringLiteral("Z:\\usr\\bin\\last")}, Registered, Internal}));
}

TEST(OpenWithList, OpenUsesTheFirstEntry)
{
    GlobalsScope globals;
    TOpenWithList list;
    // With nothing stored the loader's first entry is the registered association, so that is what
    // Open uses.
    EXPECT_EQ(list.firstApplication(), CString(RegisteredApplication)) << "an empty store";
    store(QStringLiteral("3"), {Internal, Gimp, Registered});
    // The first stored row wins even when it is a built-in one rather than a program.
    EXPECT_EQ(list.firstApplication(), CString(InternalViewerApplication));
    store(QStringLiteral("1"), {Gimp});
    EXPECT_EQ(list.firstApplication(), CString("Z:\\usr\\bin\\gimp"));
}

// The viewer windows: each opened path is kept.
class RecordingViewer : public ViewerHooks
{
public:
    // Installs itself as the viewer hook for its whole lifetime and clears the hook on
    // destruction, so no later code calls a destroyed recorder.
    RecordingViewer() { SetViewerHooks(this); }
    ~RecordingViewer() override { SetViewerHooks(nullptr); }
    void openViewer(const CPath &path) override { opened.push_back(path.ToAnsiString()); }

    std::vector<QString> opened;
};

// The browse window with the program's own tools registered.
class OpenWithMenuTest : public BrowseFormTest
{
protected:
    void SetUp() override
    {
        BrowseFormTest::SetUp();
        RegisterTools();
    }
    void TearDown() override
    {
        // Every tool index below ToolCount is unregistered, so the next test starts without the
        // tools SetUp registered.
        for (size_t tool = 0; tool < ToolCount; ++tool)
            UnregisterTool(Tool(tool));
        BrowseFormTest::TearDown();
    }

    // The browse window's Open With menu of the Image menu (the first made).
    static QMenu *openWithMenu(TBrowseForm1 *form)
    {
        // Compares the title with its ampersand, as set on the menu; returns null when no menu
        // matches, which callers assert against.
        for (QMenu *menu : form->findChildren<QMenu *>()) {
            if (menu->title() == QStringLiteral("Open Wit&h"))
                return menu;
        }
        return nullptr;
    }
    static QStringList captions(QMenu *menu)
    {
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        return texts;
    }
};

TEST_F(OpenWithMenuTest, TheBrowseWindowOffersTheListAndEachEntryOpensTheSelection)
{
    // The logging program sits at a host path containing a space, and its Windows path becomes the
    // only stored command.
    const std::string programLog = TestHostFolder() + "/program.log";
    const std::string program = TestHostFolder() + "/my viewer";
    FakeDesktop::writeLoggingProgram(program, programLog);
    store(QStringLiteral("1"), {{QStringLiteral("My &Viewer"), QString::fromStdString(WindowsPathFromHost(program))}});

    const CPath full = pictureFolder("Full", 2);
    TBrowseForm1 *form = open(full, 2);
    // Exactly one thumbnail, number 1 (file p001.jpg), is selected, and UpdateCommandStates
    // recomputes the menu's enabled state for it.
    form->ThumbBox->ChangeSelection(TThumbBox::SelectNone);
    form->ThumbBox->Thumbnail(1)->SetSelected(true);
    form->UpdateCommandStates();
    QMenu *menu = openWithMenu(form);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    ASSERT_EQ(captions(menu), (QStringList{QStringLiteral("My &Viewer"), QStringLiteral("&Registered Association"),
                                           QStringLiteral("Internal &Viewer")}));

    RecordingViewer viewer;
    // Index 2 is Internal Viewer, after the stored entry and Registered; it hands the selected
    // picture's Windows path to the viewer hook.
    menu->actions()[2]->trigger();
    EXPECT_EQ(viewer.opened, (std::vector<QString>{windows("Full/p001.jpg").ToAnsiString()}));

    menu->actions()[0]->trigger();
    // The script logs its argument, so the log holds the selection's host path followed by a
    // newline once waitForFile finds it.
    EXPECT_EQ(FakeDesktop::waitForFile(programLog), QByteArray::fromStdString(host("Full/p001.jpg") + "\n"));
    // Neither launch raised a message box.
    EXPECT_TRUE(boxes.empty());
}

// A change of the list reaches the menus when they are reloaded, as the
// preferences do after OK.
TEST_F(OpenWithMenuTest, AReloadShowsTheChangedList)
{
    const CPath full = pictureFolder("Full", 1);
    TBrowseForm1 *form = open(full, 1);
    QMenu *menu = openWithMenu(form);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu), (QStringList{QStringLiteral("&Registered Association"), QStringLiteral("Internal &Viewer")}));
    store(QStringLiteral("3"), {Internal, Gimp, Registered});
    // The same menu pointer is checked after the reload, so the menu is refilled in place and now
    // follows the stored order.
    coordinator->ReloadOpenWithMenus();
    EXPECT_EQ(captions(menu), (QStringList{QStringLiteral("Internal &Viewer"), QStringLiteral("GIMP"),
                                           QStringLiteral("&Registered Association")}));
}

} // namespace
