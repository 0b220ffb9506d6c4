/*
 * Text helpers that count positions from 1, except GetToken's index. Most return new text or a
 * position. The case helpers, GetWordBefore and GetCsvToken change their reference arguments
 * instead. CSV field bounds come from CsvFieldEnd.
 */
#include "dsStringUtils.h"
#include "dsCsvField.h"

#include <algorithm>

namespace vornal {

int LastPos(const QString& SubStr, const QString& S, int From)
{
    if (SubStr.isEmpty())
        return 0;
    // With From 0 the search covers the whole string; otherwise it starts at From - 1, so a match
    // at From itself is skipped. The result is the 1-based start, e.g. "ab" in "abcab" gives 4, or
    // 0 when there is no match.
    for (int p = From == 0 ? int(S.size()) : From - 1; p >= 1; --p)
        if (QStringView(S).mid(p - 1).startsWith(SubStr))
            return p;
    return 0;
}

int GetTokenCount(const QString& S, QChar Sep)
{
    if (S.isEmpty())
        return 0;
    // A trailing separator adds no token: "a,b," and "a,b" both give 2, and "," gives 1.
    return int(QStringView(S).chopped(1).count(Sep)) + 1;
}

QString GetToken(const QString& S, QChar Sep, int N)
{
    const QStringList tokens = S.split(Sep);
    // N counts from 0: "a,b,c" with N 1 gives "b"; out of range gives empty text.
    return N >= 0 && N < tokens.size() ? tokens.at(N) : QString();
}

QChar CharAt(const QString& S, int Index)
{
    return Index >= 1 && Index <= S.size() ? S.at(Index - 1) : QChar(0);
}

QString RemoveAmpersands(const QString& S)
{
    QString result = S;
    // The character after a removed '&' is skipped, so "&&" leaves one.
    for (qsizetype i = 0; i < result.size() - 1; ++i)
        if (result.at(i) == u'&')
            result.remove(i, 1);
    return result;
}

QString RemoveThousandSeparators(const QString& S, const FormatSettings& fs)
{
    return QString(S).remove(fs.thousandSeparator);
}

bool CorrectCapsLock(QString& S, bool CapsLockOn)
{
    // Applies only when the first character is lower case and the rest holds a letter and is all
    // upper case: "hELLO" becomes "Hello".
    if (!CapsLockOn || S.size() < 2 || !S.at(0).isLower())
        return false;
    const QString rest = S.mid(1);
    const bool hasLetter = std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetter(); });
    if (!hasLetter || rest != rest.toUpper())
        return false;
    S = S.left(1).toUpper() + rest.toLower();
    return true;
}

bool CapitalizeFirst(QString& S)
{
    if (S.isEmpty() || S.at(0).toLower() != S.at(0))
        return false;
    S[0] = S.at(0).toUpper();
    return true;
}

bool FixTwoInitialCaps(QString& S)
{
    // "HEllo" becomes "Hello"; everything from the third character on must already be lower case
    // or caseless.
    if (S.size() < 3 || !S.at(0).isUpper() || !S.at(1).isUpper())
        return false;
    const QString rest = S.mid(2);
    if (rest != rest.toLower())
        return false;
    S[1] = S.at(1).toLower();
    return true;
}

QString ReplaceRange(const QString& S, const QString& New, int Start, int Count)
{
    // Start counts from 1: "abcdef" with New "X", Start 2 and Count 3 gives "aXef".
    return S.left(Start - 1) + New + S.mid(Start - 1 + Count);
}

bool IsSentenceStart(const QString& S, int Pos)
{
    // Looks back from before Pos, skipping spaces. Text of only spaces, or no text at all, counts
    // as a sentence start. In "Hi. x" with Pos 5, the '.' at 3 decides true.
    for (int i = std::min<int>(Pos - 1, int(S.size())); i >= 1; --i)
        if (S.at(i - 1) != u' ')
            return S.at(i - 1) == u'.';
    return true;
}

QString GetWordBefore(const QString& S, int& Pos)
{
    const int end = std::min<int>(Pos, int(S.size()));
    int start = end;
    // The word runs back to just after the previous space. In "ab cd" with Pos 5 it is "cd", and
    // Pos becomes 4.
    while (start > 1 && S.at(start - 2) != u' ')
        --start;
    Pos = start;
    return S.mid(start - 1, end - start + 1);
}

bool GetCsvToken(const QString& S, QChar Sep, int& Pos, QString& Token, bool Quoted)
{
    if (Pos < 1 || Pos > S.size()) {
        Token.clear();
        return false;
    }
    const qsizetype start = Pos - 1;
    const qsizetype end = CsvFieldEnd(S, start, Sep.unicode(), Quoted);
    // Pos jumps past the separator, or to size + 1 at the end. So an empty field after a trailing
    // separator is never returned.
    Pos = int(end < S.size() ? end + 2 : S.size() + 1);
    const QStringView field = QStringView(S).sliced(start, end - start);
    // Only quoted fields lose their outer quotes and have doubled quotes reduced to one.
    if (Quoted && field.startsWith(u'"')) {
        Token = CsvFieldInsideQuotes(field).toString();
        Token.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    } else {
        Token = field.toString();
    }
    return true;
}

QString IncString(const QString& S, const QString& Default)
{
    if (S.isEmpty())
        return Default;
    QString result = S;
    QChar last;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        const char16_t c = result.at(i).unicode();
        // The rightmost character in 0..8, A..Y or a..y is incremented. 9, Z and z wrap to 0, A
        // and a and carry leftward, and other characters are passed over: "a9" gives "b0" and "a-"
        // gives "b-".
        if ((c >= u'0' && c <= u'8') || (c >= u'A' && c <= u'Y') || (c >= u'a' && c <= u'y')) {
            result[i] = QChar(char16_t(c + 1));
            return result;
        }
        last = QChar(c);
        if (c == u'9')
            result[i] = u'0';
        else if (c == u'Z')
            result[i] = u'A';
        else if (c == u'z')
            result[i] = u'a';
    }
    // When nothing could be incremented, the prefix follows the leftmost character: "99" gives
    // "100", "zz" gives "zaa", and "-" gives "A-".
    const QChar prefix = last == u'9' ? u'1' : last == u'Z' ? u'Z' : last == u'z' ? u'z' : u'A';
    return prefix + result;
}

QString MultiReplace(const QString& S, const QStringList& Old, const QStringList& New, bool IgnoreCase)
{
    const Qt::CaseSensitivity cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result;
    qsizetype i = 0;
    while (i < S.size()) {
        bool matched = false;
        for (qsizetype k = 0; k < Old.size(); ++k) {
            const QString& pattern = Old.at(k);
            // At each position the first matching pattern in list order wins, so "ab" must precede
            // "a" to take effect. Empty patterns are skipped, a pattern without a New entry
            // deletes its match, and replaced text is not scanned again.
            if (pattern.isEmpty() || !QStringView(S).mid(i).startsWith(pattern, cs))
                continue;
            if (k < New.size())
                result += New.at(k);
            i += pattern.size();
            matched = true;
            break;
        }
        if (!matched)
            result += S.at(i++);
    }
    return result;
}

} // namespace vornal
