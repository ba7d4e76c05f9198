/*
 * Registers and removes file types with the freedesktop desktop. A registration consists of a
 * shared-mime-info package (only when no other type already claims the extension), a hidden
 * handler entry written through WriteDesktopEntry, and a default association set by xdg-mime.
 * Every file name is derived from ownName, so the prefix is applied in one place and all paths for
 * a type id agree. Ownership is judged by reading the handler entry back: a type's files are
 * written or removed only when they are absent or the handler's program lies inside the given
 * folder. The desktop tools run as child processes, each awaited for at most 30 seconds.
 */
#include "DesktopFileTypes.h"

#include "DesktopEntry.h"
#include "Files.h"
#include "HostPath.h"
#include "HostProcess.h"
#include "Stream.h"

#include <QMimeDatabase>
#include <QStandardPaths>
#include <QString>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// IsDesktopFileTypeId rejects longer ids.
constexpr size_t MaxTypeIdLength = 64;
// mimeapps.list is the user's: a larger one is left as it stands.
constexpr std::uintmax_t MaxAssociationBytes = 1024 * 1024;
constexpr auto ToolTimeout = std::chrono::seconds(30);

std::string lowered(std::string text)
{
    for (char &c : text)
        c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

// typeId lowered, with the programs' own prefix unless it starts with it
// already: no type id can name another program's entry, package or type.
std::string ownName(const std::string &typeId)
{
    const std::string name = lowered(typeId);
    // "Doc" becomes "zilo.doc". "ZILO.doc" lowers to "zilo.doc", which already has the prefix, so
    // it is not prefixed twice.
    return name.starts_with(OwnDesktopFilePrefix) ? name : OwnDesktopFilePrefix + name;
}

std::string ownMimeType(const std::string &typeId)
{
    // "Doc" gives "application/x-zilo.doc".
    return "application/x-" + ownName(typeId);
}

std::string handlerFileName(const std::string &typeId)
{
    return ownName(typeId) + ".desktop";
}

std::string dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

std::string xmlEscaped(const std::string &text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// The magic's bytes as shared-mime-info's string escapes.
std::string magicValue(const std::string &magic)
{
    std::string value;
    for (unsigned char c : magic) {
        // Control bytes, bytes above 0x7e and backslashes become three-digit octal escapes; byte
        // 0x89, for example, becomes "\211". The result is then XML-escaped because it sits in an
        // attribute.
        if (c < 0x20 || c > 0x7e || c == '\\') {
            char octal[6];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            value += octal;
        } else {
            value += char(c);
        }
    }
    return xmlEscaped(value);
}

std::string packageText(const DesktopFileTypeRequest &request)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += "  <mime-type type=\"" + ownMimeType(request.typeId) + "\">\n";
    text += "    <comment>" + xmlEscaped(request.typeName) + "</comment>\n";
    // The extension already carries its point, so ".zilo" gives the pattern "*.zilo".
    text += "    <glob pattern=\"*" + xmlEscaped(request.extension) + "\"/>\n";
    if (!request.magic.empty())
        text += "    <magic priority=\"50\"><match type=\"string\" offset=\"0\" value=\"" + magicValue(request.magic)
                + "\"/></magic>\n";
    text += "  </mime-type>\n</mime-info>\n";
    return text;
}

bool writeFile(const std::string &windowsPath, const std::string &text)
{
    return SaveFileSafely(QString::fromStdString(windowsPath), text, TLinkPolicy::ReplaceLinks);
}

// Runs one of the desktop's tools and waits for it; false when it is missing or fails.
bool runTool(const std::string &name, const std::vector<std::string> &arguments)
{
    const std::string program = FindHostProgram(name);
    if (program.empty())
        return false;
    const pid_t process = StartHostProcess(program, arguments, {});
    if (process < 0)
        return false;
    const std::optional<int> status = WaitForHostProcess(process, ToolTimeout);
    // A timeout leaves no status and counts as failure, as does any nonzero exit code.
    return status && *status == 0;
}

bool rebuildMimeDatabase()
{
    // The per-user database is rebuilt from the mime folder under the data home, where
    // DesktopFileTypePackagePath places packages.
    return runTool("update-mime-database", {dataHome() + "/mime"});
}

bool isValidExtension(const std::string &extension)
{
    // The extension needs its point and at least one more character. Separators, glob characters
    // and XML-special characters are refused because the extension goes into a glob pattern and an
    // XML attribute: ".zilo" passes, while "zilo" and ".a/b" fail.
    return extension.size() > 1 && extension[0] == '.'
           && extension.find_first_of("/\\*?[]\"<>&") == std::string::npos;
}

// Drops entry from every association line of the user's mimeapps.list;
// a line left empty goes.
void dropAssociations(const std::string &entry)
{
    const std::string host = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()
                             + "/mimeapps.list";
    std::error_code error;
    // A missing, unreadable or oversized file leaves the associations untouched.
    if (!fs::is_regular_file(host, error) || fs::file_size(host, error) > MaxAssociationBytes)
        return;
    std::ifstream in(host);
    std::string line;
    std::string text;
    bool changed = false;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        // Group headers, comments and lines without '=' are copied verbatim.
        if (line.empty() || line[0] == '[' || line[0] == '#' || equals == std::string::npos) {
            text += line + '\n';
            continue;
        }
        std::string kept;
        std::istringstream items(line.substr(equals + 1));
        // "a.desktop;zilo.doc.desktop;" loses its second item and becomes "a.desktop;". Empty
        // items are dropped along the way.
        for (std::string item; std::getline(items, item, ';');) {
            if (item == entry)
                changed = true;
            else if (!item.empty())
                kept += item + ';';
        }
        // A key whose list becomes empty is left out entirely.
        if (!kept.empty())
            text += line.substr(0, equals + 1) + kept + '\n';
    }
    // The file is rewritten only when entry was found. A failed write is ignored.
    if (changed)
        writeFile(WindowsPathFromHost(host), text);
}

