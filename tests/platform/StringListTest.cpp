/*
 * Tests for the platform's list, string list and string-to-integer code. They show the integer
 * forms StrToInt accepts and the index errors of TList. Most of the file checks that TStrings
 * look-ups by name and by whole line match ASCII letters without case, match no other character
 * without case, and return the first matching line. To show this, each look-up is compared with a
 * plain linear scan after edits chosen to change which line comes first for a name. The lists are
 * edited both after a look-up and before any look-up, and random edit runs make the list grow and
 * shrink. Further tests cover sorted lists, comma text, line ends, values and files.
 */
#include <platform/Exception.h>
#include <platform/List.h>
#include <platform/Stream.h>
#include <platform/StringList.h>

#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <unistd.h>

TEST(StrToInt, AcceptsTheComponentLibraryForms)
{
    // Decimal with an optional sign, hex after 0x, 0X or $; hex wraps to 32 bits, so 0xFFFFFFFF
    // reads as -1, while decimal 2147483648 is out of range and refused.
    const struct { const char *text; bool ok; int32_t value; } cases[] = {
        {"0", true, 0},          {"-3", true, -3},        {"+12", true, 12},
        {"0x1F", true, 31},      {"0X1f", true, 31},      {"$FF", true, 255},
        {"0xFFFFFFFF", true, -1}, {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"abc", false, 0},      {"", false, 0},
        {"12abc", false, 0},     {"0x", false, 0},        {"--1", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 0;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), value), c.ok);
        // A refused text leaves the value unchecked, and StrToInt must throw EConvertError for
        // that same text.
        if (c.ok)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_THROW(StrToInt(QString::fromUtf8(c.text)), EConvertError);
    }
}

TEST(TList, IndexErrorsRaiseAndEditsKeepOrder)
{
    int a = 1, b = 2, c = 3;
    TList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    // With three items, index 3 is one past the end; both it and -1 raise EListError.
    EXPECT_THROW(list.Get(3), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    // Remove returns the index the item had, 1, and -1 once it is gone.
    EXPECT_EQ(list.Remove(&b), 1);
    EXPECT_EQ(list.Remove(&b), -1);
    // Insert at 0 gives b, a, c; Move(0, 2) then gives a, c, b.
    list.Insert(0, &b);
    EXPECT_EQ(list[0], &b);
    list.Move(0, 2);
    EXPECT_EQ(list.IndexOf(&b), 2);
    // SetCount pads with null entries, which Pack then drops, leaving 3.
    list.SetCount(5);
    EXPECT_EQ(list[4], nullptr);
    list.Pack();
    EXPECT_EQ(list.Count(), 3);
    // The comparison subtracts the pointed-to ints, so the list sorts by value 1, 2, 3, whatever
    // the addresses are.
    list.Sort([](void *x, void *y) { return *static_cast<int *>(x) - *static_cast<int *>(y); });
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list[2], &c);
}

TEST(TStringList, IndexOfIgnoresCase)
{
    TStringList list;
    list.Add("C:\\Pics\\A.jpg");
    list.Add("b");
    EXPECT_EQ(list.IndexOf("c:\\pics\\a.JPG"), 0);
    EXPECT_EQ(list.IndexOf("B"), 1);
    EXPECT_EQ(list.IndexOf("c"), -1);
}

// Text with ASCII letters in lower case, every other character as it is.
QString asciiLower(const QString &text)
{
    // Unlike QString::toLower, this leaves letters such as É unchanged, matching look-ups that
    // fold ASCII only.
    QString folded = text;
    for (QChar &c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return folded;
}

// The first line whose key equals key without ASCII case, by the plain scan
// that the index stands in for.
int scanFor(const TStrings &list, const QString &key, bool byName)
{
    // A reference answer by linear search over the lines, compared on byName ? Name : whole line,
    // against which the indexed look-ups are judged.
    for (int i = 0; i < list.Count(); ++i) {
        if (asciiLower(byName ? list.Name(i) : list[i]) == asciiLower(key))
            return i;
    }
    return -1;
}

// Every look-up of every line's name and text, spelled as it is and in other
// cases, and of names no line has, agrees with the scan.
void expectLookUpsAgreeWithTheScan(const TStringList &list)
{
    // Fixed keys cover an absent name, the empty name, case variants, non-ASCII letters that
    // differ only in case, and a key that holds an '='.
    QStringList keys = {"Absent", "", "size", "SIZE", "name", "\u00c9t\u00e9", "\u00c9T\u00c9", "x=1"};
    for (int i = 0; i < list.Count(); ++i)
        keys << list[i] << list[i].toUpper() << list[i].toLower() << list.Name(i) << list.Name(i).toUpper();
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(list.IndexOfName(key), scanFor(list, key, true));
        EXPECT_EQ(list.IndexOf(key), scanFor(list, key, false));
    }
}

