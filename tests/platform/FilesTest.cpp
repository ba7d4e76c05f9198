/*
 * Tests the Win32-style file functions and a few host helpers against real host files reached
 * through drive letters. The fixture's drive map points D: and W: at the same host folder, with W:
 * marked read-only: writing through W: must fail with ERROR_WRITE_PROTECT while the same file
 * stays reachable through D:. Tests build files, hard and symbolic links, FIFOs and permissions
 * with POSIX calls, call the functions by drive-letter path, and check both the result and
 * GetLastError. Host reads then confirm that refused calls changed nothing. Names match without
 * regard to case, and renames and copies never replace an existing file, not even the same file
 * under another name.
 */
#include <platform/Files.h>
#include <platform/HostFiles.h>

#include "../DriveMapLines.h"
#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// D: is a folder of the test; W: is the same folder, write-protected.
class Files : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a folder holding a.txt containing alpha, a dot-file and an empty
        // Sub.
        m_root = TestHostFolder() + "/d";
        fs::create_directories(m_root + "/Sub");
        WriteHostFile(m_root + "/a.txt", "alpha");
        WriteHostFile(m_root + "/.hidden", "h");
        WriteDriveMap(DriveMapLine("D:", m_root, "fixed", "1", "") + DriveMapLine("W:", m_root, "cdrom,readonly", "2", ""));
    }

    // Turns a name relative to the drive's root into its host path, so checks bypass the functions
    // under test.
    std::string host(const std::string &name) const { return m_root + '/' + name; }

    // The names in the drive's folder, to see that nothing was left behind.
    std::set<std::string> namesIn(const std::string &folder) const
    {
        std::set<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string m_root;
};

