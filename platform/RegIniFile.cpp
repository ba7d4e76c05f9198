/*
 * Maps ini-style section and value calls onto the registry key opened for the file. Each section
 * is a subkey found, or created on write, under the current key, and every read falls back to the
 * caller's default instead of raising. Values are always written as text. textOf and integerOf
 * read them back from either a stored string or a stored integer.
 */
#include "RegIniFile.h"

#include "StringList.h"

// A missing value, or one holding data that is neither text nor an integer, reads as the default.
static QString textOf(const std::optional<RegistryData> &value, const QString &defaultValue)
{
    if (!value)
        return defaultValue;
    if (const auto *text = std::get_if<QString>(&*value))
        return *text;
    if (const auto *number = std::get_if<int32_t>(&*value))
        return QString::number(*number);
    return defaultValue;
}

// Decimal, or hexadecimal after 0x or 0X; StrToInt's "$" form is not a stored form.
static int32_t integerOf(const std::optional<RegistryData> &value, int32_t defaultValue)
{
    if (!value)
        return defaultValue;
    if (const auto *number = std::get_if<int32_t>(&*value))
        return *number;
    int32_t parsed = 0;
    const auto *text = std::get_if<QString>(&*value);
    // Text with a dollar sign is refused before TryStrToInt sees it, so "$1F" reads as the default
    // while "0x1F" reads as 31.
    if (text && !text->contains(u'$') && TryStrToInt(*text, parsed))
        return parsed;
    return defaultValue;
}

TRegIniFile::TRegIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    // If the key cannot be opened, currentKey stays 0 and every section read answers its default.
    OpenKey(fileName, true);
}

TRegIniFile::KeyId TRegIniFile::sectionKey(const QString &section) const
{
    return currentKey() != 0 ? findKey(section) : 0;
}

QString TRegIniFile::ReadString(const QString &section, const QString &name, const QString &defaultValue) const
{
    const KeyId key = sectionKey(section);
    return key != 0 ? textOf(readValue(key, name), defaultValue) : defaultValue;
}

int32_t TRegIniFile::ReadInteger(const QString &section, const QString &name, int32_t defaultValue) const
{
    const KeyId key = sectionKey(section);
    return key != 0 ? integerOf(readValue(key, name), defaultValue) : defaultValue;
}

bool TRegIniFile::ReadBool(const QString &section, const QString &name, bool defaultValue) const
{
    // Any nonzero integer is true; text that does not parse falls back to the default's 1 or 0.
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const QString &section, const QString &name, const QString &value)
{
    // With no open key, key 0 is passed on instead of creating a section outside the file's key.
    writeValue(currentKey() != 0 ? createKey(section) : 0, name, value);
}

void TRegIniFile::WriteInteger(const QString &section, const QString &name, int32_t value)
{
    // Integers are stored as decimal text, not registry integers, so 255 is written as "255".
    WriteString(section, name, QString::number(value));
}

void TRegIniFile::WriteBool(const QString &section, const QString &name, bool value)
{
    WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRegIniFile::EraseSection(const QString &section)
{
    if (currentKey() != 0)
        deleteKey(section);
}

void TRegIniFile::DeleteKey(const QString &section, const QString &name)
{
    deleteValue(sectionKey(section), name);
}

void TRegIniFile::readSectionLines(const QString &section, TStrings *strings,
                                   const std::function<QString(KeyId key, const QString &name)> &lineOf) const
{
    strings->Clear();
    const KeyId key = sectionKey(section);
    if (key == 0)
        return;
    // valueNames keeps the order in which the values were first written, and the lines follow it.
    for (const QString &name : valueNames(key))
        strings->Add(lineOf(key, name));
}

void TRegIniFile::ReadSection(const QString &section, TStrings *strings) const
{
    readSectionLines(section, strings, [](KeyId, const QString &name) { return name; });
}

void TRegIniFile::ReadSections(TStrings *strings) const
{
    strings->Clear();
    for (const QString &name : subkeyNames(currentKey()))
        strings->Add(name);
}

void TRegIniFile::ReadSectionValues(const QString &section, TStrings *strings) const
{
    readSectionLines(section, strings, [this](KeyId key, const QString &name) {
        // A value that is neither text nor an integer shows as "name=".
        return name + u'=' + textOf(readValue(key, name), QString());
    });
}

bool TRegIniFile::SectionExists(const QString &section) const
{
    return sectionKey(section) != 0;
}

bool TRegIniFile::ValueExists(const QString &section, const QString &name) const
{
    const KeyId key = sectionKey(section);
    return key != 0 && readValue(key, name).has_value();
}
