/*
 * Finds and makes the shell's shortcuts as desktop entries in a special folder. shortcutsNamed is
 * the shared look-up: it resolves the folder and reads each entry of the given name, keeping only
 * those that menus show. FindOrCreateShortcut reuses such an entry, and FindShortcutsTo keeps
 * those that start a given program. A new entry gets a file name that starts with the programs'
 * own prefix, made unique by freeEntryPath, so no existing file is written over.
 */
#include "Shortcut.h"

#include "SetupData.h"

#include <platform/CommandLine.h>
#include <platform/DesktopEntry.h>
#include <platform/Exception.h>
#include <platform/Files.h>

#include <QStringList>

namespace {

const char ShortcutError[] = "Error while processing shortcut";

std::string joined(const std::string &folder, const std::string &name)
{
    return FullPath(QString::fromStdString(folder), QString::fromStdString(name)).toStdString();
}

// A file name of the programs' own for a new entry that is not taken yet.
std::string freeEntryPath(const std::string &folder, const std::string &linkName)
{
    const std::string name = OwnDesktopFilePrefix + linkName;
    std::string path = joined(folder, DesktopEntryFileName(name));
    // Tries the plain name first, then appends " 2", " 3" and so on until no file of that name
    // exists: with the entry for "Foo" taken, the next try is the one for "Foo 2".
    for (int n = 2; GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
        path = joined(folder, DesktopEntryFileName(name + ' ' + std::to_string(n)));
    return path;
}

// The shortcuts of specialFolder named linkName with what they start. A
// hidden entry (a file type's handler) is no shortcut, whatever its name.
std::vector<std::pair<std::string, DesktopEntry>> shortcutsNamed(int specialFolder, const QString &linkName)
{
    std::vector<std::pair<std::string, DesktopEntry>> shortcuts;
    const std::string folder = SpecialFolderPath(specialFolder);
    // An unknown special folder gives an empty path. Both public functions rely on this throw, and
    // FindShortcutsTo turns it into an empty list.
    if (folder.empty())
        throw Exception(ShortcutError);
    for (const std::string &path : FindDesktopEntries(folder, linkName.toStdString())) {
        auto entry = ReadDesktopEntry(path);
        // An entry that ReadDesktopEntry cannot read is skipped, so the search does not fail.
        if (entry && !entry->noDisplay)
            shortcuts.emplace_back(path, std::move(*entry));
    }
    return shortcuts;
}

} // namespace

QString FindOrCreateShortcut(QWidget *, const QString &target, const QString &arguments, bool create,
                             int specialFolder, const QString &linkName, int, const QString &iconFile,
                             const QStringList &categories)
{
    const auto found = shortcutsNamed(specialFolder, linkName);
    // With several matches the last one found is answered, and none of them is changed.
    if (!found.empty())
        return QString::fromStdString(found.back().first);
    if (!create)
        return QString();

    DesktopEntry entry;
    entry.name = linkName.toStdString();
    entry.program = target.toStdString();
    if (!arguments.isEmpty())
        entry.arguments = SplitCommandLine(arguments.toStdString());
    // The working folder is the part of target before its last backslash. A target with no
    // backslash, or whose only backslash is its first character, gets none.
    const qsizetype backslash = target.lastIndexOf(u'\\');
    if (backslash > 0)
        entry.workingFolder = target.left(backslash).toStdString();
    entry.icon = iconFile.toStdString();
    for (const QString &category : categories)
        entry.categories.push_back(category.toStdString());
    // shortcutsNamed has already thrown if this folder were unknown, so the path asked for here is
    // not empty.
    const std::string path = freeEntryPath(SpecialFolderPath(specialFolder), entry.name);
    if (!WriteDesktopEntry(path, entry))
        throw Exception(ShortcutError);
    return QString::fromStdString(path);
}

QStringList FindShortcutsTo(int specialFolder, const QString &linkName, const QString &target)
{
    QStringList ours;
    try {
        for (const auto &[path, entry] : shortcutsNamed(specialFolder, linkName)) {
            if (SameWindowsPath(QString::fromStdString(entry.program), target))
                ours.append(QString::fromStdString(path));
        }
    } catch (const Exception &) {
        // no such folder: no shortcut in it
    }
    return ours;
}
