// What the text import wizard's preview decides about a file: its format,
// column breaks, columns and their names, and what a click hits.
#include "dsTxtWizardRules.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Joining with CR LF lets LoadText split the text back into the same lines; an empty string in the
// list stays an empty line, and an empty list gives an empty text.
TTxtWizardRules WithLines(const QStringList& lines)
{
    TTxtWizardRules rules;
    rules.LoadText(lines.join("\r\n"));
    return rules;
}

// Set flags as positions in ascending order, so a case can list its expected breaks directly.
QList<int> BreakPositions(const TTxtWizardRules& rules)
{
    QList<int> positions;
    for (size_t p = 0; p < rules.Breaks.size(); ++p)
        if (rules.Breaks[p])
            positions << int(p);
    return positions;
}

// Column widths in column order, for comparing a whole derivation at once.
QList<int> Widths(const TTxtWizardRules& rules)
{
    QList<int> widths;
    for (const TTxtColumn& column : rules.Columns)
        widths << column.Width;
    return widths;
}

QStringList Names(const TTxtWizardRules& rules)
{
    QStringList names;
    for (const TTxtColumn& column : rules.Columns)
        names << column.Name;
    return names;
}

// Each case starts from fresh rules, so Delimiter holds only what this DetectFormat call set. The
// cases show that a single line needs three semicolons but two lines with one comma each do not
// qualify while three do; that counts that differ from one line to the next give no delimiter, and
// give fixed width only when the lines are equally long; and that when comma and semicolon both
// qualify, the comma is taken.
TEST(TxtWizardRules, DetectsTheFormatFromTheFirstLines)
{
    const struct {
        const char* name;
        QStringList lines;
        int format;
        QChar delimiter;
    } cases[] = {
        {"one line, three semicolons", {"a;b;c;d"}, 2, u';'},
        {"one line, two semicolons", {"a;b;c"}, 0, QChar(0)},
        {"3 and 3 tabs", {"a\tb\tc\td", "1\t2\t3\t4"}, 2, u'\t'},
        {"3 and 2 tabs, equal lengths", {"a\tb\tc\td", "1\t2\t3xx"}, 1, QChar(0)},
        {"3 and 2 tabs, unequal lengths", {"a\tb\tc\td", "1\t2\t3"}, 0, QChar(0)},
        {"comma before semicolon", {"a,b;c,d;e", "1,2;3,4;5"}, 2, u','},
        {"one comma each is too few", {"a,b", "c,d"}, 1, QChar(0)},
        {"bars", {"a|b|c", "1|2|3", "x"}, 2, u'|'},
        {"commas inside quotes do not count", {"id,name,note", "1,\"Smith, John\",x", "2,Brown,y"}, 2, u','},
        {"one comma each over three lines", {"a,b", "c,d", "e,f"}, 2, u','},
        {"counts that differ beyond the second line", {"a;b;c", "1;2;3", "4;5;6;7"}, 1, QChar(0)},
        {"a first line without it", {"heading", "a;b;c", "1;2;3"}, 0, QChar(0)},
        {"no lines", {}, 0, QChar(0)},
        {"a line break inside quotes", {"id,note,x", "1,\"two", "lines\",y", "2,plain,z"}, 2, u','},
        {"a quote still open at the end", {"a;b;c", "1;2;3", "4;5;\"six", "and on"}, 2, u';'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy each time, so neither Lines nor Delimiter carries over from the case
        // before.
        TTxtWizardRules rules = WithLines(c.lines);
        EXPECT_EQ(rules.DetectFormat(), c.format);
        EXPECT_EQ(rules.Delimiter, c.delimiter);
    }
}

// In the first case the blanks shared by both lines sit at 2, 3 and 6, so columns start at 4 and
// 7. In the single line, the runs at 1 to 2 and 6 to 8 give 3 and 9, while the lone blank at 5
// gives nothing.
TEST(TxtWizardRules, GuessesBreaksFromCommonBlanksOrRunsOfBlanks)
{
    const struct {
        const char* name;
        QStringList lines;
        QList<int> breaks;
    } cases[] = {
        {"blanks common to two lines of one length", {"ab  cd ef", "xy  zw gh"}, {4, 7}},
        {"a blank in one line only counts for nothing", {"ab cd", "abc d"}, {}},
        {"one line: after two blanks or more", {"a  b c   d"}, {3, 9}},
        {"lines of different lengths: the first alone", {"a  b c   d", "xyz"}, {3, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTxtWizardRules rules = WithLines(c.lines);
        // GuessBreaks needs a sized Breaks; ResetBreaks sizes it to the longest line here, since
        // no columns exist yet.
        rules.ResetBreaks();
        rules.GuessBreaks();
        EXPECT_EQ(BreakPositions(rules), c.breaks);
    }
}

// Without the header the two lines have blanks at 3 and 4 in common ("A1" also has 2), so the only
// break is 5. Two columns of 5 then take the header's characters 0 to 4 and 5 to 9.
TEST(TxtWizardRules, TheHeaderLineLeavesThePreviewAndTheGuess)
{
    TTxtWizardRules rules = WithLines({"Code Name", "A1   Apple", "B22  Pear "});
    rules.SetHasHeader(true);
    EXPECT_EQ(rules.Lines, QStringList({"A1   Apple", "B22  Pear "}));
    EXPECT_EQ(rules.HeaderText(), "Code Name");
    rules.ResetBreaks();
    rules.GuessBreaks();
    EXPECT_EQ(BreakPositions(rules), QList<int>{5});
    // ColumnsFromBreaks names the columns according to Mode, so the mode is set before deriving.
    rules.Mode = twmBreaks;
    rules.ColumnsFromBreaks();
    EXPECT_EQ(Widths(rules), QList<int>({5, 5}));
    EXPECT_EQ(Names(rules), QStringList({"Code ", "Name"})) << "the header's characters above each column, untrimmed";
    // Turning the header off puts the header text back in front of the lines.
    rules.SetHasHeader(false);
    EXPECT_EQ(rules.Lines.first(), "Code Name");
}

// First column: "ab" and "abc" give 3; middle: ";cd" and ";d" give 3; the last is the widest line
// (7) less the 6 before it.
TEST(TxtWizardRules, DelimitedColumnsTakeTheWidestOfEachLine)
{
    TTxtWizardRules rules = WithLines({"ab;cd;e", "", "abc;d;e"});
    rules.ResetBreaks();
    rules.Delimiter = u';';
    rules.Mode = twmDelimited;
    rules.ColumnsFromDelimiter();
    // The middle column counts its leading delimiter; the last one runs to the widest line.
    EXPECT_EQ(Widths(rules), QList<int>({3, 3, 1}));
    EXPECT_EQ(Names(rules), QStringList({"Column1", "Column2", "Column3"}));
    EXPECT_EQ(rules.CellTexts(2), QStringList({"abc", "d", "e"}));
    EXPECT_TRUE(rules.CellTexts(1).isEmpty()) << "an empty line adds nothing";

    // No limit on the number of columns.
    rules = WithLines({QString(700, u';') + "x"});
    rules.ResetBreaks();
    rules.Delimiter = u';';
    rules.ColumnsFromDelimiter();
    // 700 delimiters yield 701 columns, so nothing limits the count.
    EXPECT_EQ(rules.Columns.size(), 701);
    EXPECT_EQ(rules.Columns.last().Width, 1);
}

// With CSV on, the four lines make two columns. Turning it off and deriving again gives three,
// because every semicolon then splits, including those inside the quotes.
TEST(TxtWizardRules, QuotesHideDelimitersAcrossLinesWithCsvOn)
{
    // The quote opened in the second line closes in the third.
    TTxtWizardRules rules = WithLines({"\"a;b\";c", "d;\"e", "f;g\";h", "i\"\"j;k"});
    rules.ResetBreaks();
    rules.Delimiter = u';';
    rules.CsvFormat = true;
    rules.ColumnsFromDelimiter();
    EXPECT_EQ(Widths(rules), QList<int>({5, 5}));
    rules.CsvFormat = false;
    rules.ColumnsFromDelimiter();
    EXPECT_EQ(Widths(rules), QList<int>({4, 5, 2}));
}

// The hand-set widths 4, 5 and 3 put `"Id"` at characters 0 to 3 and ";Name" at 4 to 8 of the
// header; this is the slice the break mode shows.
TEST(TxtWizardRules, ColumnNamesFollowTheModeAndTheHeader)
{
    TTxtWizardRules rules = WithLines({"\"Id\";Name;\"Sum;\"\"Total\"\"\"", "1;Ann;2"});
    rules.Delimiter = u';';
    rules.Columns = {{4, 0, "x", false}, {5, 0, "y", false}, {3, 0, "z", false}};
    // Without a header the derived name is "Column" plus the index counted from 1, whatever the
    // current name is.
    EXPECT_EQ(rules.ColumnName(1, "Mine"), "Column2") << "without a header";
    rules.SetHasHeader(true);
    const struct {
        TTxtWizardMode mode;
        bool csv;
        int index;
        QString name;
    } cases[] = {
        {twmBreaks, false, 1, ";Name"},
        {twmDelimited, false, 0, "\"Id\""},
        {twmDelimited, false, 2, "\"Sum"},
        {twmDelimited, true, 0, "Id"},
        {twmDelimited, true, 2, "Sum;\"Total\""},
        {twmDelimitedColumns, true, 1, "Name"},
        {twmDelimitedColumns, true, 2, "Sum;\"Total\""},
        {twmFixedColumns, false, 1, "Mine"},
        {twmPreview, true, 1, "Mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " csv " << c.csv << " index " << c.index);
        rules.Mode = c.mode;
        rules.CsvFormat = c.csv;
        EXPECT_EQ(rules.ColumnName(c.index, "Mine"), c.name);
    }
}

// The header's quotes stay in the names while CSV is off, then are stripped once it is on.
TEST(TxtWizardRules, TypedNamesSurviveDerivingTheSameColumnsAgain)
{
    TTxtWizardRules rules = WithLines({"\"a\",\"b\"", "1,2"});
    rules.SetHasHeader(true);
    rules.ResetBreaks();
    rules.Delimiter = u',';
    rules.Mode = twmDelimitedColumns;
    rules.ColumnsFromDelimiter();
    EXPECT_EQ(Names(rules), QStringList({"\"a\"", "\"b\""}));
    // A typed name, and the data type set on the next line, are what the next derivation of two
    // columns must keep.
    rules.RenameColumn(0, "First");
    rules.Columns[0].DataType = 1;
    rules.CsvFormat = true;
    rules.ColumnsFromDelimiter();
    EXPECT_EQ(Names(rules), QStringList({"First", "b"})) << "a derived name follows the CSV rules now";
    EXPECT_EQ(rules.Columns[0].DataType, 1);
    rules.Delimiter = u';';
    rules.ColumnsFromDelimiter();
    EXPECT_EQ(Names(rules), QStringList({"a\",\"b"})) << "another count derives every name";
}

// With 8 pixels a character, a click lands on the position nearer to it, and exactly half way
// stays on the lower one: 11 gives 1, 12 gives 1 and 13 gives 2. Position 10 (x 77) equals
// PreviewWidth and counts as outside, as does any negative x.
TEST(TxtWizardRules, AClickPastACellsMiddleMeansTheNextPosition)
{
    TTxtWizardRules rules = WithLines({"abcdefghij"});
    rules.ResetBreaks();
    const struct {
        int x;
        int offset;
        int position;
    } cases[] = {{0, 0, 0}, {11, 0, 1}, {12, 0, 1}, {13, 0, 2}, {3, 2, 2}, {5, 2, 3}, {75, 0, 9}, {77, 0, -1}, {-3, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(rules.BreakPositionAt(c.x, c.offset, 8), c.position) << c.x << " + " << c.offset;

    // x 29 is 3.625 characters, so the break goes to 4; x 30 (3.75) hits the same position and
    // clears it.
    EXPECT_TRUE(rules.ToggleBreakAt(29, 0, 8));
    EXPECT_EQ(BreakPositions(rules), QList<int>{4});
    EXPECT_FALSE(rules.ToggleBreakAt(400, 0, 8)) << "past the preview width nothing changes";
    EXPECT_TRUE(rules.ToggleBreakAt(30, 0, 8));
    EXPECT_TRUE(BreakPositions(rules).isEmpty()) << "a second click removes the break";

    // Widths 3 and 4 cover pixels 0 to 23 and 24 to 55. ColumnAt takes the character a click falls
    // inside (x 23 is character 2), not the nearer edge.
    rules.Columns = {{3, 0, "a", false}, {4, 0, "b", false}};
    EXPECT_EQ(rules.ColumnAt(23, 0, 8), 0);
    EXPECT_EQ(rules.ColumnAt(24, 0, 8), 1);
    EXPECT_EQ(rules.ColumnAt(0, 3, 8), 1);
    EXPECT_EQ(rules.ColumnAt(56, 0, 8), -1);
}

// GuessBreaks and ColumnsFromBreaks run here without ResetBreaks and with no lines. They still
// produce one column of width 0.
TEST(TxtWizardRules, OddFilesGiveFewLinesNeverACrash)
{
    TTxtWizardRules rules;
    rules.LoadText(QString());
    EXPECT_TRUE(rules.Lines.isEmpty());
    EXPECT_EQ(rules.DetectFormat(), 0);
    rules.GuessBreaks();
    rules.ColumnsFromBreaks();
    EXPECT_EQ(Widths(rules), QList<int>{0});

    rules.LoadText(QString("a;b;c;d\r\n") + QChar(0) + "after;the;end");
    EXPECT_EQ(rules.Lines, QStringList{"a;b;c;d"}) << "a character with code 0 ends the text";

    // Max is total minus visible (999930), and a page step is one less than visible. Five units in
    // a view of 70 need no bar.
    const auto scroll = TTxtWizardRules::ScrollRange(1000000, 70);
    EXPECT_TRUE(scroll.Enabled);
    EXPECT_EQ(scroll.Max, 1000000 - 70);
    EXPECT_EQ(scroll.LargeChange, 69);
    EXPECT_FALSE(TTxtWizardRules::ScrollRange(5, 70).Enabled);
}

// A big file: the preview reads its first part only, up to the last whole
// line, and a UTF-8 character cut at the end of that part does not turn the
// guess to the code page.
TEST(TxtWizardRules, ThePreviewReadsTheFirstWholeLinesOfABigFile)
{
    // The file lives in the temporary directory and goes away with it.
    QTemporaryDir dir;
    QFile file(dir.filePath("big.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 48 bytes a line: the part read ends inside a two-byte character.
    const auto line = [](int n) { return QString("%1;").arg(n, 6, 10, QChar(u'0')) + QString(20, QChar(0xFC)); };
    // 50000 lines of 48 bytes make 2400000 bytes, over twice the preview size of 1048576.
    constexpr int kLines = 50000;
    for (int n = 0; n < kLines; ++n)
        file.write((line(n) + '\n').toUtf8());
    file.close();
    ASSERT_GT(file.size(), 2 * TTxtWizardRules::kPreviewBytes);
    // 1048576 / 48 is 21845 whole lines with 16 bytes left over: 7 ASCII bytes and 9 of the
    // two-byte characters, so the cut splits a character.
    ASSERT_NE(TTxtWizardRules::kPreviewBytes % 48, 0);

    TTxtWizardRules rules;
    rules.LoadFromFile(file.fileName());
    EXPECT_EQ(rules.Encoding, "UTF-8");
    // Only the 21845 whole lines come back, each equal to the text written.
    ASSERT_EQ(rules.Lines.size(), TTxtWizardRules::kPreviewBytes / 48);
    for (int n = 0; n < rules.Lines.size(); ++n)
        ASSERT_EQ(rules.Lines[n], line(n)) << n;
}

} // namespace
