/*
 * Tests for the platform layer's file access: the in-memory and file streams, the emulated
 * CreateFileA with its drive paths and error codes, and TSafeFileStream, which writes to a new
 * file and puts it in the target's place only on Commit. Each test works inside the support
 * folder, going through Windows-style paths from TestWindowsPath and checking the host side
 * directly with POSIX calls and std::filesystem. The folder listing taken before and after a save
 * shows that no working file is left beside the target, whether the save is committed or not.
 */
#include <platform/Exception.h>
#include <platform/FileIO.h>
#include <platform/Stream.h>

#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// Position and size follow each call: reading from 4 of 6 bytes yields only the 2 left, and a read
// at the end yields 0 rather than failing.
TEST(TMemoryStream, ReadsWritesAndSeeks)
{
    TMemoryStream stream;
    EXPECT_EQ(stream.Write("abcdef", 6), 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.Size(), 6);
    stream.SetPosition(4);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    EXPECT_EQ(stream.Seek(-1, soEnd), 5);
    // From position 5 the seek would land on -5; the stream answers -1 instead of moving before
    // the start.
    EXPECT_EQ(stream.Seek(-10, soCurrent), -1);
    stream.SetPosition(8);   // writing past the end fills the gap
    stream.Write("z", 1);
    EXPECT_EQ(stream.Size(), 9);
    // The position is 9, equal to the size, so no byte is left; ReadBuffer, unlike Read, throws
    // when it cannot fill the whole buffer.
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EStreamError);
    stream.SetSize(3);
    // Shrinking the stream below its position pulls the position back to the new end, from 9 to 3.
    EXPECT_EQ(stream.Position(), 3);
}

