/*
 * Provides the shell's shared helpers: the Windows folder and the wallpaper file inside it,
 * readable duration texts, checks of whether a folder contains the program's own folders, drive
 * information and drive-type images, the OS version text, and hiding tool windows around modal
 * work. HideToolWindows stores each window's visibility in a file-level array that
 * RestoreToolWindows reads back, so the two are meant to be called as a pair on the window thread.
 */
#include "Glob.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/WindowHooks.h>
#include <Source/engine/ZiloOptions.h>

#include <lib/Drive.h>
#include <platform/Drives.h>
#include <platform/SystemInfo.h>

#include <QWidget>

#include <array>

CPath WindowsFolder()
{
    char buffer[256] = {};
    // A result of 0 means the call failed; a result at least the buffer's size means the path did
    // not fit, so both cases give an empty path.
    const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer)
        return CPath();
    return CPath(buffer);
}

CPath WallpaperPath()
{
    const CPath folder = WindowsFolder();
    return folder.IsEmpty() ? CPath() : folder.AppendFileName("Zilo Wallpaper.bmp");
}

static const char *plural(int n)
{
    return n == 1 ? "" : "s";
}

CString FormatDuration(int seconds)
{
    CString text;
    if (seconds < 0)
        return text;
    // Under a minute only seconds are shown: 1 gives "1 second" and 45 gives "45 seconds".
    if (seconds < 60) {
        text.Format("%d %s%s", seconds, "second", plural(seconds));
        return text;
    }
    const int minutes = seconds / 60;
    // Below ten minutes the leftover seconds are kept: 599 gives 9 minutes and a rest of 59, which
    // prints "9 minutes 59 seconds".
    if (minutes < 10) {
        const int rest = seconds - 60 * minutes;
        if (rest > 0)
            text.Format("%d %s%s %d %s%s", minutes, "minute", plural(minutes), rest, "second", plural(rest));
        else
            text.Format("%d %s%s", minutes, "minute", plural(minutes));
        return text;
    }
    // From ten minutes up to an hour the seconds are dropped: 659 gives "10 minutes".
    if (minutes < 60) {
        text.Format("%d %s%s", minutes, "minute", plural(minutes));
        return text;
    }
    // From an hour on only hours and minutes are shown: 3720 gives 62 minutes, then 1 hour with a
    // rest of 2, printed as "1 hour 2 minutes".
    const int hours = minutes / 60;
    const int rest = minutes - 60 * hours;
    if (rest > 0)
        text.Format("%d %s%s %d %s%s", hours, "hour", plural(hours), rest, "minute", plural(rest));
    else
        text.Format("%d %s%s", hours, "hour", plural(hours));
    return text;
}

CPath CentralBrowseFolder()
{
    return DiskOptions ? CPath(CString(DiskOptions->GetString(TDiskOptions::SpecialBrowseFolder))) : CPath();
}

// The folder without its trailing backslashes, a drive root's kept.
static CString withoutTrailingBackslash(const CPath &folder)
{
    CString text = folder;
    // Lengths of 3 or less are not trimmed, so "C:\" keeps its backslash while "C:\Photos\\"
    // becomes "C:\Photos".
    while (text.GetLength() > 3 && text.GetAt(text.GetLength() - 1) == '\\')
        text = text.Left(text.GetLength() - 1);
    return text;
}