// Returns the modification time with nanoseconds, so copies and moves can be compared to the
// nanosecond.
timespec statTime(const std::string &path)
{
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

void setTimes(const std::string &path, time_t seconds, long nanoseconds)
{
    // Access and modification times are both set, at nanosecond precision, so the tests can see
    // them carried over.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST_F(Files, Attributes)
{
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0666), 0);
    WriteHostFile(host("locked.txt"), "l");
    ASSERT_EQ(::chmod(host("locked.txt").c_str(), 0444), 0);

    // A regular file reads as archive, and a dot-file adds hidden. A file without write
    // permission, or any file on W:, adds read-only. Folders read as directory, plus read-only on
    // W:. Case and a trailing backslash don't matter. A FIFO is access denied. A missing last part
    // is file-not-found, while a missing or non-folder middle part, an unmapped drive or a
    // relative path is path-not-found.
    const struct { const char *path; DWORD attributes; DWORD error; } cases[] = {
        {"D:\\a.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
        {"d:\\A.TXT", FILE_ATTRIBUTE_ARCHIVE, 0},
        {"D:\\Sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"D:\\sub\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"D:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"D:\\.hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
        {"D:\\locked.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
        {"W:\\a.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
        {"W:\\Sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, 0},
        {"D:\\pipe", INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED},
        {"D:\\absent.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"D:\\absent\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"D:\\a.txt\\b", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"Q:\\a.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"a.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing the error first keeps a code from an earlier case from passing; only failing
        // cases check it.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST_F(Files, ReadOnlyAttributeIsSetAndClearedAndGuardsDelete)
{
    ASSERT_TRUE(SetFileAttributesA("D:\\a.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("D:\\a.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    // Once read-only, the file can't be deleted: access denied, and the host file remains.
    EXPECT_FALSE(DeleteFileA("D:\\a.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(HostFileExists(host("a.txt")));

    // FILE_ATTRIBUTE_NORMAL clears read-only and leaves archive, after which the delete works.
    ASSERT_TRUE(SetFileAttributesA("D:\\a.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("D:\\a.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFileA("D:\\a.txt"));
    EXPECT_FALSE(HostFileExists(host("a.txt")));

    // On the write-protected drive even an attribute change is refused.
    EXPECT_FALSE(SetFileAttributesA("W:\\Sub", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
}

TEST_F(Files, CreateAndRemoveFolders)
{
    EXPECT_TRUE(CreateDirectoryA("D:\\New Folder", nullptr));
    // A folder made with one spelling is found with another.
    EXPECT_EQ(GetFileAttributesA("D:\\new folder"), FILE_ATTRIBUTE_DIRECTORY);

    // Creating over any existing name, whether folder, file or root, is already-exists. A missing
    // parent or an unmapped drive is path-not-found.
    const struct { const char *path; DWORD error; } refusedCreates[] = {
        {"D:\\SUB", ERROR_ALREADY_EXISTS},   {"D:\\A.TXT", ERROR_ALREADY_EXISTS},
        {"D:\\", ERROR_ALREADY_EXISTS},      {"D:\\absent\\x", ERROR_PATH_NOT_FOUND},
        {"W:\\Other", ERROR_WRITE_PROTECT}, {"Q:\\x", ERROR_PATH_NOT_FOUND},
    };
    for (const auto &c : refusedCreates) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(CreateDirectoryA(c.path, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // W: shares D:'s folder, so the refused create there must leave nothing on the host.
    EXPECT_FALSE(HostFileExists(host("Other")));

    WriteHostFile(host("Sub/inside.txt"), "i");
    // Removal refuses a non-empty folder, a file with ERROR_DIRECTORY, the root with access
    // denied, a missing folder, and any folder on W:, even one that exists.
    const struct { const char *path; DWORD error; } refusedRemoves[] = {
        {"D:\\Sub", ERROR_DIR_NOT_EMPTY},     {"D:\\a.txt", ERROR_DIRECTORY},
        {"D:\\", ERROR_ACCESS_DENIED},        {"D:\\absent", ERROR_FILE_NOT_FOUND},
        {"W:\\New Folder", ERROR_WRITE_PROTECT},
    };
    for (const auto &c : refusedRemoves) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(RemoveDirectoryA(c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(HostFileExists(m_root));
    EXPECT_TRUE(RemoveDirectoryA("D:\\NEW FOLDER"));
    EXPECT_FALSE(HostFileExists(host("New Folder")));
}

TEST_F(Files, DeleteRefusals)
{
    // A folder is access denied, a missing file and a missing folder on the way get different
    // errors, and W: is refused although a.txt exists there.
    const struct { const char *path; DWORD error; } cases[] = {
        {"D:\\Sub", ERROR_ACCESS_DENIED},
        {"D:\\absent.txt", ERROR_FILE_NOT_FOUND},
        {"D:\\absent\\x.txt", ERROR_PATH_NOT_FOUND},
        {"W:\\a.txt", ERROR_WRITE_PROTECT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(DeleteFileA(c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ReadHostFile(host("a.txt")), "alpha");
}

TEST_F(Files, RenameNeverReplacesAnExistingName)
{
    WriteHostFile(host("b.txt"), "bravo");
    // A taken target is already-exists in every form: another file, the same name in other case,
    // or a folder, in either direction. A drive's root can't be moved at all.
    const struct { const char *from; const char *to; DWORD error; } cases[] = {
        {"D:\\a.txt", "D:\\b.txt", ERROR_ALREADY_EXISTS},
        {"D:\\a.txt", "D:\\B.TXT", ERROR_ALREADY_EXISTS},
        {"D:\\a.txt", "D:\\Sub", ERROR_ALREADY_EXISTS},
        {"D:\\Sub", "D:\\b.txt", ERROR_ALREADY_EXISTS},
        {"D:\\absent.txt", "D:\\c.txt", ERROR_FILE_NOT_FOUND},
        {"D:\\a.txt", "D:\\absent\\c.txt", ERROR_PATH_NOT_FOUND},
        {"D:\\a.txt", "W:\\c.txt", ERROR_WRITE_PROTECT},
        {"D:\\", "D:\\Sub\\root", ERROR_ACCESS_DENIED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_FALSE(MoveFileA(c.from, c.to));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ReadHostFile(host("a.txt")), "alpha");
    EXPECT_EQ(ReadHostFile(host("b.txt")), "bravo");
}

TEST_F(Files, RenameMovesAndChangesCase)
{
    EXPECT_TRUE(MoveFileA("D:\\a.txt", "D:\\Sub\\c.txt"));
    EXPECT_EQ(ReadHostFile(host("Sub/c.txt")), "alpha");
    EXPECT_FALSE(HostFileExists(host("a.txt")));

    // A case-only rename succeeds because no other entry holds the new spelling; afterwards only
    // that spelling remains.
    EXPECT_TRUE(MoveFileA("D:\\Sub\\c.txt", "D:\\Sub\\C.TXT"));
    EXPECT_EQ(namesIn(host("Sub")), std::set<std::string>{"C.TXT"});

    EXPECT_TRUE(MoveFileA("D:\\Sub", "D:\\Folder"));
    EXPECT_EQ(ReadHostFile(host("Folder/C.TXT")), "alpha");
}

// A hard link is another name of the same file, not a new spelling of its
// name: the host's rename between the two does nothing and answers success.
TEST_F(Files, RenameOntoAnotherNameOfTheSameFileFails)
{
    // Three hard links to a.txt: under another name, under the same name in upper case as a
    // separate entry, and in Sub.
    ASSERT_EQ(::link(host("a.txt").c_str(), host("link.txt").c_str()), 0);
    ASSERT_EQ(::link(host("a.txt").c_str(), host("A.TXT").c_str()), 0);
    ASSERT_EQ(::link(host("a.txt").c_str(), host("Sub/a.txt").c_str()), 0);
    const std::set<std::string> before = namesIn(m_root);
    for (const char *to : {"D:\\link.txt", "D:\\A.TXT", "D:\\Sub\\a.txt"}) {
        SCOPED_TRACE(to);
        SetLastError(ERROR_SUCCESS);
        // Each target is another name of the same file, so it counts as taken. That includes
        // A.TXT, unlike the case-only rename above, where no second entry existed.
        EXPECT_FALSE(MoveFileA("D:\\a.txt", to));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    }
    EXPECT_EQ(namesIn(m_root), before);
    EXPECT_EQ(namesIn(host("Sub")), std::set<std::string>{"a.txt"});
}

// The copy and delete that a move to another device is, called directly so
// that it is tested on a single file system too.
TEST_F(Files, MoveByCopyCopiesThenDeletesAndNeverReplaces)
{
    setTimes(host("a.txt"), 1000000000, 123456700);
    ASSERT_EQ(::chmod(host("a.txt").c_str(), 0640), 0);
    // Works on host paths and keeps the contents, the nanosecond modification time and the
    // permission bits 0640. The source is gone and nothing else is left in Sub.
    ASSERT_TRUE(MoveHostFileByCopy(host("a.txt"), host("Sub/moved.txt")));
    EXPECT_FALSE(HostFileExists(host("a.txt")));
    EXPECT_EQ(ReadHostFile(host("Sub/moved.txt")), "alpha");
    EXPECT_EQ(statTime(host("Sub/moved.txt")).tv_sec, 1000000000);
    EXPECT_EQ(statTime(host("Sub/moved.txt")).tv_nsec, 123456700);
    struct stat info;
    ASSERT_EQ(::stat(host("Sub/moved.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(host("Sub")), std::set<std::string>{"moved.txt"});

    WriteHostFile(host("b.txt"), "bravo");
    const std::set<std::string> before = namesIn(m_root);
    // An existing file or folder as target is already-exists. A folder as source is
    // not-same-device, the same error a cross-device folder move gets below.
    const struct { std::string from; std::string to; DWORD error; } refused[] = {
        {host("Sub/moved.txt"), host("b.txt"), ERROR_ALREADY_EXISTS},
        {host("Sub/moved.txt"), host("Sub"), ERROR_ALREADY_EXISTS},
        {host("Sub"), host("Folder"), ERROR_NOT_SAME_DEVICE},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        EXPECT_FALSE(MoveHostFileByCopy(c.from, c.to));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ReadHostFile(host("Sub/moved.txt")), "alpha");
    EXPECT_EQ(ReadHostFile(host("b.txt")), "bravo");
    EXPECT_EQ(namesIn(m_root), before);
    EXPECT_EQ(namesIn(host("Sub")), std::set<std::string>{"moved.txt"});
}

TEST_F(Files, MoveAcrossDevicesCopiesAndDeletes)
{
    // mkdtemp overwrites the six X's in place, so the string's own buffer is passed.
    std::string other = "/dev/shm/zilo-test-XXXXXX";
    struct stat here, there;
    if (::stat("/dev/shm", &there) != 0 || !::mkdtemp(other.data()))
        GTEST_SKIP() << "no second file system";
    const auto removeOther = [&] { fs::remove_all(other); };
    ::stat(m_root.c_str(), &here);
    ::stat(other.c_str(), &there);
    // With /dev/shm on the test folder's device no move would cross devices, so the test cleans up
    // and skips.
    if (here.st_dev == there.st_dev) {
        removeOther();
        GTEST_SKIP() << "no second file system";
    }
    // M: names the temporary folder; W: is left out of this map.
    WriteDriveMap(DriveMapLine("D:", m_root, "fixed", "1", "") + DriveMapLine("M:", other, "ramdisk", "2", ""));
    setTimes(host("a.txt"), 1000000000, 123456700);
    ::mkdir((other + "/taken").c_str(), 0777);

    // Across devices the file arrives with its contents and nanosecond time, and is gone from the
    // source.
    EXPECT_TRUE(MoveFileA("D:\\a.txt", "M:\\a.txt"));
    EXPECT_FALSE(HostFileExists(host("a.txt")));
    EXPECT_EQ(ReadHostFile(other + "/a.txt"), "alpha");
    EXPECT_EQ(statTime(other + "/a.txt").tv_sec, 1000000000);
    EXPECT_EQ(statTime(other + "/a.txt").tv_nsec, 123456700);

    // A taken name is still already-exists across devices, and a folder is refused with
    // not-same-device while the source folder stays.
    EXPECT_FALSE(MoveFileA("M:\\a.txt", "D:\\Sub"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileA("D:\\Sub", "M:\\Sub"));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(HostFileExists(host("Sub")));
    EXPECT_EQ(ReadHostFile(other + "/a.txt"), "alpha");
    removeOther();
}

TEST_F(Files, CopyKeepsContentsTimesAndPermissions)
{
    setTimes(host("a.txt"), 1000000000, 123456700);
    ASSERT_EQ(::chmod(host("a.txt").c_str(), 0640), 0);
    // The source is named in other case. The copy keeps the contents, the nanosecond time and bits
    // 0640, and leaves nothing but itself in Sub.
    ASSERT_TRUE(CopyFileA("D:\\A.TXT", "D:\\Sub\\copy.txt", FALSE));
    EXPECT_EQ(ReadHostFile(host("Sub/copy.txt")), "alpha");
    EXPECT_EQ(statTime(host("Sub/copy.txt")).tv_sec, 1000000000);
    EXPECT_EQ(statTime(host("Sub/copy.txt")).tv_nsec, 123456700);
    struct stat info;
    ASSERT_EQ(::stat(host("Sub/copy.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(host("Sub")), std::set<std::string>{"copy.txt"});
}

TEST_F(Files, CopyNeverReplacesAFileNorCopiesOneOntoItself)
{
    WriteHostFile(host("b.txt"), "bravo");
    ASSERT_EQ(::link(host("a.txt").c_str(), host("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", host("symlink.txt").c_str()), 0);
    const std::set<std::string> before = namesIn(m_root);
    // Any target naming an existing file is refused with ERROR_FILE_EXISTS: the same path, other
    // case, a .. step, a hard link either way, a symbolic link, another file or a folder. Copying
    // a folder is access denied.
    const struct { const char *from; const char *to; DWORD error; } cases[] = {
        {"D:\\a.txt", "D:\\a.txt", ERROR_FILE_EXISTS},
        {"D:\\a.txt", "d:\\A.TXT", ERROR_FILE_EXISTS},
        {"D:\\a.txt", "D:\\Sub\\..\\a.txt", ERROR_FILE_EXISTS},
        {"D:\\a.txt", "W:\\a.txt", ERROR_WRITE_PROTECT},
        {"D:\\a.txt", "D:\\link.txt", ERROR_FILE_EXISTS},
        {"D:\\link.txt", "D:\\a.txt", ERROR_FILE_EXISTS},
        {"D:\\a.txt", "D:\\symlink.txt", ERROR_FILE_EXISTS},
        {"D:\\a.txt", "D:\\b.txt", ERROR_FILE_EXISTS},
        {"D:\\a.txt", "D:\\Sub", ERROR_FILE_EXISTS},
        {"D:\\Sub", "D:\\Sub2", ERROR_ACCESS_DENIED},
        {"D:\\absent.txt", "D:\\c.txt", ERROR_FILE_NOT_FOUND},
        {"D:\\a.txt", "D:\\absent\\c.txt", ERROR_PATH_NOT_FOUND},
    };
    // Both flag values give the same refusals, so CopyFileA never replaces even when allowed to.
    for (const BOOL failIfExists : {TRUE, FALSE}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
            EXPECT_FALSE(CopyFileA(c.from, c.to, failIfExists));
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_EQ(ReadHostFile(host("a.txt")), "alpha");
    EXPECT_EQ(ReadHostFile(host("b.txt")), "bravo");
    EXPECT_EQ(namesIn(m_root), before);
}

TEST_F(Files, IsSameFileKnowsAFileByEveryName)
{
    // Same bytes but a separate file, so the false answer below shows IsSameFile compares files,
    // not contents.
    WriteHostFile(host("b.txt"), "alpha");   // the same bytes, another file
    ASSERT_EQ(::link(host("a.txt").c_str(), host("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", host("symlink.txt").c_str()), 0);
    ASSERT_EQ(::symlink("..", host("Sub/up").c_str()), 0);   // a linked folder
    // A file is the same through other case, W:, a hard link, a symbolic link or a linked folder.
    // A missing file matches nothing, not even itself, and neither does an unmapped drive.
    const struct { const char *first; const char *second; bool same; } cases[] = {
        {"D:\\a.txt", "D:\\a.txt", true},
        {"D:\\a.txt", "d:\\A.TXT", true},
        {"D:\\a.txt", "W:\\a.txt", true},
        {"D:\\a.txt", "D:\\link.txt", true},
        {"D:\\a.txt", "D:\\symlink.txt", true},
        {"D:\\Sub\\up\\a.txt", "D:\\a.txt", true},
        {"D:\\a.txt", "D:\\b.txt", false},
        {"D:\\a.txt", "D:\\absent.txt", false},
        {"D:\\absent.txt", "D:\\absent.txt", false},
        {"Q:\\a.txt", "D:\\a.txt", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " and " + c.second);
        EXPECT_EQ(IsSameFile(c.first, c.second), c.same);
        // Both orders are checked so the answer can't depend on argument order.
        EXPECT_EQ(IsSameFile(c.second, c.first), c.same);
    }
}

TEST_F(Files, CopyRefusesFifos)
{
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0666), 0);
    // A FIFO is refused with access denied, and no copy is left behind.
    EXPECT_FALSE(CopyFileA("D:\\pipe", "D:\\copy", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(HostFileExists(host("copy")));
}

TEST_F(Files, TemporaryNamesAreNewEmptyFiles)
{
    char first[MAX_PATH], second[MAX_PATH];
    // With unique zero the function picks the number; the folder works with or without a trailing
    // backslash.
    const UINT firstNumber = GetTempFileNameA("D:\\Sub", "zilo", 0, first);
    const UINT secondNumber = GetTempFileNameA("D:\\Sub\\", "zilo", 0, second);
    ASSERT_NE(firstNumber, 0u);
    ASSERT_NE(secondNumber, 0u);
    EXPECT_NE(firstNumber, secondNumber);
    char expected[32];
    // Only the prefix's first three letters appear, then the number as four upper-case hex digits
    // and .TMP; number 0x1A2B would give zil1A2B.TMP.
    std::snprintf(expected, sizeof expected, "D:\\Sub\\zil%04X.TMP", firstNumber);
    EXPECT_STREQ(first, expected);
    std::snprintf(expected, sizeof expected, "D:\\Sub\\zil%04X.TMP", secondNumber);
    EXPECT_STREQ(second, expected);
    EXPECT_EQ(namesIn(host("Sub")).size(), 2u);
    for (const char *made : {first, second}) {
        const std::string hostPath = host("Sub/" + std::string(made + 7));
        // Each name must be a real, empty regular file, checked without following links.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(hostPath))) << made;
        EXPECT_EQ(ReadHostFile(hostPath), "") << made;
    }
}

// Every name but one is taken by a link to a file that is not there: the one
// left is made, and no link is followed to create what it points to.
TEST_F(Files, TemporaryNamesNeverTakeALinkOrAFile)
{
    constexpr UINT Free = 0x1234;
    // Every number from 0x0001 to 0xFFFF except Free gets a dangling link to victim.
    for (UINT number = 1; number <= 0xFFFF; ++number) {
        if (number == Free)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "zil%04X.TMP", number);
        ASSERT_EQ(::symlink("victim", host("Sub/" + std::string(name)).c_str()), 0);
    }
    char made[MAX_PATH];
    // The one free number is returned, and its name is made as a regular file.
    EXPECT_EQ(GetTempFileNameA("D:\\Sub", "zil", 0, made), Free);
    EXPECT_STREQ(made, "D:\\Sub\\zil1234.TMP");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(host("Sub/zil1234.TMP"))));
    // With all 65535 names taken, the call fails with ERROR_FILE_EXISTS.
    EXPECT_EQ(GetTempFileNameA("D:\\Sub", "zil", 0, made), 0u) << "every name is taken now";
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // victim never appears, so no taken name's link was followed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(host("Sub/victim"))));
}

TEST_F(Files, TemporaryNameRefusals)
{
    // A missing folder is path-not-found, W: is write-protected, and a nonzero unique number is
    // ERROR_INVALID_PARAMETER.
    const struct { const char *folder; UINT unique; DWORD error; } cases[] = {
        {"D:\\absent", 0, ERROR_PATH_NOT_FOUND},
        {"W:\\Sub", 0, ERROR_WRITE_PROTECT},
        {"D:\\Sub", 7, ERROR_INVALID_PARAMETER},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        char made[MAX_PATH] = "untouched";
        EXPECT_EQ(GetTempFileNameA(c.folder, "zil", c.unique, made), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        // A failed call leaves the output buffer as it was.
        EXPECT_STREQ(made, "untouched");
    }
    EXPECT_TRUE(namesIn(host("Sub")).empty());
}

TEST_F(Files, FileOrLinkExistsTakesTheNameAsItIs)
{
    ASSERT_EQ(::symlink("a.txt", host("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("gone.htm", host("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("Sub", host("to-folder").c_str()), 0);
    // The name is tested without following it. Any symbolic link counts, even a dangling one or
    // one to a folder, while a real folder, a missing name or an unmapped drive does not.
    const struct { const char *path; bool exists; } cases[] = {
        {"D:\\a.txt", true},       {"D:\\to-file", true}, {"D:\\dangling", true},
        {"D:\\to-folder", true},   {"D:\\Sub", false},    {"D:\\absent.txt", false},
        {"Q:\\a.txt", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileOrLinkExists(c.path), c.exists);
    }
}