TEST(TStrings, LookUpsFollowEveryEditFirstMatchWinning)
{
    // The lines give names repeated in other cases, a line with no '=', an empty name, names
    // differing only by É and é, a value holding '=', and Size=80 twice.
    const QStringList start = {"Size=80", "size=96", "Name=a", "b", "=no name", "NAME=c", "B",
                               "\u00c9t\u00e9=1", "\u00e9t\u00e9=2", "x=1=2", "Size=80"};
    const struct {
        const char *edit;
        std::function<void(TStringList &)> apply;
    } cases[] = {
        {"nothing", [](TStringList &) {}},
        {"add a new name", [](TStringList &l) { l.Add("Quality=75"); }},
        {"add another line of a name", [](TStringList &l) { l.Add("NAME=d"); }},
        {"insert before the first of a name", [](TStringList &l) { l.Insert(0, "SIZE=1"); }},
        {"insert in the middle", [](TStringList &l) { l.Insert(3, "b"); }},
        {"insert with an object", [](TStringList &l) { l.InsertObject(2, "name=0", &l); }},
        {"delete the first of a name", [](TStringList &l) { l.Delete(0); }},
        {"delete the only line of a name", [](TStringList &l) { l.Delete(9); }},
        {"delete the last line", [](TStringList &l) { l.Delete(l.Count() - 1); }},
        {"delete from the front to the end", [](TStringList &l) { while (l.Count() > 0) { l.Delete(0); expectLookUpsAgreeWithTheScan(l); } }},
        {"put another name over the first of a name", [](TStringList &l) { l.Put(0, "Other=1"); }},
        {"put the same name in other case", [](TStringList &l) { l.Put(1, "SIZE=5"); }},
        {"put a name earlier than its first line", [](TStringList &l) { l.Put(1, "name=z"); }},
        {"put over the first line without a name", [](TStringList &l) { l.Put(3, "name=z"); }},
        {"put a line without a name", [](TStringList &l) { l.Put(2, "plain"); }},
        {"set a value that exists", [](TStringList &l) { l.SetValue("NAME", "e"); }},
        {"set an empty value, which deletes", [](TStringList &l) { l.SetValue("size", ""); }},
        {"exchange", [](TStringList &l) { l.Exchange(0, 5); }},
        {"move forward", [](TStringList &l) { l.Move(0, 8); }},
        {"move back", [](TStringList &l) { l.Move(9, 1); }},
        {"sort", [](TStringList &l) { l.Sort(); }},
        {"custom sort, reversed", [](TStringList &l) { l.CustomSort([](TStringList *, int a, int b) { return b - a; }); }},
        {"sorted, then adds", [](TStringList &l) { l.SetSorted(true); l.Add("Aa=1"); l.Add("zz=2"); }},
        {"clear, then add", [](TStringList &l) { l.Clear(); l.Add("Name=z"); }},
        {"assign", [](TStringList &l) { TStringList other; other.Add("size=1"); other.Add("Size=2"); l.Assign(other); }},
        {"add strings", [](TStringList &l) { TStringList other; other.Add("SIZE=1"); other.Add("New=2"); l.AddStrings(other); }},
        {"set text", [](TStringList &l) { l.SetText("a=1\r\nA=2\r\nb=3"); }},
        {"copy assigned", [](TStringList &l) { TStringList other; other.Add("Q=1"); l = other; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        // Each edit runs on a list looked up before the edit, so that any state kept by the
        // look-up must follow the edit, and on a list first looked up after it.
        for (bool lookedUpBefore : {true, false}) {
            SCOPED_TRACE(lookedUpBefore ? "looked up before the edit" : "first look-up after it");
            TStringList list;
            for (const QString &line : start)
                list.Add(line);
            if (lookedUpBefore)
                expectLookUpsAgreeWithTheScan(list);
            c.apply(list);
            expectLookUpsAgreeWithTheScan(list);
            // The copy must answer the same, whether or not the original had been looked up.
            const TStringList copy = list;
            expectLookUpsAgreeWithTheScan(copy);
        }
    }
}

// Every look-up of a name prefix + 0, 1 ... that the lines of list may have,
// and of some no line has, agrees with the first line of each name in one pass.
void expectNameLookUpsAgreeWithTheScan(const TStringList &list, const QString &prefix, int names)
{
    std::map<QString, int> firstLines;
    // Walking from the end, each earlier line overwrites the map entry, so each name keeps its
    // first line.
    for (int i = list.Count() - 1; i >= 0; --i)
        firstLines[asciiLower(list.Name(i))] = i;
    // names + 3 takes in three names no line can have.
    for (int n = 0; n < names + 3; ++n) {
        const QString name = prefix + QString::number(n);
        const auto first = firstLines.find(name);
        ASSERT_EQ(list.IndexOfName(name), first == firstLines.end() ? -1 : first->second) << name.toStdString();
    }
}

// A list of lines with the given number of names, each spelled in either
// case, edited at random, every edit looked up after; the list ends empty.
void editAtRandom(uint32_t random, const QString &prefix, int names, int lines, int edits)
{
    SCOPED_TRACE(prefix.toStdString());
    // A linear congruential step: the same seed always gives the same edits, and taking bits from
    // 16 up avoids the short cycles of the low bits.
    const auto next = [&random](int below) {
        random = random * 1103515245 + 12345;
        return int((random >> 16) % uint32_t(below));
    };
    const auto line = [&](int i) {
        const QString name = prefix + QString::number(next(names));
        // Odd lines spell the name in upper case, and the value i keeps every line distinct.
        return (i % 2 ? name.toUpper() : name) + QStringLiteral("=%1").arg(i);
    };
    TStringList list;
    // A look-up on the empty list comes first, so the lines are added to a list that has already
    // been looked up.
    list.IndexOfName(prefix);
    // After lines + edits steps only deletions remain, so the loop runs on until the list is
    // empty.
    for (int i = 0; i < lines + edits || list.Count() > 0; ++i) {
        // Edits keep the list near its first number of lines.
        const bool adding = i < lines || (i < lines + edits && next(list.Count() + lines) < lines);
        if (adding)
            list.Insert(next(list.Count() + 1), line(i));
        else if (i < lines + edits && next(3) == 0)
            list.Put(next(list.Count()), line(i));
        else
            list.Delete(next(list.Count()));
        expectNameLookUpsAgreeWithTheScan(list, prefix, names);
        // A failed ASSERT returns only from the helper, so the run is stopped here rather than
        // editing on.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(TStrings, LookUpsHoldWhileTheIndexGrowsAndShrinks)
{
    // Hundreds of lines of 97 names: the index grows from its first size
    // while lines are added, and moves entries back as names leave it.
    editAtRandom(12345, QStringLiteral("k"), 97, 300, 300);
    // Seven names on a few lines, so the index keeps its first size and
    // names come and go; sets of names that fall on other slots, so that
    // some runs of entries wrap round the index's end, whatever the hash.
    for (char16_t prefix = u'a'; prefix <= u'z'; ++prefix)
        editAtRandom(prefix, QString(QChar(prefix)), 7, 4, 500);
}

TEST(TStrings, NamesMatchWithoutAsciiCaseOnlyAndTheFirstLineWins)
{
    // The third and fourth lines differ only in the case of É, which must keep them apart.
    TStringList list;
    for (const char *line : {"Size=80", "SIZE=96", "\u00c9t\u00e9=upper", "\u00e9t\u00e9=lower", "plain", "=empty"})
        list.Add(QString::fromUtf8(line));
    const struct { const char *name; int index; const char *value; } cases[] = {
        {"size", 0, "80"},
        {"sIZe", 0, "80"},
        {"\u00c9T\u00c9", -1, ""},   // only ASCII letters have a case
        {"\u00c9t\u00c9", -1, ""},
        {"\u00c9T\u00e9", 2, "upper"},
        {"\u00e9T\u00c9", -1, ""},
        {"\u00e9t\u00e9", 3, "lower"},
        {"plain", -1, ""},
        {"Size=80", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.IndexOfName(QString::fromUtf8(c.name)), c.index);
        // A name that is not found gives an empty value, the same as a line with no '=' or a whole
        // line taken as a name.
        EXPECT_EQ(list.Value(QString::fromUtf8(c.name)), QString::fromUtf8(c.value));
    }
    EXPECT_EQ(list.IndexOf("size=96"), 1);
    EXPECT_EQ(list.IndexOf("\u00c9T\u00e9=UPPER"), 2);
    EXPECT_EQ(list.IndexOf("\u00e9t\u00e9=upper"), -1);
}

TEST(TStringList, SortedListFindsAndRefusesDuplicatesAsAsked)
{
    TStringList list;
    list.SetSorted(true);
    for (const char *line : {"pear", "Apple", "fig", "apple"})
        list.Add(line);
    EXPECT_EQ(list.ToStringList(), QStringList({"Apple", "fig", "pear"}));
    int index = -1;
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("grape", index));
    // A failed Find gives in index the place where the text would be inserted: grape goes before
    // pear at 2.
    EXPECT_EQ(index, 2);
    // Insert at a given place would break the order of a sorted list and raises EListError.
    EXPECT_THROW(list.Insert(0, "x"), EListError);
    list.SetDuplicates(dupError);
    // With dupError, adding a line equal to one in the list without case raises instead of being
    // dropped.
    EXPECT_THROW(list.Add("PEAR"), EListError);
}

TEST(TStrings, CommaTextRoundTripsAwkwardLines)
{
    // Lines with spaces, quotes, commas, tabs and nothing at all must come back the same after
    // CommaText and SetCommaText.
    const QStringList lines = {"plain", "two words", "quote \"inside\"", "a,b", "", "tab\there", "last"};
    TStringList list;
    for (const QString &line : lines)
        list.Add(line);
    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(back.ToStringList(), lines);
}

TEST(TStrings, CommaTextReadsTheComponentLibraryForms)
{
    // Spaces separate lines like commas and are trimmed around them; quotes group, a doubled quote
    // stands for one, and an empty pair of quotes is one empty line.
    const struct { const char *text; QStringList lines; } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"  a , b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,,b", {"a", "", "b"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list;
        list.SetCommaText(QString::fromUtf8(c.text));
        EXPECT_EQ(list.ToStringList(), c.lines);
    }
    TStringList single;
    single.Add("");
    // A single empty line is written as a quoted pair, so it reads back as one line rather than as
    // an empty list.
    EXPECT_EQ(single.CommaText(), "\"\"");
}

TEST(TStrings, TextSplitsEveryLineEnd)
{
    TStringList list;
    // CR LF, LF and a lone CR each end a line; Text writes CR LF after every line, the last
    // included.
    list.SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(list.ToStringList(), QStringList({"one", "two", "three", "four"}));
    EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST(TStrings, NamesAndValues)
{
    TStringList list;
    list.Add("Size=80");
    // SetValue finds Size without case and replaces its value; a name not in the list, Quality, is
    // added as a new line.
    list.SetValue("size", "96");
    list.SetValue("Quality", "75");
    EXPECT_EQ(list.Value("SIZE"), "96");
    EXPECT_EQ(list.Name(1), "Quality");
    // An empty value deletes the line, leaving only Size.
    list.SetValue("Quality", "");
    EXPECT_EQ(list.Count(), 1);
}

TEST(TStrings, SavesAndLoadsFiles)
{
    TStringList list;
    list.Add("first");
    list.Add("zweite Zeile \xC3\xA4");
    const QString file = TestWindowsPath("lines.txt");
    list.SaveToFile(file, TLinkPolicy::FollowLinks);
    // The file holds the lines' UTF-8 bytes, each followed by CR LF.
    EXPECT_EQ(ReadHostFile(TestHostFolder() + "/lines.txt"), QByteArray("first\r\nzweite Zeile \xC3\xA4\r\n"));
    TStringList back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.ToStringList(), list.ToStringList());
    EXPECT_THROW(back.LoadFromFile(TestWindowsPath("missing.txt")), EFOpenError);

    // A file too large for one read is refused before anything is allocated.
    const std::string huge = TestHostFolder() + "/huge.txt";
    WriteHostFile(huge, "");
    // truncate extends the file to INT32_MAX + 1 bytes without writing any data.
    ASSERT_EQ(::truncate(huge.c_str(), int64_t(INT32_MAX) + 1), 0);
    EXPECT_THROW(back.LoadFromFile(TestWindowsPath("huge.txt")), EStreamError);
    EXPECT_EQ(back.ToStringList(), list.ToStringList()) << "the list is left as it was";
}
