/*
 * Tests that desktop entries are written, quoted, found and read back by the functions under test,
 * which take drive-letter paths made from host paths by WindowsPathFromHost. The Exec test runs
 * DesktopExecLine and SplitDesktopExec as a pair: each case checks both the exact quoted text and
 * that splitting it yields the program followed by its arguments. The DesktopEntries fixture keeps
 * its program in a folder whose name holds a blank and an apostrophe. It writes entries into the
 * applications folder under the FakeDesktop root, then checks the result as host files.
 */
#include <platform/DesktopEntry.h>
#include <platform/HostPath.h>

#include "../FakeDesktop.h"
#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Turns a host path into the drive-letter form the functions under test take.
std::string windows(const std::string &host)
{
    return WindowsPathFromHost(host);
}

TEST(DesktopExec, QuotesWhatTheRulesReserveAndSplitsBack)
{
    struct Case
    {
        std::string program;
        std::vector<std::string> arguments;
        std::string line;
    };
    // A plain path stays bare, and a blank or an apostrophe forces double quotes. A percent sign
    // in the program is doubled even without quotes, while the %f in browsefile=%f passes through
    // unchanged. Inside quotes, a dollar sign, backtick, double quote or backslash each gets a
    // backslash before it. The empty last argument comes out as two quote marks, so splitting
    // keeps it as an empty string instead of dropping it.
    const Case cases[] = {
        {"/opt/zilo/Zilo", {}, "/opt/zilo/Zilo"},
        {"/home/u/My Programs/Zilo", {"browsefile=%f"}, "\"/home/u/My Programs/Zilo\" browsefile=%f"},
        {"/home/u/Vantrel's Image Organiser/Splash", {}, "\"/home/u/Vantrel's Image Organiser/Splash\""},
        {"/a/100%/Zilo", {"x"}, "/a/100%%/Zilo x"},
        {"/a/$HOME`x`/Zilo", {"say \"hi\"", "back\\slash", ""},
         "\"/a/\\$HOME\\`x\\`/Zilo\" \"say \\\"hi\\\"\" \"back\\\\slash\" \"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        const std::string line = DesktopExecLine(c.program, c.arguments);
        EXPECT_EQ(line, c.line);
        const auto split = SplitDesktopExec(line);
        ASSERT_TRUE(split);
        std::vector<std::string> expected{c.program};
        expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(*split, expected);
    }
    // Splitting fails on a quote that is never closed, and on a backslash inside quotes before a
    // character that needs no escaping, here the letter e.
    EXPECT_FALSE(SplitDesktopExec("\"/open/quote"));
    EXPECT_FALSE(SplitDesktopExec("\"/bad\\escape\""));
}

class DesktopEntries : public testing::Test
{
protected:
    FakeDesktop m_desktop;
    // A folder with a blank and an apostrophe, as the product's own has.
    std::string m_folder = TestHostFolder() + "/Vantrel's Image Organiser";
    std::string m_applications = m_desktop.root() + "/data/applications";

    void SetUp() override { fs::create_directories(m_folder); }

    // Sets only the name, program, working folder and icon, each in drive-letter form; tests add
    // arguments, types and flags themselves.
    DesktopEntry shortcut(const std::string &name) const
    {
        DesktopEntry entry;
        entry.name = name;
        entry.program = windows(m_folder + "/Splash");
        entry.workingFolder = windows(m_folder);
        entry.icon = windows(m_folder + "/Zilo.png");
        return entry;
    }
};

TEST_F(DesktopEntries, WrittenEntryIsValidRunnableAndReadsBack)
{
    DesktopEntry entry = shortcut("Vantrel's Image Organiser");
    entry.arguments = {"browsefile=%f"};
    entry.mimeTypes = {"application/x-zilo.browsefile", "image/jpeg"};
    entry.categories = {"Graphics", "Viewer"};
    entry.noDisplay = true;
    // The entry is written through a drive-letter path with a backslash, while the checks below
    // read the same file by its host path.
    const std::string path = windows(m_applications) + "\\zilo.desktop";
    ASSERT_TRUE(WriteDesktopEntry(path, entry));

    const std::string host = m_applications + "/zilo.desktop";
    const QByteArray text = ReadHostFile(host);
    // Exec must carry the host path, quoted because the folder holds a blank and an apostrophe,
    // not the drive-letter path the entry was given.
    EXPECT_TRUE(text.contains("Exec=\"" + QByteArray::fromStdString(m_folder) + "/Splash\" browsefile=%f\n")) << text.constData();
    EXPECT_TRUE(text.contains("Path=" + QByteArray::fromStdString(m_folder) + "\n"));
    struct stat info;
    ASSERT_EQ(::stat(host.c_str(), &info), 0);
    // The written file must be executable by its owner.
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    // A verdict from validate must be zero; when validate yields none, this check is skipped.
    if (const auto verdict = FakeDesktop::validate(host)) {
        EXPECT_EQ(*verdict, 0);
    }

    // Reading by the drive-letter path must give back every field, with program and folders in
    // drive-letter form again.
    const auto read = ReadDesktopEntry(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, entry.name);
    EXPECT_EQ(read->program, entry.program);
    EXPECT_EQ(read->arguments, entry.arguments);
    EXPECT_EQ(read->workingFolder, entry.workingFolder);
    EXPECT_EQ(read->icon, entry.icon);
    EXPECT_EQ(read->mimeTypes, entry.mimeTypes);
    EXPECT_EQ(read->categories, entry.categories);
    EXPECT_TRUE(read->noDisplay);
}

TEST_F(DesktopEntries, FoundByTheirNameNotTheirFileName)
{
    const std::string folder = windows(m_applications);
    ASSERT_TRUE(WriteDesktopEntry(folder + "\\b.desktop", shortcut("ZILO")));
    ASSERT_TRUE(WriteDesktopEntry(folder + "\\ZILO.desktop", shortcut("Something else")));
    ASSERT_TRUE(WriteDesktopEntry(folder + "\\a.desktop", shortcut("ZILO")));
    WriteHostFile(m_applications + "/c.desktop", "[Other Group]\nName=ZILO\n");
    WriteHostFile(m_applications + "/d.txt", "[Desktop Entry]\nName=ZILO\n");
    // Only the Name key counts, matched exactly and with case. b.desktop and a.desktop match, but
    // ZILO.desktop does not. c.desktop is skipped because its Name is not under [Desktop Entry],
    // and d.txt because it lacks the .desktop suffix. The result is sorted by path.
    EXPECT_EQ(FindDesktopEntries(folder, "ZILO"),
              (std::vector<std::string>{folder + "\\a.desktop", folder + "\\b.desktop"}));
    // The lower-case name finds nothing, so the match is case-sensitive.
    EXPECT_TRUE(FindDesktopEntries(folder, "zilo").empty());
}

TEST_F(DesktopEntries, ReaderRefusesWhatIsNoEntry)
{
    // A file padded with 70 KiB of filler, an entry without a Name key and a path with no file all
    // read as nothing.
    WriteHostFile(m_folder + "/big.desktop", "[Desktop Entry]\nName=x\n" + QByteArray(70 * 1024, '#'));
    WriteHostFile(m_folder + "/noname.desktop", "[Desktop Entry]\nExec=/bin/true\n");
    for (const char *name : {"big.desktop", "noname.desktop", "missing.desktop"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadDesktopEntry(windows(m_folder) + '\\' + name));
    }
}

TEST_F(DesktopEntries, SpecialFoldersAreTheDesktopsOwn)
{
    // CSIDL_PROGRAMS resolves to the fake desktop's applications folder. DesktopEntryFileName
    // turns both the slash and the newline into underscores, then appends .desktop.
    EXPECT_EQ(SpecialFolderPath(CSIDL_PROGRAMS), windows(m_applications));
    EXPECT_EQ(DesktopEntryFileName("a/b\nc"), "a_b_c.desktop");
}

} // namespace
