/*
 * Tests case-blind name lookup in one host folder and the path mapping that uses it. Each test
 * writes files into one Pics folder and checks which spelling a lookup returns. settle moves the
 * folder's times a minute back, so that the next outside change gives the folder a new stamp. The
 * last test changes the folder only through the program's own calls, with no settle between
 * changes.
 */
#include <platform/Files.h>
#include <platform/FolderNameIndex.h>
#include <platform/HostPath.h>
#include <platform/Stream.h>

#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

std::string folder()
{
    return TestHostFolder() + "/Pics";
}

// Puts the folder's change back in the past, as it is for a folder nobody
// touched for a while: a change now then gives it another stamp even where
// the clock ticks coarsely.
void settle()
{
    // utimensat takes access time, then modification time; both go one minute back, so a change
    // within the same coarse clock tick still gives the folder a new stamp.
    const timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder().c_str(), past, 0), 0);
}

// Gives the Windows path of a name in the test folder, so a lookup can be asked as the program's
// callers would ask it.
std::string windows(const char *name)
{
    return WindowsPathFromHost(folder() + "/" + name);
}

} // namespace

TEST(CaseBlindNameInFolder, AnswersTheFirstSpellingInByteOrder)
{
    std::filesystem::create_directories(folder());
    // The three spellings differ only in case. Uppercase bytes sort before lowercase, so PHOTO.jpg
    // comes first and answers every case of photo.jpg.
    for (const char *name : {"photo.jpg", "Photo.JPG", "PHOTO.jpg", "other.png"})
        WriteHostFile(folder() + "/" + name, "x");
    // An empty found string means no match, so both a missing name and '.' get no answer.
    const struct { const char *asked; const char *found; } cases[] = {
        {"photo.JPG", "PHOTO.jpg"},
        {"OTHER.PNG", "other.png"},
        {"missing.jpg", ""},
        {".", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CaseBlindNameInFolder(folder(), c.asked), c.found) << c.asked;
    EXPECT_EQ(CaseBlindNameInFolder(TestHostFolder() + "/none", "photo.jpg"), "");
}

TEST(CaseBlindNameInFolder, SeesWhatAnotherProgramChanged)
{
    std::filesystem::create_directories(folder());
    WriteHostFile(folder() + "/old.jpg", "x");
    // Once the stamp is a minute old, the write below changes it, so a lookup cannot keep
    // answering from the listing it reads now.
    settle();
    EXPECT_EQ(CaseBlindNameInFolder(folder(), "NEW.JPG"), "");

    WriteHostFile(folder() + "/new.jpg", "x");
    EXPECT_EQ(CaseBlindNameInFolder(folder(), "NEW.JPG"), "new.jpg") << "a name made since";
    settle();
    EXPECT_EQ(CaseBlindNameInFolder(folder(), "NEW.JPG"), "new.jpg");

    std::filesystem::remove(folder() + "/new.jpg");
    EXPECT_EQ(CaseBlindNameInFolder(folder(), "NEW.JPG"), "") << "a name removed since";

    // Path lookups answered from the index see the same changes.
    settle();
    EXPECT_EQ(HostPathFromWindows(windows("OLD.JPG")), folder() + "/old.jpg");
    std::filesystem::rename(folder() + "/old.jpg", folder() + "/Old.JPG");
    EXPECT_EQ(HostPathFromWindows(windows("old.jpg")), folder() + "/Old.JPG") << "a name renamed since";
    settle();
    WriteHostFile(folder() + "/old.jpg", "x");
    // Once both old.jpg and Old.JPG exist, the exact spelling wins over the case-blind match.
    EXPECT_EQ(HostPathFromWindows(windows("old.jpg")), folder() + "/old.jpg") << "the exact spelling made since";
}

// The program's own changes keep the names current without a new listing:
// each lookup after one finds exactly what the folder holds.
TEST(CaseBlindNameInFolder, FollowsTheProgramsOwnChanges)
{
    std::filesystem::create_directories(folder());
    WriteHostFile(folder() + "/a.jpg", "x");
    settle();
    // This lookup reads the folder once; every later change goes through the program's own calls,
    // with no settle.
    EXPECT_EQ(HostPathFromWindows(windows("A.JPG")), folder() + "/a.jpg");

    ASSERT_TRUE(MoveFileA(windows("a.jpg").c_str(), windows("b.jpg").c_str()));
    EXPECT_EQ(HostPathFromWindows(windows("B.JPG")), folder() + "/b.jpg");
    // A name with no match keeps the spelling asked, so A.JPG coming back as asked shows that
    // a.jpg has left.
    EXPECT_EQ(HostPathFromWindows(windows("A.JPG")), folder() + "/A.JPG") << "the old name is gone";

    ASSERT_TRUE(CreateDirectoryA(windows("Sub").c_str(), nullptr));
    EXPECT_EQ(HostPathFromWindows(windows("SUB")), folder() + "/Sub");
    ASSERT_TRUE(RemoveDirectoryA(windows("Sub").c_str()));
    EXPECT_EQ(HostPathFromWindows(windows("SUB")), folder() + "/SUB");

    ASSERT_TRUE(SaveFileSafely(QString::fromStdString(windows("c.txt")), "c", TLinkPolicy::ReplaceLinks));
    EXPECT_EQ(HostPathFromWindows(windows("C.TXT")), folder() + "/c.txt");
    ASSERT_TRUE(DeleteFileA(windows("c.txt").c_str()));
    EXPECT_EQ(HostPathFromWindows(windows("C.TXT")), folder() + "/C.TXT");
    EXPECT_EQ(HostPathFromWindows(windows("B.JPG")), folder() + "/b.jpg");

    ASSERT_TRUE(CreateDirectoryA(windows("Other").c_str(), nullptr));
    // Other is still empty, so B.JPG there keeps its asked spelling until the move puts b.jpg into
    // Other.
    EXPECT_EQ(HostPathFromWindows(windows("OTHER/B.JPG")), folder() + "/Other/B.JPG");
    ASSERT_TRUE(MoveFileA(windows("b.jpg").c_str(), windows("Other/b.jpg").c_str()));
    EXPECT_EQ(HostPathFromWindows(windows("OTHER/B.JPG")), folder() + "/Other/b.jpg") << "moved into another folder";
    EXPECT_EQ(HostPathFromWindows(windows("B.JPG")), folder() + "/B.JPG") << "and gone from its own";
}