// Each stream closes at the end of its block, so the reader opens a complete file that the writer
// has released.
TEST(TFileStream, CreatesOpensAndRefuses)
{
    const QString name = TestWindowsPath("data.bin");
    {
        TFileStream file(name, fmCreate);
        EXPECT_EQ(file.Write("hello", 5), 5);
    }
    {
        TFileStream file(name, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(file.Size(), 5);
        char buffer[5];
        file.ReadBuffer(buffer, 5);
        EXPECT_EQ(std::string(buffer, 5), "hello");
        // A stream opened for reading reports a refused write as 0 bytes written rather than
        // throwing.
        EXPECT_EQ(file.Write("x", 1), 0);   // opened for reading only
    }
    // The two failures raise different types: a missing file on open, and a file that cannot be
    // made because its folder does not exist on create.
    EXPECT_THROW(TFileStream(TestWindowsPath("missing.bin"), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(TestWindowsPath("no\\such\\folder.bin"), fmCreate), EFCreateError);
}

// Neither a FIFO nor a folder opens as a file; both are refused with ERROR_ACCESS_DENIED.
TEST(CreateFileA, RefusesFoldersAndFifos)
{
    const std::string fifo = TestHostFolder() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const QString &name : {TestWindowsPath("pipe"), TestWindowsFolder()}) {
        SCOPED_TRACE(name.toStdString());
        // With OPEN_EXISTING the name must already exist, so the failure can only come from the
        // kind of entry it names.
        const HANDLE handle = CreateFileA(name.toUtf8(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

// CREATE_NEW fails on an existing name with ERROR_FILE_EXISTS and leaves its contents alone.
TEST(CreateFileA, CreateNewNeverTouchesAnExistingFile)
{
    WriteHostFile(TestHostFolder() + "/keep.txt", "precious");
    const QByteArray name = TestWindowsPath("keep.txt").toUtf8();
    EXPECT_EQ(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/keep.txt"), "precious");
}

TEST(CreateFileA, FileTimesRoundTrip)
{
    const QByteArray name = TestWindowsPath("t.bin").toUtf8();
    const HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Windows ticks are 100 ns counted from 1601: (1000000000 + 11644473600) s times 10^7, plus
    // 123456700 ns / 100 = 1234567, gives the value checked below.
    const FILETIME written = FileTimeFromUnix(1000000000, 123456700);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    FILETIME back;
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &back));
    EXPECT_EQ(FileTimeToUInt64(back), FileTimeToUInt64(written));
    // 2001-09-09 01:46:40 UTC in Windows ticks.
    EXPECT_EQ(FileTimeToUInt64(written), 126444736001234567ULL);
    CloseHandle(file);
}

// Sorted names of the support folder, so that two listings compare equal whatever order the
// directory gives.
static std::vector<std::string> folderEntries()
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(TestHostFolder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TSafeFileStream, ReplacesOnlyOnCommit)
{
    const std::string host = TestHostFolder() + "/state.dat";
    WriteHostFile(host, "old contents");
    ::chmod(host.c_str(), 0640);
    const std::vector<std::string> before = folderEntries();
    {
        // Until Commit the target keeps its old contents, even after bytes have been written to
        // the stream.
        TSafeFileStream file(TestWindowsPath("state.dat"), TLinkPolicy::FollowLinks);
        file.WriteBuffer("new", 3);
        EXPECT_EQ(ReadHostFile(host), "old contents");
        // Destroyed without a commit, as on an exception.
    }
    EXPECT_EQ(ReadHostFile(host), "old contents");
    // An uncommitted save leaves no entry behind, not even its working file.
    EXPECT_EQ(folderEntries(), before);
    {
        TSafeFileStream file(TestWindowsPath("state.dat"), TLinkPolicy::FollowLinks);
        file.WriteBuffer("new", 3);
        file.Commit();
    }
    EXPECT_EQ(ReadHostFile(host), "new");
    // After the commit the folder holds the same names as before: the new contents took the
    // target's name.
    EXPECT_EQ(folderEntries(), before);
    struct stat info;
    ASSERT_EQ(::stat(host.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(TSafeFileStream, RefusesAFolderAsTarget)
{
    std::filesystem::create_directory(TestHostFolder() + "/sub");
    // A folder is refused at construction, before anything is written.
    EXPECT_THROW(TSafeFileStream(TestWindowsPath("sub"), TLinkPolicy::FollowLinks), EFCreateError);
}

TEST(TMemoryStream, SavesThroughATemporaryFile)
{
    TMemoryStream stream;
    stream.Write("12345", 5);
    // SaveToFile goes through a safe save, and LoadFromFile reads back the same five bytes into
    // the stream's memory.
    stream.SaveToFile(TestWindowsPath("m.bin"), TLinkPolicy::FollowLinks);
    TMemoryStream back;
    back.LoadFromFile(TestWindowsPath("m.bin"));
    ASSERT_EQ(back.Size(), 5);
    EXPECT_EQ(std::string(static_cast<const char *>(back.Memory()), 5), "12345");
}

TEST(CreateFileA, RefusesWritesOnAWriteProtectedDrive)
{
    const std::string disc = TestHostFolder() + "/disc";
    std::filesystem::create_directory(disc);
    WriteHostFile(disc + "/photo.jpg", "jpeg");
    // The map line puts drive E: on the disc folder with the flags cdrom and readonly.
    WriteDriveMap(QString::fromStdString("E:\t" + disc + "\tcdrom,readonly\t1234-5678\tDISC\n"));

    const HANDLE reader = CreateFileA("E:\\photo.jpg", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // Each disposition that can create or change a file is refused with ERROR_WRITE_PROTECT,
    // although reading the same file worked.
    for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS, TRUNCATE_EXISTING}) {
        SCOPED_TRACE(disposition);
        EXPECT_EQ(CreateFileA("E:\\photo.jpg", GENERIC_WRITE, 0, nullptr, disposition, 0, 0), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
    }
    // The safe save is refused on that drive as well, even when links would be replaced, and the
    // file keeps its bytes.
    EXPECT_THROW(TSafeFileStream("E:\\photo.jpg", TLinkPolicy::ReplaceLinks), EFCreateError);
    EXPECT_EQ(ReadHostFile(disc + "/photo.jpg"), "jpeg");
}

// Names as long as the file system takes: 80 CJK characters of 3 bytes and an
// extension, and one of the full 255 bytes.
static const QString LongNames[] = {
    QString(80, QChar(0x5199)) + ".jpg",
    QString(251, u'x') + ".jpg",
};

TEST(TSafeFileStream, SavesUnderTheLongestNames)
{
    for (const QString &name : LongNames) {
        // The trace shows the name's length in UTF-8 bytes: 80 times 3 plus 4 makes 244, and 251
        // plus 4 makes 255.
        SCOPED_TRACE(name.toUtf8().size());
        const std::string host = TestHostFolder() + "/" + name.toStdString();
        WriteHostFile(host, "old");
        const std::vector<std::string> before = folderEntries();
        {
            // Both kinds of save, through TSafeFileStream and through TMemoryStream, must work
            // under such a name and leave no extra entry.
            TSafeFileStream file(TestWindowsPath(name), TLinkPolicy::FollowLinks);
            file.WriteBuffer("safe", 4);
            file.Commit();
        }
        EXPECT_EQ(ReadHostFile(host), "safe");
        TMemoryStream stream;
        stream.Write("memory", 6);
        stream.SaveToFile(TestWindowsPath(name), TLinkPolicy::FollowLinks);
        EXPECT_EQ(ReadHostFile(host), "memory");
        EXPECT_EQ(folderEntries(), before);
    }
}

// lstat describes the link itself, not the file it points to, so a link that has been replaced by
// a regular file shows as one.
static bool isSymbolicLink(const std::string &hostPath)
{
    struct stat info;
    return ::lstat(hostPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A save through a link replaces the file it points to, wherever that is,
// and the link stays.
TEST(TSafeFileStream, WritesBesideTheTargetOfALink)
{
    const std::string folder = TestHostFolder();
    std::filesystem::create_directory(folder + "/real");
    // A relative link, an absolute link, and a link to the first link; the target is the regular
    // file each one finally leads to.
    const struct { const char *name; std::string linkTo; std::string target; } cases[] = {
        {"relative.dat", "real/r.dat", folder + "/real/r.dat"},
        {"absolute.dat", folder + "/real/a.dat", folder + "/real/a.dat"},
        {"chain.dat", "relative.dat", folder + "/real/r.dat"},
    };
    for (const auto &c : cases) {
        WriteHostFile(c.target, "old");
        ASSERT_EQ(::symlink(c.linkTo.c_str(), (folder + "/" + c.name).c_str()), 0);
    }
    const std::vector<std::string> before = folderEntries();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            TSafeFileStream file(TestWindowsPath(c.name), TLinkPolicy::FollowLinks);
            // Each save writes its own case name, so the contents show which save reached the
            // target; chain.dat overwrites what relative.dat wrote to r.dat.
            file.WriteBuffer(c.name, int32_t(std::strlen(c.name)));
            file.Commit();
        }
        EXPECT_TRUE(isSymbolicLink(folder + "/" + c.name));
        EXPECT_EQ(ReadHostFile(c.target), c.name);
        EXPECT_EQ(folderEntries(), before);
    }
    // Only the two targets stand in the folder with the real files, so no working file was left
    // beside a target either.
    const std::vector<std::string> real = {"a.dat", "r.dat"};
    std::vector<std::string> inReal;
    for (const auto &entry : std::filesystem::directory_iterator(folder + "/real"))
        inReal.push_back(entry.path().filename().string());
    std::sort(inReal.begin(), inReal.end());
    EXPECT_EQ(inReal, real);
}

// A file the program names itself: whatever a link in its place points to,
// or whether it points anywhere, the link becomes a regular file and its
// target is never written or created.
TEST(TSafeFileStream, ReplacesALinkInsteadOfWritingWhereItPoints)
{
    const std::string folder = TestHostFolder();
    std::filesystem::create_directory(folder + "/real");
    WriteHostFile(folder + "/real/photo.jpg", "photo");
    WriteHostFile(folder + "/real/locked.jpg", "locked");
    ASSERT_EQ(::chmod((folder + "/real/locked.jpg").c_str(), 0444), 0);
    // The links lead to a file, nowhere, a folder, a read-only file, and another link; with
    // ReplaceLinks each one must become a plain file all the same.
    const struct { const char *name; std::string linkTo; } cases[] = {
        {"to-file.dat", "real/photo.jpg"},
        {"absolute.dat", folder + "/real/photo.jpg"},
        {"dangling.dat", "real/new.htm"},
        {"to-folder.dat", "real"},
        {"to-locked.dat", "real/locked.jpg"},
        {"chain.dat", "to-file.dat"},
    };
    for (const auto &c : cases)
        ASSERT_EQ(::symlink(c.linkTo.c_str(), (folder + "/" + c.name).c_str()), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            TSafeFileStream file(TestWindowsPath(c.name), TLinkPolicy::ReplaceLinks);
            file.WriteBuffer(c.name, int32_t(std::strlen(c.name)));
            file.Commit();
        }
        EXPECT_FALSE(isSymbolicLink(folder + "/" + c.name));
        EXPECT_EQ(ReadHostFile(folder + "/" + c.name), c.name);
    }
    // The targets keep their contents, and the dangling link's new.htm was never created.
    EXPECT_EQ(ReadHostFile(folder + "/real/photo.jpg"), "photo");
    EXPECT_EQ(ReadHostFile(folder + "/real/locked.jpg"), "locked");
    std::vector<std::string> inReal;
    for (const auto &entry : std::filesystem::directory_iterator(folder + "/real"))
        inReal.push_back(entry.path().filename().string());
    std::sort(inReal.begin(), inReal.end());
    EXPECT_EQ(inReal, (std::vector<std::string>{"locked.jpg", "photo.jpg"}));
}

// Read-only as the file attributes say: even the superuser is refused a file
// that no one may write, directly or through a link.
TEST(TSafeFileStream, RefusesAReadOnlyTarget)
{
    const std::string host = TestHostFolder() + "/locked.dat";
    WriteHostFile(host, "locked");
    ASSERT_EQ(::chmod(host.c_str(), 0444), 0);
    ASSERT_EQ(::symlink("locked.dat", (TestHostFolder() + "/link.dat").c_str()), 0);
    const std::vector<std::string> before = folderEntries();
    for (const char *name : {"locked.dat", "link.dat"}) {
        SCOPED_TRACE(name);
        // FollowLinks reaches the same read-only file through link.dat, and both names are refused
        // at construction.
        EXPECT_THROW(TSafeFileStream(TestWindowsPath(name), TLinkPolicy::FollowLinks), EFCreateError);
    }
    EXPECT_EQ(ReadHostFile(host), "locked");
    EXPECT_TRUE(isSymbolicLink(TestHostFolder() + "/link.dat"));
    EXPECT_EQ(folderEntries(), before);
}
