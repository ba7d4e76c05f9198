/*
 * Converts application entries between a struct holding Windows paths and freedesktop
 * desktop-entry text holding host paths. Writing builds the text in a fixed key order, quotes the
 * Exec arguments, escapes each value, saves the file and marks it executable. Reading parses only
 * the [Desktop Entry] group line by line, reverses each escape and translates paths back. The
 * helpers come in matched pairs (quotedArgument and SplitDesktopExec, percentsDoubled and
 * percentsSingled, escapedValue and unescapedValue), so that the text one side writes is the text
 * the other side reads. FindDesktopEntries lists a folder and reads each entry to compare names.
 */
#include "DesktopEntry.h"

#include "HostPath.h"
#include "LastError.h"
#include "Namespace.h"
#include "Stream.h"

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t MaxEntryBytes = 64 * 1024;
constexpr char Group[] = "[Desktop Entry]";

// The characters that make an Exec argument need quotes, and those that need
// a backslash inside them.
bool isReserved(char c)
{
    // "my file" holds a space and gets quotes; "report.txt" holds none of these characters and
    // stays bare.
    return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}
bool needsEscapeInQuotes(char c)
{
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

std::string quotedArgument(const std::string &argument)
{
    // An empty argument is quoted too, so it survives as its own word: SplitDesktopExec reads ""
    // back as one empty argument. Inside the quotes, a"b becomes "a\"b".
    if (!argument.empty() && std::none_of(argument.begin(), argument.end(), isReserved))
        return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        if (needsEscapeInQuotes(c))
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// A string value's escapes (\s \n \t \r \\) each way.
std::string escapedValue(const std::string &value)
{
    std::string escaped;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Backslashes are doubled first, so a literal backslash can never be read as the start of
        // another escape.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == ' ' && i == 0)
            escaped += "\\s";
        else
            escaped += c;
    }
    return escaped;
}

std::string unescapedValue(const std::string &value)
{
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end of the value is kept literally.
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': plain += ' '; break;
        case 'n': plain += '\n'; break;
        case 't': plain += '\t'; break;
        case 'r': plain += '\r'; break;
        // Any other escaped character stands for itself: "\\" gives "\" and "\q" gives "q".
        default: plain += value[i]; break;
        }
    }
    return plain;
}

std::string listValue(const std::vector<std::string> &items)
{
    std::string value;
    // Each item is followed by ';', so {"a", "b"} gives "a;b;".
    for (const std::string &item : items)
        value += item + ';';
    return value;
}

// The items of a list value; a last item without its ";" counts too.
std::vector<std::string> listItems(const std::string &value)
{
    std::vector<std::string> items;
    size_t from = 0;
    // Empty items between adjacent semicolons are skipped, so "a;;b;" yields {"a", "b"}.
    for (size_t semicolon; (semicolon = value.find(';', from)) != std::string::npos; from = semicolon + 1) {
        if (semicolon > from)
            items.push_back(value.substr(from, semicolon - from));
    }
    if (from < value.size())
        items.push_back(value.substr(from));
    return items;
}

std::string hostOf(const std::string &windowsPath)
{
    // An empty path stays empty instead of going to HostPathFromWindows. Callers treat an empty
    // result as no path.
    return windowsPath.empty() ? std::string() : HostPathFromWindows(windowsPath);
}

// A host path as a Windows path; anything that is no absolute path as it stands.
std::string windowsOf(const std::string &hostPath)
{
    // Relative names such as an icon name or a bare program name are returned unchanged.
    if (hostPath.empty() || hostPath[0] != '/')
        return hostPath;
    return WindowsPathFromHost(hostPath);
}

// A literal % in the program path is doubled so it is not read as a field code: "50%/run" becomes
// "50%%/run".
std::string percentsDoubled(const std::string &text)
{
    std::string doubled;
    for (char c : text) {
        doubled += c;
        if (c == '%')
            doubled += '%';
    }
    return doubled;
}

std::string percentsSingled(const std::string &text)
{
    std::string single;
    for (size_t i = 0; i < text.size(); ++i) {
        single += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%')
            ++i;
    }
    return single;
}

} // namespace

// Only the desktop and programs folders are known. Every other folder id gives an empty path.
std::string SpecialFolderPath(int folder)
{
    if (folder == CSIDL_DESKTOP)
        return ShellDesktopFolder();
    if (folder != CSIDL_PROGRAMS)
        return {};
    const QString host = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // The result is empty when Qt knows no applications location.
    return host.isEmpty() ? std::string() : WindowsPathFromHost(host.toStdString());
}

std::string DesktopExecLine(const std::string &hostProgram, const std::vector<std::string> &arguments)
{
    // Only the program's percents are doubled. Arguments keep theirs, so field codes such as %f
    // pass through.
    std::string line = quotedArgument(percentsDoubled(hostProgram));
    for (const std::string &argument : arguments)
        line += ' ' + quotedArgument(argument);
    return line;
}

std::optional<std::vector<std::string>> SplitDesktopExec(const std::string &exec)
{
    std::vector<std::string> arguments;
    std::string current;
    // inArgument records that a word has started, so "" still counts as an (empty) argument.
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                // Inside quotes, a backslash may only come before ", `, $ or \. Any other
                // character after it, or a trailing backslash, rejects the whole value.
                if (i + 1 == exec.size() || !needsEscapeInQuotes(exec[i + 1]))
                    return std::nullopt;
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        // An unquoted space or tab ends the word. Because inArgument is then false, a run of
        // blanks produces no empty arguments.
        if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        // A quote may begin in the middle of a word: ab"c d" gives the single argument "abc d".
        if (c == '"')
            quoted = true;
        else
            current += c;
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.push_back(current);
    if (!arguments.empty())
        arguments[0] = percentsSingled(arguments[0]);
    return arguments;
}

