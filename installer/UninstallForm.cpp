/*
 * Removes an installation that Install.log describes, run from the uninstaller in the destination.
 * RunDeviva loads the log beside the program and lets InstallLogProblem refuse one that names
 * shared keys or another folder; only then is TUninstallForm1 shown. The form's three boxes choose
 * files, registry keys and shortcuts. YesButtonClick runs RemoveFiles, RemoveRegistryKeys and
 * RemoveShortcuts in that order, each reading numbered names from the copy of the log kept in
 * m_log. Logged files, folders and the shortcut target are checked to lie inside the destination
 * before they are used.
 */
#include "UninstallForm.h"

#include "SetupData.h"
#include "Shortcut.h"
#include "WindowParts.h"

#include <lib/Path.h>
#include <platform/DesktopEntry.h>
#include <platform/DesktopFileTypes.h>
#include <platform/Files.h>
#include <platform/MessageBox.h>
#include <platform/ModalDialog.h>
#include <platform/Registry.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Yes is enabled or disabled by polling the boxes at this interval, not by their signals.
constexpr int TimerIntervalMs = 100;
const char Caption[] = "Deviva";

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

bool exists(const QString &path)
{
    return GetFileAttributesA(utf8(path).constData()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// Checks in order for shared key names, a DestFolder that is a shared root, and a DestFolder that
// is not the folder the log was read from. The first problem found is the answer.
QString InstallLogProblem(const TStrings &log, const QString &ownFolder)
{
    const QString keys = SharedKeyProblem(log);
    if (!keys.isEmpty())
        return keys;
    const QByteArray dest = utf8(log.Value(QStringLiteral("DestFolder")));
    if (IsSharedRootFolder(dest.constData()))
        return QStringLiteral("Its DestFolder is no folder of the program's own.");
    if (!IsSameFile(dest.constData(), utf8(ownFolder).constData()))
        return QStringLiteral("Its DestFolder is not the folder it lies in.");
    return QString();
}

TUninstallForm1::TUninstallForm1(const TStrings &log, const QString &ownProgram) : m_ownProgram(ownProgram)
{
    m_log.Assign(log);
    setObjectName(QStringLiteral("UninstallForm1"));
    // Title-bar hints without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const QString appName = value("AppName");
    setWindowTitle(appName + QStringLiteral(" Uninstallation Program"));
    setFixedSize(479, 234);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(SidePicture(110, 234));
    IntroLabel = WrappedLabel(QStringLiteral("This will uninstall %1 from your computer. Please choose how thorough you want "
                                      "the uninstaller to be when deciding what to remove from your computer. (It is "
                                      "recommended that you use the current settings).")
                           .arg(appName),
                       this);
    IntroLabel->setObjectName(QStringLiteral("IntroLabel"));
    CheckBox1 = new QCheckBox(QStringLiteral("Remove all of this software's &files"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Remove all of this software's &registry keys"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("Remove all &shortcuts to this software"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    YesButton = new QPushButton(QStringLiteral("Yes, uninstall it"), this);
    YesButton->setObjectName(QStringLiteral("YesButton"));
    YesButton->setAutoDefault(false);
    NoButton = new QPushButton(QStringLiteral("No, I've changed my mind"), this);
    NoButton->setObjectName(QStringLiteral("NoButton"));
    // No is the default and Yes is not auto-default, so Enter answers No.
    NoButton->setDefault(true);

    auto *column = new QVBoxLayout;
    column->addWidget(IntroLabel);
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3}) {
        // All three boxes start checked: the current settings that the intro text recommends.
        box->setChecked(true);
        column->addWidget(box);
    }
    column->addWidget(WrappedLabel(QStringLiteral("Are you absolutely sure that you want to uninstall this software?"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(YesButton);
    buttons->addWidget(NoButton);
    column->addStretch();
    column->addLayout(buttons);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 8);
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addLayout(column, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TUninstallForm1::Timer1Timer);
    connect(NoButton, &QPushButton::clicked, this, &TUninstallForm1::NoButtonClick);
    connect(YesButton, &QPushButton::clicked, this, &TUninstallForm1::YesButtonClick);
    Timer1->start();
    NoButton->setFocus();
}

void TUninstallForm1::Timer1Timer()
{
    // Yes is enabled only while at least one box is checked, since with none it would remove
    // nothing.
    YesButton->setEnabled(CheckBox1->isChecked() || CheckBox2->isChecked() || CheckBox3->isChecked());
}

void TUninstallForm1::NoButtonClick()
{
    reject();
}

void TUninstallForm1::YesButtonClick()
{
    // The form is hidden before the confirmation and result boxes appear.
    hide();
    QString result = QStringLiteral("Uninstallation completed");
    if (CheckBox1->isChecked()) {
        // Declined, nothing at all is removed: no registry key and no shortcut either.
        if (!ConfirmDeletion()) {
            finish(QStringLiteral("The software has not been uninstalled"));
            return;
        }
        const QStringList kept = RemoveFiles();
        if (!kept.isEmpty())
            result += QStringLiteral("\n\nThese folders hold files that were not installed, and were kept:\n")
                      + kept.join(u'\n');
    }
    // Registry keys and shortcuts are removed whether or not each file could be deleted.
    if (CheckBox2->isChecked())
        RemoveRegistryKeys();
    if (CheckBox3->isChecked())
        RemoveShortcuts();
    finish(result);
}

void TUninstallForm1::finish(const QString &result)
{
    MessageBoxA(this, utf8(result).constData(), Caption, MB_OK | MB_ICONINFORMATION);
    accept();
}

bool TUninstallForm1::ConfirmDeletion()
{
    const QStringList items = loggedPaths("File") + loggedPaths("Dir");
    if (items.isEmpty())
        return true;   // the shell asks nothing for an empty list
    // Three files and one folder give "these 4 items". A single item is named in the question
    // instead.
    const bool one = items.size() == 1;
    const QString text = one ? QStringLiteral("Are you sure you want to delete '%1'?").arg(items.front())
                             : QStringLiteral("Are you sure you want to delete these %1 items?").arg(items.size());
    const char *caption = one ? "Confirm File Delete" : "Confirm Multiple File Delete";
    return MessageBoxA(nullptr, utf8(text).constData(), caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool TUninstallForm1::isInside(const QString &path) const
{
    return LiesInsideFolder(utf8(path).constData(), utf8(destFolder()).constData());
}

QStringList TUninstallForm1::loggedPaths(const char *name) const
{
    // A path the log leads out of the folder is refused, whatever it names.
    QStringList paths;
    // Numbers are read from 1 up to the first empty one, so a gap ends the list: with File1, File2
    // and File4, File4 is never seen.
    for (int n = 1; !NumberedValue(m_log, name, n).isEmpty(); ++n) {
        const QString path = NumberedValue(m_log, name, n);
        // A logged path that no longer exists is dropped too, so it is neither counted in the
        // question nor deleted.
        if (isInside(path) && exists(path))
            paths.append(path);
    }
    return paths;
}

QStringList TUninstallForm1::RemoveFiles()
{
    QStringList files = loggedPaths("File");
    if (isInside(m_ownProgram) && exists(m_ownProgram))
        files.append(m_ownProgram);   // the running program goes last: the host lets it
    for (const QString &file : files)
        DeleteFileA(utf8(file).constData());

    QStringList folders = loggedPaths("Dir");
    // Deeper folders go first so each is emptied before its parent is tried: "C:\P\A\B" (three
    // backslashes) comes before "C:\P\A" (two). The stable sort keeps logged order among equal
    // depths.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const QString &a, const QString &b) { return a.count(u'\\') > b.count(u'\\'); });
    // The destination is tried last, after everything inside it.
    folders.append(destFolder());
    QStringList kept;
    for (const QString &folder : folders) {
        // A folder is listed as kept only if it still exists after RemoveDirectoryA fails; one
        // already gone is not reported.
        if (exists(folder) && !RemoveDirectoryA(utf8(folder).constData()) && exists(folder))
            kept.append(folder);
    }
    return kept;
}

void TUninstallForm1::restoreExtension(int number)
{
    const QString extension = NumberedValue(m_log, "FilterExt", number);
    const QString typeId = NumberedValue(m_log, "FileTypeId", number);
    const QString shellNew = NumberedValue(m_log, "ShellNew", number);
    const QString oldDefault = NumberedValue(m_log, "FilterDefault", number);
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    // The type's own key is deleted outright, while the extension's key is only cleared of what
    // the installation added.
    registry.DeleteKey(typeId);
    const QString shellNewKey = extension + QStringLiteral("\\ShellNew");
    if (!shellNew.isEmpty() && registry.OpenKey(shellNewKey, false)) {
        registry.DeleteValue(shellNew);
        // The ShellNew key goes only when the deleted value was its last content, leaving no
        // subkeys and no other values.
        const bool empty = !registry.HasSubKeys() && [&] {
            TStringList names;
            registry.GetValueNames(&names);
            return names.Count() == 0;
        }();
        registry.CloseKey();
        if (empty)
            registry.DeleteKey(shellNewKey);
    }
    if (!registry.OpenKey(extension, false))
        return;
    try {
        // A logged earlier default is written back. Without one, the default is removed only while
        // it still names typeId, so a default another program has set since is left.
        if (!oldDefault.isEmpty())
            registry.WriteString(QString(), oldDefault);
        else if (registry.ReadString(QString()).compare(typeId, Qt::CaseInsensitive) == 0)
            registry.DeleteValue(QString());
    } catch (const ERegistryException &) {
    }
    TStringList names;
    registry.GetValueNames(&names);
    // The extension's key is deleted only when nothing at all remains in it.
    const bool empty = names.Count() == 0 && !registry.HasSubKeys();
    registry.CloseKey();
    if (empty)
        registry.DeleteKey(extension);
}

void TUninstallForm1::RemoveRegistryKeys()
{
    const QString appName = value("AppName");
    TRegistry registry;
    registry.DeleteKey(SettingsKey(m_log));
    // Types are walked like loggedPaths, from 1 up to the first empty FilterExt.
    for (int n = 1; !NumberedValue(m_log, "FilterExt", n).isEmpty(); ++n) {
        // restoreExtension uses its own registry object rooted at HKEY_CLASSES_ROOT, so this
        // object's root changes only at the switch to HKEY_LOCAL_MACHINE below.
        restoreExtension(n);
        UnregisterDesktopFileType(NumberedValue(m_log, "FileTypeId", n).toStdString(), destFolder().toStdString());
    }
    registry.DeleteKey(SoundEventsKey(appName));
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    registry.DeleteKey(UninstallKey(appName));
    const QString uninstaller = FullPath(destFolder(), QString::fromUtf8(UninstallerName));
    // The menu entry that starts the uninstaller goes with the registry keys, not with the
    // shortcuts. Only entries that start this destination's uninstaller are deleted.
    for (const QString &entry : FindShortcutsTo(CSIDL_PROGRAMS, UninstallEntryName(appName), uninstaller))
        DeleteFileA(utf8(entry).constData());
}

void TUninstallForm1::RemoveShortcuts()
{
    // A log whose program lies elsewhere would name the user's shortcuts to another program.
    const QString target = value("ShortcutExe");
    if (!isInside(target))
        return;
    // Desktop shortcuts are matched by ShortAppName and menu entries by AppName, both only when
    // they start ShortcutExe.
    QStringList entries = FindShortcutsTo(CSIDL_DESKTOP, value("ShortAppName"), target);
    entries += FindShortcutsTo(CSIDL_PROGRAMS, value("AppName"), target);
    for (const QString &entry : entries)
        DeleteFileA(utf8(entry).constData());
}

void RunDeviva(const QString &ownProgram)
{
    // The log is the "Install.log" beside the running uninstaller, and this same folder is what
    // DestFolder must name.
    const QString ownFolder = CPath(CString(ownProgram)).GetDirPart().ToAnsiString();
    TStringList log;
    log.LoadFromFile(FullPath(ownFolder, QStringLiteral("Install.log")), MaxSetupFileBytes);
    const QString problem = InstallLogProblem(log, ownFolder);
    // A refused log ends the run with a box before the form is made.
    if (!problem.isEmpty()) {
        const QString text = QStringLiteral("%1 is not installed here: the installation log cannot be used. %2\n"
                                            "Nothing was removed.")
                                 .arg(log.Value(QStringLiteral("AppName")), problem);
        MessageBoxA(nullptr, utf8(text).constData(), Caption, MB_OK);
        return;
    }
    TUninstallForm1 form(log, ownProgram);
    ExecModal(form);
}