bool exists(const std::string &windowsPath)
{
    std::error_code error;
    // symlink_status counts a dangling link as present, so such a link also blocks a new
    // registration.
    return fs::symlink_status(HostPathFromWindows(windowsPath), error).type() != fs::file_type::not_found;
}

// Whether typeId's files may be written for the program in folder: none is
// there yet, or they are that program's from an installation before.
bool isFreeFor(const std::string &typeId, const std::string &folder)
{
    // When neither file exists the type is free. Otherwise the handler's program must lie inside
    // folder.
    if (!exists(DesktopFileTypeHandlerPath(typeId)) && !exists(DesktopFileTypePackagePath(typeId)))
        return true;
    return IsDesktopFileTypeOf(typeId, folder);
}

} // namespace

bool IsDesktopFileTypeId(const std::string &id)
{
    // A leading point is refused, so ".doc" is not a type id.
    if (id.empty() || id.size() > MaxTypeIdLength || id[0] == '.')
        return false;
    for (char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                             || c == '-' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

std::string DesktopFileTypeHandlerPath(const std::string &typeId)
{
    return WindowsPathFromHost(dataHome() + "/applications/" + handlerFileName(typeId));
}

std::string DesktopFileTypePackagePath(const std::string &typeId)
{
    return WindowsPathFromHost(dataHome() + "/mime/packages/" + ownName(typeId) + ".xml");
}

bool IsDesktopFileTypeOf(const std::string &typeId, const std::string &folder)
{
    const std::optional<DesktopEntry> handler = ReadDesktopEntry(DesktopFileTypeHandlerPath(typeId));
    return handler && LiesInsideFolder(handler->program.c_str(), folder.c_str());
}

std::optional<std::string> ExistingDesktopFileType(const std::string &extension, const std::string &typeId)
{
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString("file" + extension), QMimeDatabase::MatchExtension);
    // An extension no type knows gives the default type and counts as unknown. Our own type from
    // an earlier registration also does not count, so registering again keeps the type own.
    if (type.isDefault() || type.name().toStdString() == ownMimeType(typeId))
        return std::nullopt;
    return type.name().toStdString();
}

std::optional<DesktopFileType> RegisterDesktopFileType(const DesktopFileTypeRequest &request)
{
    if (!IsDesktopFileTypeId(request.typeId) || !isValidExtension(request.extension))
        return std::nullopt;
    if (!isFreeFor(request.typeId, request.folder))
        return std::nullopt;
    DesktopFileType result;
    const std::optional<std::string> existing = ExistingDesktopFileType(request.extension, request.typeId);
    result.own = !existing;
    result.mimeType = existing ? *existing : ownMimeType(request.typeId);
    if (result.own) {
        const std::string package = DesktopFileTypePackagePath(request.typeId);
        std::error_code error;
        // An error here is ignored; a folder that still does not exist makes writeFile fail.
        fs::create_directories(fs::path(HostPathFromWindows(package)).parent_path(), error);
        if (!writeFile(package, packageText(request)))
            return std::nullopt;
        // The rebuild's result is not checked, so the registration goes on even when the tool is
        // missing.
        rebuildMimeDatabase();
    }
    DesktopEntry handler;
    handler.name = request.applicationName;
    handler.program = request.program;
    handler.arguments = request.arguments;
    handler.mimeTypes = {result.mimeType};
    // NoDisplay keeps the handler out of the menus: it exists only to open the type's files.
    handler.noDisplay = true;
    if (!WriteDesktopEntry(DesktopFileTypeHandlerPath(request.typeId), handler))
        return std::nullopt;
    if (result.own)
        runTool("xdg-mime", {"default", handlerFileName(request.typeId), result.mimeType});
    return result;
}

bool UnregisterDesktopFileType(const std::string &typeId, const std::string &folder)
{
    // Ownership is checked before anything is deleted.
    if (!IsDesktopFileTypeId(typeId) || !IsDesktopFileTypeOf(typeId, folder))
        return false;
    std::error_code error;
    // The database is rebuilt only when a package was actually removed.
    if (fs::remove(HostPathFromWindows(DesktopFileTypePackagePath(typeId)), error))
        rebuildMimeDatabase();
    fs::remove(HostPathFromWindows(DesktopFileTypeHandlerPath(typeId)), error);
    // Matching is done by the handler's file name, the same name that xdg-mime was given.
    dropAssociations(handlerFileName(typeId));
    return true;
}
