/*
 * Holds the engine's shared state and services: the option groups and settings store, message
 * boxes, document opening, sound events and write-permission checks. InitGlobals builds the drive
 * table, then sets SettingsRoot before the settings store and the groups, because createGroup
 * points each group at that key before loading it. The floppy switches are read from DiskOptions
 * only once that group exists. FreeGlobals saves through SaveGlobals, then frees the groups before
 * the store and the drive table. Several functions test their global for null, so they answer a
 * default before InitGlobals or after FreeGlobals.
 */
#include "EngineGlobals.h"

#include "ZiloOptions.h"

#include <lib/Application.h>
#include <lib/Drive.h>
#include <lib/Palette.h>
#include <lib/ProductInfo.h>
#include <lib/SafeRegIniFile.h>
#include <lib/Shell.h>
#include <platform/Drives.h>
#include <platform/Files.h>
#include <platform/MemoryStatus.h>
#include <platform/Registry.h>
#include <platform/Sound.h>

#include <QApplication>
#include <QEvent>
#include <QRandomGenerator>
#include <QThread>
#include <QWidget>

// Made by the static initialiser in this order, and destroyed in the reverse.
QString SettingsRoot;
const StdPalette SharedPalette;
const CPath SharedPathMarker("*Shared");
const CPath MappedPathMarker("*Mapped");
const CPath FoldersSection("Folders");
const CPath MemosSection("Memos");
CCriticalSection SoundLock;

std::unique_ptr<CDriveAll> DriveTable;
std::unique_ptr<TSafeRegIniFile> SettingsStore;
std::unique_ptr<TProgramOptions> ProgramOptions;
std::unique_ptr<TMovieOptions> MovieOptions;
std::unique_ptr<TGeneralOptions> GeneralOptions;
std::unique_ptr<TPanelOptions> PanelOptions;
std::unique_ptr<TJpegOptions> JpegOptions;
std::unique_ptr<TDiskOptions> DiskOptions;
std::unique_ptr<TCacheOptions> CacheOptions;

namespace {

// Makes a fresh group, points it at SettingsRoot and loads it; SettingsRoot must already hold its
// final value, which is why InitGlobals assigns it before the first call.
template <typename Group>
void createGroup(std::unique_ptr<Group> &group)
{
    group = std::make_unique<Group>();
    group->SetRegistryKey(SettingsRoot);
    group->Load();
}

// A group that was never made is skipped, so SaveGlobals may run after a partial start-up or after
// some groups were reset.
template <typename Group>
void saveGroup(const std::unique_ptr<Group> &group)
{
    if (group)
        group->Save();
}

// Upper case for ASCII letters only, with no locale involved: 'c' becomes 'C', while digits and
// other bytes pass through unchanged.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A folder the user may not write: read-only, as the file services see it.
bool isReadOnlyFolder(const CPath &folder)
{
    // A path that cannot be queried, or one that names a plain file, answers false; only a
    // directory that carries the read-only attribute counts.
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
           && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Whether a new file can be made in folder: a probe of a name that no file
// has, which is deleted again at once.
bool canCreateFileIn(const CPath &folder)
{
    CString name;
    // A random 32-bit value written as eight hexadecimal digits makes a clash with an existing
    // file unlikely.
    name.Format("~zilo%08X.tmp", QRandomGenerator::global()->generate());
    return folder.AppendFileName(name).GetCanWrite();
}

} // namespace

void InitGlobals()
{
    // The memory set-up runs first, before any global below is allocated.
    ShareOneHeap();
    GiveLargeBlocksTheirOwnPages();
    DriveTable = std::make_unique<CDriveAll>();
    // Must come before SettingsStore and every createGroup call, since both take this value as
    // their key.
    SettingsRoot =
        QStringLiteral("Software\\%1\\%2").arg(QString::fromUtf8(CompanyName), QString::fromUtf8(ProductName));
    SettingsStore = std::make_unique<TSafeRegIniFile>(SettingsRoot);
    createGroup(ProgramOptions);
    createGroup(MovieOptions);
    createGroup(GeneralOptions);
    createGroup(PanelOptions);
    createGroup(JpegOptions);
    createGroup(DiskOptions);
    createGroup(CacheOptions);
    // Both switches are read only after createGroup(DiskOptions) has loaded them, and Update runs
    // afterwards with the switches already set.
    DriveTable->SetEnableFloppies(DiskOptions->GetInt(TDiskOptions::EnableFloppyA) != 0,
                                  DiskOptions->GetInt(TDiskOptions::EnableFloppyB) != 0);
    DriveTable->Update();
}

void SaveGlobals()
{
    saveGroup(ProgramOptions);
    saveGroup(MovieOptions);
    saveGroup(GeneralOptions);
    saveGroup(PanelOptions);
    saveGroup(JpegOptions);
    saveGroup(DiskOptions);
    saveGroup(CacheOptions);
}

void FreeGlobals()
{
    SaveGlobals();
    // The groups go first, then the store, then the drive table: the reverse of the order in which
    // InitGlobals made these three kinds.
    ProgramOptions.reset();
    MovieOptions.reset();
    GeneralOptions.reset();
    PanelOptions.reset();
    JpegOptions.reset();
    DiskOptions.reset();
    CacheOptions.reset();
    SettingsStore.reset();
    DriveTable.reset();
}

void InitImageLibrary()
{
    // Empty until the imaging library needs a per-thread set-up of its own.
}

int ShowMessageBox(const CString &text, UINT flags)
{
    return ApplicationMessageBox(text.c_str(), flags);
}

void InternalError(const char *file, const char *function, unsigned line)
{
    CString text;
    // A null file or function name prints as empty text, so Format never receives a null string.
    text.Format("INTERNAL PROGRAM ERROR\n\nFile: %s, Func: %s, Line: %u\n\n"
                "Please report this fault to the program's support address.",
                file ? file : "", function ? function : "", line);
    ShowMessageBox(text, WarningBoxFlags);
}

// The text editor of the preferences, or empty when none is set.
static CPath textEditor()
{
    // With no store, before InitGlobals or after FreeGlobals, no editor is configured and the
    // shell handles the document.
    if (!SettingsStore)
        return CPath();
    return CPath(CString(SettingsStore->ReadString(ApplicationsSection, TextEditorValueName, QString())));
}

int OpenDocument(const char *document, const char *parameters)
{
    const CPath path(document);
    // The extension is compared in lower case, so NOTES.TXT also goes to the editor; any other
    // extension, or no editor set, falls through to the shell.
    const CPath editor = path.GetExtPart().AsLower() == ".txt" ? textEditor() : CPath();
    if (editor.IsEmpty())
        return TShell::Open(document, parameters);
    if (!editor.GetFileExists()) {
        ShowMessageBox("Unable to run application for opening text files.\n\n"
                       "Please check your preferences (Applications tab)",
                       WarningBoxFlags);
        // The user has already been told here, so the caller gets OpenDocumentReported and must
        // not show a shell error as well.
        return OpenDocumentReported;
    }
    return OpenWithProgram(editor, document);
}

int OpenWithProgram(const char *program, const char *document)
{
    // Quoted, so that a path with spaces stays one parameter.
    const CString quoted = CString('"') + document + "\"";
    return TShell::OpenProgram(program, quoted);
}

// The event's wave file; empty with "Audio Feedback" off or no file named.
static QString soundEventFile(const char *event)
{
    // With no general options yet, audio feedback counts as off.
    if (!GeneralOptions || GeneralOptions->GetInt(TGeneralOptions::AudioFeedback) == 0)
        return QString();
    // The event name picks a key under the product's scheme; its unnamed default value, read with
    // an empty name, holds the file path.
    const QString key = QStringLiteral("AppEvents\\Schemes\\Apps\\%1\\%2\\.Current")
                            .arg(QString::fromUtf8(ProductName), QString::fromUtf8(event ? event : ""));
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(key))
        return QString();
    try {
        return registry.ReadString(QString());
    } catch (const ERegistryException &) {
        return QString();   // a default value that is not text names no file
    }
}

