/*
 * Converts folder paths to stored forms that name a volume rather than a drive letter, and back
 * again. VolumePathFromDrivePath reads the global DriveTable and writes a shared, mapped or serial
 * form. DrivePathFromVolumePath first checks the form exactly with the parsers in the anonymous
 * namespace. For a serial form it then looks the serial up in the drive table and, when asked to,
 * keeps prompting on the window thread until the volume is found or the user cancels. While
 * DriveTable is null, both directions give an empty path.
 */
#include "VolumePath.h"

#include "EngineGlobals.h"
#include "WindowHooks.h"

#include <lib/Drive.h>
#include <platform/Drives.h>
#include <platform/WindowThread.h>

#include <cstring>
#include <optional>

namespace {

// Width of the serial field: a 32-bit serial written with %08X always has eight hex digits, so the
// reader accepts exactly eight.
constexpr int SerialDigits = 8;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c)
{
    // ASCII only, so a drive letter is upper-cased the same way whatever the locale.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "C:" or "C:\...": a drive path that the serial and mapped forms can hold.
bool isAbsoluteDrivePath(const CString &path)
{
    const int length = path.GetLength();
    // Example: "C:" and "c:\x" pass, while "C:x" and "\\server" fail. GetAt(2) is only read once
    // the length is known to be above 2.
    return length >= 2 && isLetter(path.GetAt(0)) && path.GetAt(1) == ':' && (length == 2 || path.GetAt(2) == '\\');
}

// The text after position start, or empty when the text is no longer.
CString after(const CString &text, int start)
{
    // The length guard keeps Mid from being asked for a start past the end; after("C:", 2) gives
    // an empty string.
    return text.GetLength() > start ? text.Mid(start) : CString();
}

// The marker, a backslash and at least a server name: "\\server\...".
CPath sharedDrivePath(const CString &stored)
{
    const int markerLength = SharedPathMarker.GetLength();
    // Needs at least one character after the marker's backslash, and that character must not be a
    // second backslash. So "*Shared\server\x" gives "\\server\x", while "*Shared\" and
    // "*Shared\\x" give an empty path.
    if (stored.GetLength() < markerLength + 2 || stored.GetAt(markerLength) != '\\'
        || stored.GetAt(markerLength + 1) == '\\')
        return CPath();
    return CPath(CString('\\') + after(stored, markerLength));
}

// The marker, a backslash, a letter and then nothing or the path from its
// backslash: "F:\...".
CPath mappedDrivePath(const CString &stored)
{
    const int markerLength = MappedPathMarker.GetLength();
    const int letterAt = markerLength + 1;
    const int length = stored.GetLength();
    // Example: "*Mapped\f\Pics" and the bare "*Mapped\f" get past this check. "*Mapped\fx" fails
    // the next check, because the letter must be followed by nothing or by a backslash.
    if (length <= letterAt || stored.GetAt(markerLength) != '\\' || !isLetter(stored.GetAt(letterAt)))
        return CPath();
    if (length > letterAt + 1 && stored.GetAt(letterAt + 1) != '\\')
        return CPath();
    // "*Mapped\f\Pics" becomes "F:\Pics", and a bare "*Mapped\F" becomes "F:" and then "F:\".
    CString path(upper(stored.GetAt(letterAt)));
    path += ':';
    path += after(stored, letterAt + 1);
    if (path.GetLength() == 2)
        path += '\\';
    return CPath(path);
}

bool isSerialForm(const CString &stored)
{
    const int length = stored.GetLength();
    if (length < SerialDigits)
        return false;
    // Only the first eight characters must be hex. After them comes either nothing (the root) or
    // the path from its backslash, as the writer produces it.
    for (int i = 0; i < SerialDigits; ++i) {
        if (!isHexDigit(stored.GetAt(i)))
            return false;
    }
    return length == SerialDigits || stored.GetAt(SerialDigits) == '\\';
}

// Undoes DisableAllWindows however the prompt ends.
class DisabledWindows
{
public:
    // Disabling in the constructor and enabling in the destructor leaves the windows enabled even
    // when the prompt throws.
    DisabledWindows() { Coordinator().DisableAllWindows(); }
    ~DisabledWindows() { Coordinator().EnableAllWindows(); }
    DisabledWindows(const DisabledWindows &) = delete;
    DisabledWindows &operator=(const DisabledWindows &) = delete;
};

enum class PromptOutcome { GiveUp, TryAgain };

// One round of the insert-volume prompt, on the window thread: the windows
// disabled around it, the serial sought replaced after Force, the drive table
// refreshed after OK.
PromptOutcome askForVolume(uint32_t &serial, bool allowForce)
{
    // Starts as TryAgain, so OK, Force and any other answer send the caller round the loop again;
    // only Cancel gives up.
    PromptOutcome outcome = PromptOutcome::TryAgain;
    // The whole round, including the drive table's refresh, runs on the window thread. serial is
    // captured by reference, so Force changes the serial the caller's next lookup seeks.
    CallOnWindowThread([&] {
        DisabledWindows disabled;
        const int answer = PromptForVolume(serial, allowForce);
        if (answer == IDCANCEL)
            outcome = PromptOutcome::GiveUp;
        else if (answer == VolumeForce && allowForce)
            serial = ReplaceSerialNumber();
        else if (answer == IDOK && DriveTable)
            DriveTable->Update();
    });
    return outcome;
}

CPath serialDrivePath(const CString &stored, bool ask, bool allowForce)
{
    if (!isSerialForm(stored))
        return CPath();
    // isSerialForm has already checked these eight characters are hex; "0000ABCD" gives 0xABCD.
    uint32_t serial = ParseHex(stored.Left(SerialDigits));
    // 00000000 is what the writer produces for a drive without a serial number, so it is reported
    // and never resolved.
    if (serial == 0) {
        InternalError(__FILE__, "DrivePathFromVolumePath", __LINE__);
        return CPath();
    }
    const CString rest = after(stored, SerialDigits);
    // Each pass re-reads DriveTable and looks the serial up again, so a volume inserted during the
    // prompt, or a serial replaced by Force, is found on the next pass.
    for (;;) {
        if (!DriveTable)
            return CPath();
        if (const std::optional<CDrive> drive = DriveTable->DriveFromSerial(serial)) {
            // Joined rather than formatted: a state file's load asks once a folder.
            CPath path;
            // Example: a serial found on drive E with rest "\Pics" gives "E:\Pics"; an empty rest
            // gives the bare "E:".
            path += drive->letter;
            path += ':';
            path += rest.c_str();
            return path;
        }
        // Without ask, a missing volume gives an empty path at once. With ask, the loop ends only
        // on Cancel, a found drive or a vanished drive table.
        if (!ask || askForVolume(serial, allowForce) == PromptOutcome::GiveUp)
            return CPath();
    }
}

} // namespace

