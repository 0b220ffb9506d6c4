// The conversion and text functions of the expression language.
#include "dsExprFunctionBase.h"
#include "dsExprTextCase.h"

#include "CodePage.h"
#include "Format.h"
#include "dsStringUtils.h"
#include "dsUtils.h"

#include <algorithm>

namespace vornal {

namespace {

// The text's characters are bytes of the process code page, read as UTF-8;
// a character the code page lacks (from a wide text) counts as its own UTF-8
// encoding. Malformed sequences become U+FFFD.
QString DecodeUtf8(const QString& text)
{
    const QString& codePage = ProcessCodePage();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is taken together with the unit after it, so a pair is encoded as one
        // character.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        // With windows-1252, "Ã©" gives bytes C3 A9, which decode as "é"; a character outside the
        // code page becomes its own UTF-8 bytes and so decodes back to itself.
        bytes += UnencodableCharacters(character, codePage).isEmpty() ? EncodeText(character, codePage)
                                                                       : character.toUtf8();
        i += length - 1;
    }
    return QString::fromUtf8(bytes);
}

bool IsBlank(QChar c)
{
    // Blank is any unit at or below 32: space, tab, CR, LF, NUL and the other control characters.
    return c.unicode() <= 32;
}

// ---------------------------------------------------------------- conversions

const FunctionInfo kStrToNum{"STRTONUM", "S", SCategoryConvert, "", "Converts string to number."};
class TStrToNumFunction final : public TStandardFunction {
public:
    explicit TStrToNumFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kStrToNum) {}
    // Parsing follows the expression's settings, as do the date and time conversions below.
    Variant Execute() override { return Variant(StrToFloatEx(TextArg(0), expr_->Settings())); }
};

const FunctionInfo kStrToDate{"STRTODATE", "S", SCategoryConvert, "", "Converts string to date.", false};
class TStrToDateFunction final : public TStandardFunction {
public:
    explicit TStrToDateFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kStrToDate) {}
    Variant Execute() override { return Variant::fromDateTime(StrToDate(TextArg(0), expr_->Settings())); }
};

const FunctionInfo kStrToTime{"STRTOTIME", "S", SCategoryConvert, "", "Converts string to time."};
class TStrToTimeFunction final : public TStandardFunction {
public:
    explicit TStrToTimeFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kStrToTime) {}
    Variant Execute() override { return Variant::fromDateTime(StrToTime(TextArg(0), expr_->Settings())); }
};

const FunctionInfo kNumToStr{"NUMTOSTR", "N", SCategoryConvert, "number", "Converts number to string."};
class TNumToStrFunction final : public TStandardFunction {
public:
    explicit TNumToStrFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kNumToStr) {}
    Variant Execute() override { return Variant(FloatToStr(NumberArg(0), expr_->Settings())); }
};

const FunctionInfo kDateToStr{"DATETOSTR", "D", SCategoryConvert, "date", "Converts date to string."};
class TDateToStrFunction final : public TStandardFunction {
public:
    explicit TDateToStrFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kDateToStr) {}
    // The date arrives as a number.
    Variant Execute() override { return Variant(DateToStr(NumberArg(0), expr_->Settings())); }
};

const FunctionInfo kTimeToStr{"TIMETOSTR", "D", SCategoryConvert, "time", "Converts time to string."};
class TTimeToStrFunction final : public TStandardFunction {
public:
    explicit TTimeToStrFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kTimeToStr) {}
    Variant Execute() override { return Variant(TimeToStr(NumberArg(0), expr_->Settings())); }
};

const FunctionInfo kFormat{"FORMAT", "SV", SCategoryConvert, "format; value", "Formats given value with given format."};
// Dates by the date-time pattern, numbers by the number pattern, anything else unchanged.
class TFormatFunction final : public TStandardFunction {
public:
    explicit TFormatFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kFormat) {}
    Variant Execute() override
    {
        const Variant& value = Arg(1);
        QString text;
        // Dates are tested first, so they always take the date-time pattern even if they also
        // count as numeric.
        if (value.type() == VarType::Date)
            text = FormatDateTime(TextArg(0), value.toDouble(), expr_->Settings(), kMaxExprTextLength);
        else if (value.isNumeric())
            text = FormatFloat(TextArg(0), value.toDouble(), expr_->Settings());
        else
            return value;
        // The result of either pattern is checked against the limit before it is returned.
        CheckExprTextLength(text.size());
        return Variant(text);
    }
};

