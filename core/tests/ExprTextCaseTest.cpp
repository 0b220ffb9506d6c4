/*
 * Checks ChangeCase against QString's toUpper and toLower. It covers every code point alone and
 * doubled, and long random mixes of pieces with multi-character or context-dependent mappings. It
 * also checks that lone surrogates survive and that a result longer than kMaxExprTextLength is
 * refused with "Text too long."
 */
#include "dsExpr.h"
#include "dsExprTextCase.h"

#include <gtest/gtest.h>

#include <random>

namespace vornal {
namespace {

QString QtCase(const QString& text, bool upper)
{
    return upper ? text.toUpper() : text.toLower();
}

TEST(ExprTextCaseTest, EveryCharacterChangesAsQtChangesIt)
{
    for (const bool upper : {true, false})
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            // Surrogate code points are skipped because they are not characters on their own and
            // cannot form a valid one-character string.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString one = QString::fromUcs4(&c, 1);
            // Twice: the second meets what the first worked out.
            ASSERT_EQ(ChangeCase(one, upper), QtCase(one, upper)) << "U+" << std::hex << unsigned(c) << " upper " << upper;
            ASSERT_EQ(ChangeCase(one + one, upper), QtCase(one + one, upper)) << "U+" << std::hex << unsigned(c);
        }
}

TEST(ExprTextCaseTest, MixedTextsChangeAsQtChangesThem)
{
    const QString pieces[] = {
        "abc XYZ 09", "ß", "İ", "ΐ", "ﬃ", "ᾳ", "ΣΑΣ Σ", "ŉ", "\u0301", "𐐨", "𐐀",
    };
    // The fixed seed 7 makes every run build the same texts. Each round has between 0 and 2999
    // pieces.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int length = int(random() % 3000);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % std::size(pieces)];
        for (const bool upper : {true, false})
            ASSERT_EQ(ChangeCase(text, upper), QtCase(text, upper)) << "round " << round;
    }
}

// Qt turns a lone surrogate after the first changed character into U+FFFD;
// here it is kept wherever it stands.
TEST(ExprTextCaseTest, LoneSurrogatesAreKept)
{
    const QChar high(0xD801), low(0xDC28);
    const struct {
        QString text, upper;
    } cases[] = {
        {QString("ab") + high, QString("AB") + high},
        {QString("ß") + high + "𐐨", QString("SS") + high + "𐐀"},
        {QString(low) + "ß" + low + high, QString(low) + "SS" + low + high},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeCase(c.text, true), c.upper);
}

TEST(ExprTextCaseTest, AResultPastTheLimitIsRefusedWhateverItStartsAs)
{
    const struct {
        QString text;
        bool upper;
    } cases[] = {
        {QString(kMaxExprTextLength / 2 + 1, u'ß'), true},
        {QString(kMaxExprTextLength / 3 + 1, u'ΐ'), true},
        {QString(kMaxExprTextLength / 2 + 1, u'İ'), false},
        {QString(kMaxExprTextLength + 1, u'a'), true},
    };
    for (const auto& c : cases) {
        try {
            // Each case is one character past what the result can hold. An uppercase ß becomes two
            // characters, ΐ becomes three, and a lowercase İ becomes two. The last case is already
            // too long before any change, even though its length stays the same.
            ChangeCase(c.text, c.upper);
            ADD_FAILURE() << "no error for " << c.text.size() << " characters";
        } catch (const EExprException& e) {
            EXPECT_EQ(e.message(), "Text too long.");
        }
    }
    // Exactly at the limit it still fits.
    EXPECT_EQ(ChangeCase(QString(kMaxExprTextLength / 2, u'ß'), true).size(), kMaxExprTextLength);
}

} // namespace
} // namespace vornal
