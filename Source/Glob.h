#pragma once

#include <lib/Path.h>
#include <lib/String.h>

class CDrive;
class QWidget;

// The shell's shared helpers: wallpaper, durations, the program's own
// folders, drive information and the tool windows around modal work. Window
// thread unless a function says otherwise.

inline constexpr char WallpaperHint[] = "If the wallpaper has not changed, click on the desktop and press F5";

// The Windows folder, without a trailing backslash; empty when the platform
// has none.
CPath WindowsFolder();
// The file written before it is made the desktop wallpaper; empty when there
// is no Windows folder.
CPath WallpaperPath();

// "1 second", "9 minutes 59 seconds", "10 minutes", "1 hour 2 minutes"; the
// seconds from 10 minutes on and the minutes' seconds from an hour on are
// dropped. Empty for a negative number.
CString FormatDuration(int seconds);

// The Disk option "Special Browse Folder", the one folder whose browse files
// a folder's settings may name; empty before the option groups exist.
CPath CentralBrowseFolder();
// Whether path is folder or lies below it, without regard to case or to a
// trailing backslash. An empty folder holds nothing.
bool IsInFolder(const CPath &path, const CPath &folder);
// Whether deleting folder would take the program's own data with it: it is,
// or holds, the program folder, the data folder (every memo) or the central
// browse-file folder.
bool HoldsProgramData(const CPath &folder);

// The drive information dialog for the folder's share or drive letter.
void ShowDriveInfo(const CPath &folder);
// Of six images, shows the one for the drive's type and hides the others
// (none for a drive of unknown type or without a root); each gets the hint
// "Drive C: (Volume 1234ABCD)", "(Mapped)" for a network drive,
// "(Unavailable)" when the drive is not available. Null images are skipped.
void ShowDriveTypeImages(QWidget *floppy, QWidget *removable, QWidget *fixed, QWidget *network, QWidget *cdrom,
                         QWidget *ramdisk, const CDrive &drive);

// "<platform> version <major>.<minor>.<build> <service pack>"; the platform
// name is empty for a system that is none of the Windows lines.
CString GetOSVersionString();

// Around modal work: remembers whether the animation, finder and find-similar
// windows are shown and hides them; then shows again those that were.
void HideToolWindows();
void RestoreToolWindows();