// ---------------------------------------------------------------- texts

const FunctionInfo kChr{"CHR", "N", SCategoryString, "ascii code", "Returns charecter with given ascii code."};
class TChrFunction final : public TStandardFunction {
public:
    explicit TChrFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kChr) {}
    // The byte of the low 8 bits in the process code page: CHR(128) is the euro sign in windows-1252.
    Variant Execute() override
    {
        // Only the low 8 bits count: CHR(321) gives the same as CHR(65), and CHR(-1) gives byte
        // 255.
        return Variant(DecodeText(QByteArray(1, char(WholeNumber(Arg(0)) & 0xFF)), ProcessCodePage()));
    }
};

const FunctionInfo kUpper{"UPPER", "S", SCategoryString, "", "Converts given string to upper case."};
class TUpperFunction final : public TStandardFunction {
public:
    explicit TUpperFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kUpper) {}
    Variant Execute() override { return Variant(ChangeCase(TextArg(0), true)); }
};

const FunctionInfo kLower{"LOWER", "S", SCategoryString, "", "Converts given string to lower case."};
class TLowerFunction final : public TStandardFunction {
public:
    explicit TLowerFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kLower) {}
    Variant Execute() override { return Variant(ChangeCase(TextArg(0), false)); }
};

const FunctionInfo kCopy{"COPY", "SNN", SCategoryString, "string; index; length",
                         "Returns substring of the given string, starting at index and with given length."};
class TCopyFunction final : public TStandardFunction {
public:
    explicit TCopyFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kCopy) {}
    Variant Execute() override
    {
        const QString text = TextArg(0);
        // The index is 1-based, and anything below 1 counts as 1, so COPY("abc", 0, 2) gives "ab".
        const int index = std::max(WholeNumber(Arg(1)), 1);
        const int length = WholeNumber(Arg(2));
        if (index > text.size() || length < 1)
            return Variant(QString());
        // mid stops at the end, so COPY("abc", 2, 10) gives "bc".
        return Variant(text.mid(index - 1, length));
    }
};

const FunctionInfo kPos{"POS", "SS", SCategoryString, "substring; string",
                        "Returns the position of the given substring in the given string. If not found function "
                        "retuns 0."};
class TPosFunction final : public TStandardFunction {
public:
    explicit TPosFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kPos) {}
    Variant Execute() override
    {
        const QString sub = TextArg(0);
        // The position is 1-based: POS("b", "abc") gives 2, since indexOf gives 1. When not found,
        // indexOf gives -1, which becomes 0. The match is case-sensitive, and an empty substring
        // gives 0.
        return Variant(sub.isEmpty() ? 0 : qint64(TextArg(1).indexOf(sub)) + 1);
    }
};

const FunctionInfo kStringOfChar{"STRINGOFCHAR", "SN", SCategoryString, "characted; length",
                                 "Returns string of the given length with given characters."};
class TStringOfCharFunction final : public TStandardFunction {
public:
    explicit TStringOfCharFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kStringOfChar) {}
    Variant Execute() override
    {
        const QString text = TextArg(0);
        // Only the first UTF-16 unit is repeated: STRINGOFCHAR("xy", 3) gives "xxx".
        const int length = WholeNumber(Arg(1));
        if (text.isEmpty() || length < 1)
            return Variant(QString());
        // The length is checked before any text is allocated.
        CheckExprTextLength(length);
        return Variant(QString(length, text.at(0)));
    }
};

const FunctionInfo kTrim{"TRIM", "S", SCategoryString, "", "Trims the given string."};
class TTrimFunction final : public TStandardFunction {
public:
    explicit TTrimFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kTrim) {}
    Variant Execute() override
    {
        const QString text = TextArg(0);
        qsizetype first = 0, last = text.size();
        while (first < last && IsBlank(text.at(first)))
            ++first;
        // Stops at first, so a text that is all blanks gives an empty text.
        while (last > first && IsBlank(text.at(last - 1)))
            --last;
        return Variant(text.mid(first, last - first));
    }
};