bool IsInFolder(const CPath &path, const CPath &folder)
{
    if (folder.IsEmpty())
        return false;
    const CString inner = withoutTrailingBackslash(path);
    const CString outer = withoutTrailingBackslash(folder);
    if (inner.CompareNoCase(outer) == 0)
        return true;
    // Only a drive root keeps its trailing backslash, so "C:\" is used as it is and "C:\Pics"
    // becomes "C:\Pics\". Because of that, "C:\Pictures" does not count as lying inside "C:\Pics".
    const CString prefix = outer.GetAt(outer.GetLength() - 1) == '\\' ? outer : outer + "\\";
    return inner.GetLength() > prefix.GetLength() && inner.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

bool HoldsProgramData(const CPath &folder)
{
    // Each of the program's own folders is tested as the inner path, so the result is true when
    // folder is one of them or contains one.
    for (const CPath &own : {CPath::ExeFolder(), DataFolder(), CentralBrowseFolder()}) {
        if (IsInFolder(own, folder))
            return true;
    }
    return false;
}

void ShowDriveInfo(const CPath &folder)
{
    const CString drivePart = folder.GetDrivePart();
    // A share keeps the case it was given in; GetDrivePart upper-cases it.
    const CPath driveOrShare(folder.GetIsShared() ? folder.Left(drivePart.GetLength()) : drivePart);
    Dialogs().showDriveInfo(driveOrShare);
}

// "Volume 1234ABCD", "Mapped" or "Unavailable".
static CString driveText(const CDrive &drive)
{
    CString text;
    if (!drive.IsAvailable())
        text = "Unavailable";
    else if (drive.type == DRIVE_REMOTE)
        text = "Mapped";
    else
        text.Format("Volume %08X", drive.serialNumber);
    return text;
}

void ShowDriveTypeImages(QWidget *floppy, QWidget *removable, QWidget *fixed, QWidget *network, QWidget *cdrom,
                         QWidget *ramdisk, const CDrive &drive)
{
    QWidget *shown = nullptr;
    switch (drive.type) {
    // A removable drive lettered A or B gets the floppy image, and any other removable drive gets
    // the removable image.
    case DRIVE_REMOVABLE: shown = drive.letter == 'A' || drive.letter == 'B' ? floppy : removable; break;
    case DRIVE_FIXED: shown = fixed; break;
    case DRIVE_REMOTE: shown = network; break;
    case DRIVE_CDROM: shown = cdrom; break;
    case DRIVE_RAMDISK: shown = ramdisk; break;
    default: break;
    }
    CString hint;
    hint.Format("Drive %c: (%s)", drive.letter, driveText(drive).c_str());
    // Every non-null image gets the same hint. When the drive type matches none of the cases,
    // shown stays null and every image is hidden.
    for (QWidget *image : {floppy, removable, fixed, network, cdrom, ramdisk}) {
        if (!image)
            continue;
        image->setVisible(image == shown);
        image->setToolTip(hint.ToAnsiString());
    }
}

static const char *platformName(DWORD platformId)
{
    switch (platformId) {
    case VER_PLATFORM_WIN32s: return "Win32s";
    case VER_PLATFORM_WIN32_WINDOWS: return "Win32";
    case VER_PLATFORM_WIN32_NT: return "Windows NT";
    default: return "";
    }
}

CString GetOSVersionString()
{
    OSVERSIONINFOA info;
    CString text;
    if (!GetVersionExA(&info))
        return text;
    // Only the low 16 bits of the build number are printed.
    text.Format("%s version %u.%u.%u %s", platformName(info.dwPlatformId), info.dwMajorVersion,
                info.dwMinorVersion, info.dwBuildNumber & 0xFFFFu, info.szCSDVersion);
    return text;
}

namespace {

// Each index of this list matches the same index of s_toolWindowWasVisible.
constexpr std::array<Tool, 3> HiddenToolWindows = {Tool::Animation, Tool::Finder, Tool::FindSimilar};
std::array<bool, 3> s_toolWindowWasVisible = {};   // window thread only

} // namespace

void HideToolWindows()
{
    for (size_t i = 0; i < HiddenToolWindows.size(); ++i) {
        s_toolWindowWasVisible[i] = Coordinator().isToolWindowVisible(HiddenToolWindows[i]);
        Coordinator().setToolWindowVisible(HiddenToolWindows[i], false);
    }
}

void RestoreToolWindows()
{
    for (size_t i = 0; i < HiddenToolWindows.size(); ++i)
        Coordinator().setToolWindowVisible(HiddenToolWindows[i], s_toolWindowWasVisible[i]);
}
