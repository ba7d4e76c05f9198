/*
 * Checks that MaskDriveLetter turns every occurrence of a drive letter, in either case, into '?'
 * and reports whether it found any.
 */
#include <Source/tools/preferences/DiskPage.h>

#include <gtest/gtest.h>

#include <QString>

namespace {

TEST(DiskPageTexts, MaskDriveLetter)
{
    const struct
    {
        const char *letters;
        char drive;
        bool found;
        const char *after;
    } cases[] = {
        {"DC", 'C', true, "D?"}, {"dc", 'C', true, "d?"}, {"DE", 'C', false, "DE"},
        {"CC", 'c', true, "??"}, {"D\\", '\\', false, "D\\"}, {"", 'C', false, ""},
    };
    // A backslash is never taken for a letter, and an empty list finds nothing and stays empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letters);
        QString letters = QString::fromLatin1(c.letters);
        EXPECT_EQ(MaskDriveLetter(letters, c.drive), c.found);
        EXPECT_EQ(letters, QString::fromLatin1(c.after));
    }
}

} // namespace
