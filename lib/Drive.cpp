/*
 * Keeps a table of the 26 drive letters filled from the platform's drive queries. Update builds a
 * whole new table outside any lock, asking queryDrive only about letters that both
 * GetLogicalDrives and the floppy mask allow, and then swaps it in under m_lock. GetDrive,
 * GetDriveLetters and DriveFromSerial copy out of the table under the same lock. SetEnableFloppies
 * rewrites the mask and refreshes only when a switch changes.
 */
#include "Drive.h"

#include <platform/Drives.h>

CString CDrive::GetTypeString() const
{
    switch (type) {
    // A removable drive lettered A or B counts as a floppy; from C up it is a removable disk.
    case DRIVE_REMOVABLE: return letter < 'C' ? "Floppy Disk" : "Removable Disk";
    case DRIVE_FIXED: return "Local Disk";
    case DRIVE_REMOTE: return "Network Connection";
    case DRIVE_CDROM: return "CD-ROM Disc";
    case DRIVE_RAMDISK: return "RAM Disk";
    default: return "";
    }
}

CDriveAll::CDriveAll()
    : m_drives(newTable())
{
}

CDriveAll::Drives CDriveAll::newTable()
{
    Drives drives;
    // Every slot gets its letter even when no drive is there, so absent slots still name their
    // letter and keep exists false.
    for (int i = 0; i < 26; ++i)
        drives[i].letter = char('A' + i);
    return drives;
}

// clusters × sectors per cluster × bytes per sector in 64 bits, stopping at
// the top rather than wrapping.
static uint64_t clusterBytes(uint32_t clusters, uint32_t sectorsPerCluster, uint32_t bytesPerSector)
{
    uint64_t bytes = 0;
    // Clusters times sectors per cluster is two 32-bit values and always fits 64 bits, so only the
    // second multiplication is checked. For example, 1000 × 8 × 512 gives 4096000.
    if (__builtin_mul_overflow(uint64_t(clusters) * sectorsPerCluster, uint64_t(bytesPerSector), &bytes))
        return UINT64_MAX;
    return bytes;
}

CDrive CDriveAll::queryDrive(char letter)
{
    CDrive drive;
    drive.letter = letter;
    // Update calls this only for letters that are present and allowed, so exists is set without a
    // further check.
    drive.exists = true;
    const char root[] = {letter, ':', '\\', '\0'};
    drive.type = GetDriveTypeA(root);

    char label[255] = {};
    char fileSystem[255] = {};
    DWORD serial = 0, maxComponentLength = 0, flags = 0;
    if (GetVolumeInformationA(root, label, sizeof label, &serial, &maxComponentLength, &flags, fileSystem,
                              sizeof fileSystem)) {
        drive.volumeLabel = label;
        drive.fileSystemName = fileSystem;
        drive.serialNumber = serial;
    }

    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    // Any answer from the older space query marks the drive as holding a medium.
    if (GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
        drive.ready = true;
        drive.sectorsPerCluster = sectorsPerCluster;
        drive.bytesPerSector = bytesPerSector;
        drive.freeClusters = freeClusters;
        drive.totalClusters = totalClusters;
        drive.freeBytes = clusterBytes(freeClusters, sectorsPerCluster, bytesPerSector);
        drive.totalBytes = clusterBytes(totalClusters, sectorsPerCluster, bytesPerSector);
        drive.usedBytes = drive.totalBytes > drive.freeBytes ? drive.totalBytes - drive.freeBytes : 0;
    }

    uint64_t freeBytes = 0, totalBytes = 0, allFreeBytes = 0;
    // When the 64-bit query also answers, its byte figures replace the cluster-based ones. The
    // cluster counts stay as the older query gave them.
    if (MyGetDiskFreeSpaceEx(root, freeBytes, totalBytes, &allFreeBytes)) {
        drive.ready = true;
        drive.largeSizes = true;
        drive.freeBytes = freeBytes;
        drive.totalBytes = totalBytes;
        // Space kept for the superuser is neither used nor free for the user.
        drive.usedBytes = totalBytes > allFreeBytes ? totalBytes - allFreeBytes : 0;
    }

    // A ready drive that reports serial 0 gets its letter's code instead ('D' becomes 68). So
    // DriveFromSerial(0) never matches an available drive.
    if (drive.ready && drive.serialNumber == 0)
        drive.serialNumber = uint32_t(uint8_t(letter));
    return drive;
}

DWORD CDriveAll::allowedMask() const
{
    CSingleLock lock(m_lock);
    return m_mask;
}

// The platform is asked with no lock held, so readers never wait on a slow
// drive; they see the old table until the new one is whole.
void CDriveAll::Update()
{
    std::lock_guard updating(m_updating);
    // allowedMask takes m_lock only briefly, while m_updating is already held. This keeps the
    // documented lock order.
    const DWORD present = GetLogicalDrives() & allowedMask();
    Drives drives = newTable();
    for (int i = 0; i < 26; ++i) {
        if (present & (DWORD(1) << i))
            drives[i] = queryDrive(char('A' + i));
    }
    // lock is declared after drives, so it is released before the old table, now held in drives,
    // is destroyed.
    CSingleLock lock(m_lock);
    m_drives.swap(drives);
}

void CDriveAll::SetEnableFloppies(bool enableA, bool enableB)
{
    {
        CSingleLock lock(m_lock);
        if (enableA == m_floppyA && enableB == m_floppyB)
            return;
        m_floppyA = enableA;
        m_floppyB = enableB;
        // Bits 0 and 1 follow the switches and every other letter stays allowed.
        m_mask = 0xFFFFFFFC | (enableA ? 1u : 0u) | (enableB ? 2u : 0u);
    }
    // Called after the locked block ends, because Update must take m_updating before m_lock.
    Update();
}

CDrive CDriveAll::GetDrive(char letter) const
{
    // Lower case maps to upper, so 'd' reads slot 3.
    const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
    if (upper < 'A' || upper > 'Z')
        return CDrive();
    CSingleLock lock(m_lock);
    return m_drives[upper - 'A'];
}

CString CDriveAll::GetDriveLetters(int type) const
{
    CSingleLock lock(m_lock);
    CString letters;
    for (const CDrive &drive : m_drives) {
        // type is compared as an unsigned drive type; -1 and -2 are handled before that
        // comparison.
        const bool wanted = type == -1 || (type == -2 && drive.exists) || (type >= 0 && drive.type == uint32_t(type));
        if (wanted)
            letters += drive.letter;
    }
    return letters;
}

std::optional<CDrive> CDriveAll::DriveFromSerial(uint32_t serial) const
{
    CSingleLock lock(m_lock);
    for (const CDrive &drive : m_drives) {
        if (drive.IsAvailable() && drive.serialNumber == serial)
            return drive;
    }
    return std::nullopt;
}

bool CDriveAll::MyGetDiskFreeSpaceEx(const char *root, uint64_t &freeBytes, uint64_t &totalBytes,
                                     uint64_t *allFreeBytes)
{
    ULARGE_INTEGER freeToCaller, total, allFree;
    if (!GetDiskFreeSpaceExA(root, &freeToCaller, &total, &allFree))
        return false;
    freeBytes = freeToCaller.QuadPart;
    totalBytes = total.QuadPart;
    if (allFreeBytes)
        *allFreeBytes = allFree.QuadPart;
    return true;
}
