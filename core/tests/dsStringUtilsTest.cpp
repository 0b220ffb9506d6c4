/*
 * Pins down the dsStringUtils helpers: 1-based positions, token splitting, case corrections,
 * ampersand and separator removal, CSV field reading, odometer-style increments and single-pass
 * multi-replacement.
 */
#include "dsStringUtils.h"

#include <gtest/gtest.h>

using namespace vornal;

TEST(dsStringUtils, Tokens)
{
    // A trailing separator adds no empty token but a leading one does, so ",a" has two; GetToken
    // indexes start at 0.
    EXPECT_EQ(GetTokenCount("a,", u','), 1);
    EXPECT_EQ(GetTokenCount("", u','), 0);
    EXPECT_EQ(GetTokenCount(",a", u','), 2);
    EXPECT_EQ(GetTokenCount("a,,b", u','), 3);
    EXPECT_EQ(GetToken(",a", u',', 1), "a");
    EXPECT_EQ(GetToken("a,,b", u',', 1), "");
    EXPECT_EQ(GetToken("a,b,c", u',', 2), "c");
    EXPECT_EQ(GetToken("a,b", u',', 5), "");
    EXPECT_EQ(GetToken("a,b", u',', -1), "");
}

TEST(dsStringUtils, PositionsCountFromOne)
{
    EXPECT_EQ(LastPos("ab", "abxab"), 4);
    // The third argument limits the search to matches that start before it: with 4 the match at 4
    // is skipped and 1 is found, and with 1 nothing is left.
    EXPECT_EQ(LastPos("ab", "abxab", 4), 1);
    EXPECT_EQ(LastPos("ab", "abxab", 1), 0);
    EXPECT_EQ(LastPos("zz", "abxab"), 0);
    EXPECT_EQ(CharAt("abc", 1), QChar(u'a'));
    EXPECT_EQ(CharAt("abc", 4), QChar(0));
    EXPECT_EQ(CharAt("abc", 0), QChar(0));
    EXPECT_EQ(ReplaceRange("Hello world", "there", 7, 5), "Hello there");
    EXPECT_TRUE(IsSentenceStart("   x", 4));
    // Position 8 is the n after a period and two spaces; after a comma it is no sentence start.
    EXPECT_TRUE(IsSentenceStart("Done.  next", 8));
    EXPECT_FALSE(IsSentenceStart("Done,  next", 8));
    int pos = 8;
    // Position 8 is the last o of twoo; the whole word is returned and pos moves to its first
    // character, 5.
    EXPECT_EQ(GetWordBefore("one twoo three", pos), "twoo");
    EXPECT_EQ(pos, 5);
}

TEST(dsStringUtils, CaseCorrections)
{
    QString s = "hELLO";
    EXPECT_FALSE(CorrectCapsLock(s, false));
    EXPECT_TRUE(CorrectCapsLock(s, true));
    EXPECT_EQ(s, "Hello");
    s = "h123";
    EXPECT_FALSE(CorrectCapsLock(s, true)); // no letter after the first
    s = "hELlo";
    // Corrected only when every letter after the first is upper case; the small l here blocks it.
    EXPECT_FALSE(CorrectCapsLock(s, true));

    s = "word";
    EXPECT_TRUE(CapitalizeFirst(s));
    EXPECT_EQ(s, "Word");
    EXPECT_FALSE(CapitalizeFirst(s));
    s = "1st";
    EXPECT_TRUE(CapitalizeFirst(s)); // no letter: still reported
    EXPECT_EQ(s, "1st");

    s = "HEllo";
    EXPECT_TRUE(FixTwoInitialCaps(s));
    EXPECT_EQ(s, "Hello");
    for (const char* unchanged : {"HE", "HELLO", "Hello", "HElLo"}) {
        s = QString::fromLatin1(unchanged);
        EXPECT_FALSE(FixTwoInitialCaps(s)) << unchanged;
        EXPECT_EQ(s, QString::fromLatin1(unchanged));
    }
}

TEST(dsStringUtils, RemoveAmpersandsAndSeparators)
{
    EXPECT_EQ(RemoveAmpersands("&File"), "File");
    EXPECT_EQ(RemoveAmpersands("Save && Close"), "Save & Close");
    EXPECT_EQ(RemoveAmpersands("Tail&"), "Tail&");
    FormatSettings fs;
    fs.thousandSeparator = u'.';
    EXPECT_EQ(RemoveThousandSeparators("1.234.567,5", fs), "1234567,5");
}

TEST(dsStringUtils, CsvTokens)
{
    const QString line = "a,\"b,\"\"c\"\"\",,\"d\"";
    int pos = 1;
    QString token;
    QStringList tokens;
    // pos starts at 1 and advances with each call, and the loop ends when the call returns false.
    // With quotes, a doubled quote inside a quoted field becomes one.
    while (GetCsvToken(line, u',', pos, token, true))
        tokens << token;
    EXPECT_EQ(tokens, QStringList({"a", "b,\"c\"", "", "d"}));

    pos = 1;
    tokens.clear();
    // Without quote handling every comma splits, so the quoted field breaks in two and all quote
    // marks stay.
    while (GetCsvToken(line, u',', pos, token, false))
        tokens << token;
    EXPECT_EQ(tokens, QStringList({"a", "\"b", "\"\"c\"\"\"", "", "\"d\""}));

    pos = 1;
    ASSERT_TRUE(GetCsvToken("\"open,end", u',', pos, token, true));
    EXPECT_EQ(token, "open,end"); // an unterminated field keeps its last character
}

TEST(dsStringUtils, IncStringCountsLikeAnOdometer)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"A9", "B0"}, {"99", "100"}, {"Az", "Ba"}, {"Z", "ZA"}, {"-", "A-"},
                 {"az9", "ba0"}, {"zz", "zaa"}, {"a-9", "b-0"}, {"Item 8", "Item 9"}};
    for (const auto& c : cases)
        EXPECT_EQ(IncString(QString::fromLatin1(c.in), "x"), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(IncString("", "Default"), "Default");
}

TEST(dsStringUtils, MultiReplace)
{
    // Replacement text is not scanned again, so the & inside &lt; does not become &amp;.
    EXPECT_EQ(MultiReplace("a<b>&c", {"<", ">", "&"}, {"&lt;", "&gt;", "&amp;"}, false), "a&lt;b&gt;&amp;c");
    EXPECT_EQ(MultiReplace("abAB", {"ab"}, {"x"}, true), "xx");
    EXPECT_EQ(MultiReplace("abAB", {"ab"}, {"x"}, false), "xAB");
    EXPECT_EQ(MultiReplace("abc", {"ab", "a"}, {"1", "2"}, false), "1c"); // first pattern wins
    EXPECT_EQ(MultiReplace("a-b", {"-", "b"}, {"b"}, false), "ab"); // no replacement: the match goes; never rescanned
}
