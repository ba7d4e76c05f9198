/*
 * Creates new, uniquely named temporary files in a target's folder and flushes a folder's entries
 * to disk. Each created name is reported through FolderNameChange.
 */
#include "TemporaryFile.h"

#include "FolderNameIndex.h"
#include "HostPath.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The leading dot hides the name from ordinary listings; each of the 12 letters is a random
// lowercase letter.
std::string TemporaryFileName()
{
    constexpr int LetterCount = 12;
    std::string name = ".zilo-";
    for (int index = 0; index < LetterCount; ++index)
        name += char('a' + QRandomGenerator::global()->bounded(26));
    return name;
}

// The prefix keeps the target's folder with its slash; with no slash, rfind's npos plus one is 0
// and the name is relative. O_EXCL never opens an existing file. Only EEXIST retries, up to 16
// times, and any other failure returns at once with errno set.
int CreateTemporaryFileBeside(const std::string &hostTarget, std::string &hostTemporary)
{
    const std::string prefix = hostTarget.substr(0, hostTarget.rfind('/') + 1);
    // A taken name is tried again with new letters.
    for (int attempt = 0; attempt < 16; ++attempt) {
        hostTemporary = prefix + TemporaryFileName();
        FolderNameChange change(hostTemporary);
        const int fd = ::open(hostTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            change.Added();
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// errno is saved across close so that a failing fsync's error reaches the caller.
bool SyncFolderOf(const std::string &hostPath)
{
    const int fd = ::open(HostFolderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}