bool WriteDesktopEntry(const std::string &windowsPath, const DesktopEntry &entry)
{
    const std::string hostPath = hostOf(windowsPath);
    if (hostPath.empty())
        return false;
    std::error_code error;
    // Errors are ignored here. A folder that still does not exist makes SaveFileSafely fail below.
    fs::create_directories(fs::path(hostPath).parent_path(), error);
    std::string text = std::string(Group) + "\nType=Application\nVersion=1.0\n";
    text += "Name=" + escapedValue(entry.name) + '\n';
    // Exec is escaped twice, first by the Exec quoting and then by the value escapes. The argument
    // a\b becomes "a\\b" and then "a\\\\b". The reader undoes these in the reverse order.
    text += "Exec=" + escapedValue(DesktopExecLine(hostOf(entry.program), entry.arguments)) + '\n';
    if (!entry.workingFolder.empty())
        text += "Path=" + escapedValue(hostOf(entry.workingFolder)) + '\n';
    if (!entry.icon.empty())
        text += "Icon=" + escapedValue(hostOf(entry.icon)) + '\n';
    text += "Terminal=false\n";
    if (!entry.mimeTypes.empty())
        text += "MimeType=" + listValue(entry.mimeTypes) + '\n';
    if (!entry.categories.empty())
        text += "Categories=" + listValue(entry.categories) + '\n';
    if (entry.noDisplay)
        text += "NoDisplay=true\n";
    if (!SaveFileSafely(QString::fromStdString(windowsPath), text, TLinkPolicy::ReplaceLinks))
        return false;
    // The mode can only be changed once the saved file exists. 0755 makes it runnable by its
    // owner.
    if (::chmod(hostPath.c_str(), 0755) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::string &windowsPath)
{
    const std::string hostPath = hostOf(windowsPath);
    std::error_code error;
    // With an error_code, file_size returns the largest uintmax_t on failure, so an unreadable
    // size is rejected just like an oversized file.
    if (hostPath.empty() || !fs::is_regular_file(hostPath, error) || fs::file_size(hostPath, error) > MaxEntryBytes)
        return std::nullopt;
    std::ifstream in(hostPath);
    std::string line;
    bool inGroup = false;
    bool hasName = false;
    DesktopEntry entry;
    while (std::getline(in, line)) {
        // Files with CRLF line ends are read the same as LF files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Each group header switches state, so keys in any other group (actions, for example)
            // are ignored.
            inGroup = line == Group;
            continue;
        }
        const size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        // Trailing spaces before '=' are trimmed, so "Name =x" counts as Name. A localized key
        // such as "Name[de]" does not match.
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        const size_t start = line.find_first_not_of(' ', equals + 1);
        const std::string value = unescapedValue(start == std::string::npos ? std::string() : line.substr(start));
        // The first Name wins. For every other key, a later line overwrites an earlier one.
        if (key == "Name" && !hasName) {
            entry.name = value;
            hasName = true;
        } else if (key == "Exec") {
            const auto arguments = SplitDesktopExec(value);
            // An Exec that is malformed or holds no words leaves program and arguments as an
            // earlier Exec left them, or empty.
            if (arguments && !arguments->empty()) {
                entry.program = windowsOf(arguments->front());
                entry.arguments.assign(arguments->begin() + 1, arguments->end());
            }
        } else if (key == "Path") {
            entry.workingFolder = windowsOf(value);
        } else if (key == "Icon") {
            entry.icon = windowsOf(value);
        } else if (key == "MimeType") {
            entry.mimeTypes = listItems(value);
        } else if (key == "Categories") {
            entry.categories = listItems(value);
        } else if (key == "NoDisplay") {
            // Only the exact value "true" sets the flag.
            entry.noDisplay = value == "true";
        }
    }
    if (!hasName)
        return std::nullopt;
    return entry;
}

std::string DesktopEntryFileName(const std::string &name)
{
    std::string file = name;
    for (char &c : file) {
        // A "/" would make the name a subfolder: "A/B" gives "A_B.desktop".
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    return file + ".desktop";
}

std::vector<std::string> FindDesktopEntries(const std::string &folder, const std::string &name)
{
    std::vector<std::string> found;
    const std::string hostFolder = hostOf(folder);
    if (hostFolder.empty())
        return found;
    std::vector<std::string> files;
    std::error_code error;
    // The listing stops at the first error, but the files found up to that point are still read.
    for (auto it = fs::directory_iterator(hostFolder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        if (it->path().extension() == ".desktop" && it->is_regular_file(error))
            files.push_back(it->path().filename().string());
    }
    // Sorting makes the order of the results independent of the directory's listing order.
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
        // A backslash is added only when the folder lacks one. The host file name is converted
        // back to its Windows spelling.
        const std::string path = (folder.ends_with('\\') ? folder : folder + '\\') + WindowsNameFromHost(file);
        const auto entry = ReadDesktopEntry(path);
        if (entry && entry->name == name)
            found.push_back(path);
    }
    return found;
}
