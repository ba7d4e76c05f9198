/*
 * Stores the Open With application list in the settings store's ApplicationsSection as a Count
 * value with numbered Name and App pairs, next to a text editor value. Commands that begin with
 * '#' are built in. Loading skips entries that have no command, uses the command as the caption
 * when the name is missing, and appends the two built-in entries unless the stored list holds
 * exactly two built-in commands. Saving erases and rewrites the whole section inside one
 * transaction. TOpenWithList reads the list again on every call.
 */
#include "OpenWith.h"

#include <Source/engine/EngineGlobals.h>
#include <lib/SafeRegIniFile.h>

#include <algorithm>

static constexpr char CountValueName[] = "Count";
static constexpr char RegisteredAssociationName[] = "&Registered Association";
static constexpr char InternalViewerName[] = "Internal &Viewer";

// An empty command is never built in. "#x" is built in; "x#" is not.
bool IsBuiltInCommand(const CString &command)
{
    return command.GetLength() > 0 && command.GetAt(0) == '#';
}

static bool isBuiltIn(const OpenWithApplication &application)
{
    return IsBuiltInCommand(application.command);
}

static std::vector<OpenWithApplication> storedApplications()
{
    std::vector<OpenWithApplication> stored;
    if (!SettingsStore)
        return stored;
    const QString section = QString::fromLatin1(ApplicationsSection);
    // A missing or negative count gives 0, and a count above MaxApplicationCount is cut down to
    // that maximum.
    const int count = std::clamp(SettingsStore->ReadInteger(section, QString::fromLatin1(CountValueName), 0), 0,
                                 MaxApplicationCount);
    // Keys are numbered from 1, so the entries read are App1 to AppN.
    for (int i = 1; i <= count; ++i) {
        const CString command(SettingsStore->ReadString(section, QStringLiteral("App%1").arg(i), QString()));
        if (command.IsEmpty())
            continue;   // a damaged entry: nothing to start, and an empty command would mean "the first entry"
        // An entry with no name uses its command as its caption.
        const CString name(SettingsStore->ReadString(section, QStringLiteral("Name%1").arg(i), QString()));
        stored.push_back({name.IsEmpty() ? command : name, command});
    }
    return stored;
}

std::vector<OpenWithApplication> LoadApplicationList()
{
    std::vector<OpenWithApplication> applications = storedApplications();
    // A stored list with no built-in entries, including an empty one, gets the registered
    // association and the internal viewer appended at its end.
    if (std::count_if(applications.begin(), applications.end(), isBuiltIn) != 2) {
        applications.push_back({RegisteredAssociationName, RegisteredApplication});
        applications.push_back({InternalViewerName, InternalViewerApplication});
    }
    return applications;
}

void SaveApplicationList(const std::vector<OpenWithApplication> &applications, const CString &textEditor)
{
    if (!SettingsStore)
        return;
    const QString section = QString::fromLatin1(ApplicationsSection);
    TSafeRegIniFile::Transaction transaction(*SettingsStore);
    // The section is erased first, so entries beyond the new count do not stay behind. The text
    // editor value lives in the same section, so it is written again.
    SettingsStore->EraseSection(section);
    SettingsStore->WriteString(section, QString::fromLatin1(TextEditorValueName), textEditor.ToAnsiString());
    // Keys are written from 1 upward, matching the way storedApplications reads them back.
    SettingsStore->WriteInteger(section, QString::fromLatin1(CountValueName), int32_t(applications.size()));
    for (size_t i = 0; i < applications.size(); ++i) {
        SettingsStore->WriteString(section, QStringLiteral("Name%1").arg(i + 1), applications[i].caption.ToAnsiString());
        SettingsStore->WriteString(section, QStringLiteral("App%1").arg(i + 1), applications[i].command.ToAnsiString());
    }
    transaction.Commit();
}

// Returns an empty string when there is no settings store or no stored value.
CString LoadTextEditor()
{
    if (!SettingsStore)
        return CString();
    return CString(SettingsStore->ReadString(QString::fromLatin1(ApplicationsSection),
                                             QString::fromLatin1(TextEditorValueName), QString()));
}

// True only for lists of equal length whose entries match pairwise, in the same order, on both
// caption and command.
bool SameApplications(const std::vector<OpenWithApplication> &a, const std::vector<OpenWithApplication> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const OpenWithApplication &x, const OpenWithApplication &y) {
        return x.caption == y.caption && x.command == y.command;
    });
}

CString TOpenWithList::firstApplication() const
{
    // LoadApplicationList adds the built-in entries to any list that lacks them, so the list it
    // returns is never empty.
    return LoadApplicationList().front().command;
}

std::vector<OpenWithApplication> TOpenWithList::applications() const
{
    return LoadApplicationList();
}