void PlaySoundEvent(const char *event)
{    CSingleLock lock(SoundLock);
    const QString file = soundEventFile(event);
    if (!file.isEmpty())
        PlaySound(file.toUtf8().constData(), nullptr, SND_FILENAME | SND_SYNC);
}

bool SoundEventWouldPlay(const char *event)
{
    return !soundEventFile(event).isEmpty();
}

CPath DataFolder()
{
    const CPath programFolder = CPath::ExeFolder();
    if (programFolder.IsEmpty())
        return CPath();
    const CPath folder = programFolder.AppendFileName("Data");
    // A creation attempt happens only when the folder is missing and the program folder is
    // writable; the path is returned even when creation was skipped or failed.
    if (!folder.GetDirectoryExists() && !IsWriteProtected(programFolder))
        folder.CreateDirectoryA();
    return folder;
}

void ProcessMessages()
{
    // Each top-level window paints what waits to be painted, right now; the
    // queued update requests then find nothing left to do.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QEvent updateRequest(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &updateRequest);
    }
}

bool ConfirmDragMove(const CPath &folder)
{
    // Only an explicit zero skips the question; with no GeneralOptions yet, the user is asked.
    if (GeneralOptions && GeneralOptions->GetInt(TGeneralOptions::ConfirmMoves) == 0)
        return true;
    CString text;
    text.Format("Do you want to move the dragged images to\n\n%s?", folder.c_str());
    return ShowMessageBox(text, QuestionBoxFlags) == IDYES;
}

bool IsDriveWriteAllowed(char drive)
{
    if (!DiskOptions)
        return true;
    // The option text and the drive letter are both upper-cased, so 'd' matches a listed 'D', and
    // the reverse also holds.
    const QString noWriteDrives = DiskOptions->GetString(TDiskOptions::NoWriteDrives).toUpper();
    return !noWriteDrives.contains(QChar::fromLatin1(upper(drive)));
}

bool IsWriteProtected(const CPath &folder)
{
    // A shared folder is judged in itself: write protection of the share, or a probe file that
    // cannot be made in the folder.
    if (folder.GetIsShared())
        return IsDriveWriteProtected(folder) || !canCreateFileIn(folder);
    if (!DriveTable)
        return false;
    const CDrive drive = DriveTable->GetDrive(folder.GetDriveLetter());
    // An unavailable drive is not reported as protected; the checks below all need a drive that is
    // present.
    if (!drive.IsAvailable())
        return false;
    if (!IsDriveWriteAllowed(drive.letter))
        return true;
    const CPath root(drive.letter);
    // For a local drive the probe goes to the root rather than the folder, and the folder's
    // read-only attribute is checked last; for example, a read-only D:\Photos on a writable D:
    // answers true.
    return IsDriveWriteProtected(root) || !canCreateFileIn(root) || isReadOnlyFolder(folder);
}