CPath VolumePathFromDrivePath(const CPath &path)
{
    // A network path drops its first backslash: "\\server\x" becomes "*Shared\server\x".
    if (path.GetIsShared())
        return CPath(SharedPathMarker + after(path, 1));
    if (!isAbsoluteDrivePath(path) || !DriveTable)
        return CPath();
    const char letter = upper(path.GetAt(0));
    const CDrive drive = DriveTable->GetDrive(letter);
    CString stored;
    // Example: remote drive F with "F:\Pics" gives "*Mapped\F\Pics", and "F:" alone gives
    // "*Mapped\F\". Local drive C with serial 0x1A2B3C4D and "C:\Pics" gives "1A2B3C4D\Pics".
    if (drive.type == DRIVE_REMOTE)
        stored.Format("%s\\%c\\%s", MappedPathMarker.c_str(), letter, after(path, 3).c_str());
    else
        stored.Format("%08X%s", drive.serialNumber, after(path, 2).c_str());
    return CPath(stored);
}

CPath VolumePathFromDrivePathNoSlash(const CPath &path)
{
    CPath stored = VolumePathFromDrivePath(path);
    const int length = stored.GetLength();
    // Strips one backslash only: "1A2B3C4D\" gives "1A2B3C4D" and "*Mapped\F\" gives "*Mapped\F",
    // and both still read back as roots.
    if (length > 0 && stored.GetAt(length - 1) == '\\')
        stored = stored.Left(length - 1);
    return stored;
}

CPath DrivePathFromVolumePath(const CString &volumePath, bool ask, bool allowForce)
{
    // This check runs before any parsing or prompt, so an overlong stored form never reaches a
    // dialog.
    if (volumePath.GetLength() > MaxVolumePathLength)
        return CPath();
    // A real network path passes through unchanged. After it, the mapped marker is tried, then the
    // shared marker, and last the serial form, whose hex check rejects any other text.
    if (CPath(volumePath).GetIsShared())
        return CPath(volumePath);
    if (IsMappedPath(volumePath))
        return mappedDrivePath(volumePath);
    if (IsSharedPath(volumePath))
        return sharedDrivePath(volumePath);
    return serialDrivePath(volumePath, ask, allowForce);
}

CPath DriveFolderFromVolumePath(const CString &volumePath, bool ask, bool allowForce)
{
    CPath path = DrivePathFromVolumePath(volumePath, ask, allowForce);
    if (path.GetLength() == 2 && path.GetAt(1) == ':')
        path = path + '\\';
    return path;
}

static bool startsWith(const char *text, const CString &prefix)
{
    // Compares exactly the marker's length of bytes, with case, and a null text never matches.
    return text && std::strncmp(text, prefix.c_str(), size_t(prefix.GetLength())) == 0;
}

bool IsSharedPath(const char *text)
{
    return startsWith(text, SharedPathMarker);
}

bool IsMappedPath(const char *text)
{
    return startsWith(text, MappedPathMarker);
}

uint32_t ReplaceSerialNumber()
{
    const CString letters = DriveTable ? DriveTable->GetDriveLetters(DRIVE_FIXED) : CString();
    for (int i = 0; i < letters.GetLength(); ++i) {
        // Letters come in the order the drive table gives them. Fixed drives without a serial are
        // skipped, and the first nonzero serial is returned.
        const uint32_t serial = DriveTable->GetDrive(letters.GetAt(i)).serialNumber;
        if (serial != 0)
            return serial;
    }
    InternalError(__FILE__, __func__, __LINE__);
    return 0;
}

int PromptForVolume(uint32_t serial, bool allowForce)
{
    CString text;
    text.Format("Please insert the volume with serial number %08X into any drive", serial);
    int answer = IDCANCEL;
    CallOnWindowThread([&] { answer = Dialogs().promptForVolume(text, allowForce); });
    return answer;
}

uint32_t ParseHex(const char *text)
{
    uint32_t value = 0;
    for (const char *at = text ? text : ""; *at; ++at) {
        const char c = upper(*at);
        // Digits above '9' count on from 'A' as 10: "1A" gives 1*16 + 10 = 26.
        const uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t(c - 'A') + 10u;
        value = value * 16u + digit;
    }
    return value;
}

CString FolderSettingsSection(const CPath &folder, const char *base)
{
    if (folder.IsEmpty())
        return CString();
    const CPath stored = VolumePathFromDrivePathNoSlash(folder);
    if (stored.IsEmpty())
        return CString();
    // Example: base "Folders" and "C:\Pics" on serial 1A2B3C4D give "Folders\1A2B3C4D\Pics"; the
    // root "C:\" gives "Folders\1A2B3C4D".
    return CString(base) + "\\" + stored;
}