const FunctionInfo kLen{"LEN", "S", SCategoryString, "", "Returns the length of the given string."};
class TLenFunction final : public TStandardFunction {
public:
    explicit TLenFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kLen) {}
    // Counts UTF-16 units, so a surrogate pair counts as two.
    Variant Execute() override { return Variant(qint64(TextArg(0).size())); }
};

const FunctionInfo kIncString{"INCSTRING", "S", SCategoryString, "", "Increments given string."};
class TIncStringFunction final : public TStandardFunction {
public:
    explicit TIncStringFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kIncString) {}
    Variant Execute() override
    {
        const QString text = IncString(TextArg(0), QStringLiteral("00001"));
        // The incremented text can be longer than the input, so it is checked against the limit.
        CheckExprTextLength(text.size());
        return Variant(text);
    }
};

const FunctionInfo kReplace{"REPLACE", "SSS", SCategoryString, "string; old string; new string",
                            "Replaces all occurences of the old string with new string in the given string."};
// Matches without regard to case; an empty old string changes nothing.
class TReplaceFunction final : public TStandardFunction {
public:
    explicit TReplaceFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kReplace) {}
    Variant Execute() override
    {
        QString text = TextArg(0);
        const QString before = TextArg(1), after = TextArg(2);
        // An empty old string would match everywhere; the text is returned unchanged.
        if (before.isEmpty())
            return Variant(text);
        const qsizetype growth = after.size() - before.size();
        // Only a growing replacement can pass the limit. The count is case-insensitive like the
        // replace, and it may include overlapping matches that the replace skips, so the estimate
        // is never below the real size. For a 10-unit text with 3 matches of "a" replaced by
        // "abc", 10 + 3 × 2 = 16 is checked.
        if (growth > 0)
            CheckExprTextLength(text.size() + text.count(before, Qt::CaseInsensitive) * growth);
        return Variant(text.replace(before, after, Qt::CaseInsensitive));
    }
};

const FunctionInfo kNewLine{"NEWLINE", "", SCategoryString, "", "Inserts new line."};
class TNewLineFunction final : public TStandardFunction {
public:
    explicit TNewLineFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kNewLine) {}
    // The new line is CR followed by LF.
    Variant Execute() override { return Variant(QStringLiteral("\r\n")); }
};

const FunctionInfo kUtf8Decode{"UTF8DECODE", "S", SCategoryString, "utf-8 string", "Decodes utf-8 string."};
class TUTF8DecodeFunction final : public TStandardFunction {
public:
    explicit TUTF8DecodeFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kUtf8Decode) {}
    // The decoded text is returned as a wide text value.
    Variant Execute() override { return Variant::wide(DecodeUtf8(TextArg(0))); }
};

} // namespace

// Sixteen factories, one for each function class above except FORMAT, NEWLINE and UTF8DECODE,
// which are in the next array.
const std::array<TRPNFunctionFactory, 16> kConvertAndStringFunctions = {
    &MakeRPNFunction<TStrToNumFunction>,   &MakeRPNFunction<TStrToDateFunction>, &MakeRPNFunction<TStrToTimeFunction>,
    &MakeRPNFunction<TNumToStrFunction>,   &MakeRPNFunction<TDateToStrFunction>, &MakeRPNFunction<TTimeToStrFunction>,
    &MakeRPNFunction<TChrFunction>,        &MakeRPNFunction<TUpperFunction>,     &MakeRPNFunction<TLowerFunction>,
    &MakeRPNFunction<TCopyFunction>,       &MakeRPNFunction<TPosFunction>,       &MakeRPNFunction<TStringOfCharFunction>,
    &MakeRPNFunction<TTrimFunction>,       &MakeRPNFunction<TLenFunction>,       &MakeRPNFunction<TIncStringFunction>,
    &MakeRPNFunction<TReplaceFunction>,
};

const std::array<TRPNFunctionFactory, 3> kFormatAndDecodeFunctions = {
    &MakeRPNFunction<TFormatFunction>,
    &MakeRPNFunction<TNewLineFunction>,
    &MakeRPNFunction<TUTF8DecodeFunction>,
};

} // namespace vornal
