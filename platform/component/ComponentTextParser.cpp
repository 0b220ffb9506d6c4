#include "ComponentErrors.h"
#include "ComponentTextTree.h"

#include <charconv>
#include <limits>
#include <string>

namespace vornal {
namespace {

enum class Tok { Eof, Symbol, String, Integer, Float, Char };

// Objects, lists and collections open inside each other at most this deep.
constexpr int kMaxNesting = 256;

class Parser {
public:
    explicit Parser(const QString& text) : s_(text) { Next(); }

    TTextObject ParseObject()
    {
        const Nested nested(*this);
        TTextObject object;
        object.line = line_;
        if (SymbolIs(u"object"))
            object.keyword = TTextObject::Keyword::Object;
        else if (SymbolIs(u"inherited"))
            object.keyword = TTextObject::Keyword::Inherited;
        else if (SymbolIs(u"inline"))
            object.keyword = TTextObject::Keyword::Inline;
        else
            Error(QStringLiteral("OBJECT expected"));
        Next();
        CheckSymbol();
        object.className = text_;
        Next();
        if (IsChar(u':')) {
            Next();
            CheckSymbol();
            object.name = object.className;
            object.className = text_;
            Next();
        }
        if (IsChar(u'[')) {
            Next();
            CheckInteger();
            object.position = integer_;
            Next();
            CheckChar(u']');
            Next();
        }
        while (!SymbolIs(u"end") && !IsObjectStart())
            object.properties.push_back(ParseProperty());
        while (!SymbolIs(u"end"))
            object.children.push_back(ParseObject());
        Next();
        return object;
    }

private:
    [[noreturn]] void Error(const QString& message) const { throw EParserError(message, tokenLine_); }

    // One level of nesting for its lifetime; past kMaxNesting the text is refused.
    struct Nested {
        explicit Nested(Parser& p) : parser(p)
        {
            if (++parser.depth_ > kMaxNesting)
                parser.Error(QStringLiteral("Nesting too deep"));
        }
        ~Nested() { --parser.depth_; }
        Parser& parser;
    };

    bool SymbolIs(QStringView word) const
    {
        return token_ == Tok::Symbol && QStringView(text_).compare(word, Qt::CaseInsensitive) == 0;
    }
    bool IsObjectStart() const { return SymbolIs(u"object") || SymbolIs(u"inherited") || SymbolIs(u"inline"); }
    bool IsChar(char16_t c) const { return token_ == Tok::Char && char_ == c; }
    void CheckSymbol() const
    {
        if (token_ != Tok::Symbol)
            Error(QStringLiteral("Identifier expected"));
    }
    void CheckInteger() const
    {
        if (token_ != Tok::Integer)
            Error(QStringLiteral("Number expected"));
    }
    void CheckChar(char16_t c) const
    {
        if (!IsChar(c))
            Error(QStringLiteral("'%1' expected").arg(QChar(c)));
    }

    TTextProperty ParseProperty()
    {
        TTextProperty property;
        CheckSymbol();
        property.line = tokenLine_;
        property.name = text_;
        Next();
        while (IsChar(u'.')) {
            Next();
            CheckSymbol();
            property.name += u'.' + text_;
            Next();
        }
        CheckChar(u'=');
        Next();
        property.value = ParseValue();
        return property;
    }

    TTextValue ParseValue()
    {
        TTextValue value;
        value.line = tokenLine_;
        switch (token_) {
        case Tok::String:
            value.kind = TTextValue::Kind::String;
            value.text = text_;
            Next();
            while (IsChar(u'+')) {
                Next();
                if (token_ != Tok::String)
                    Error(QStringLiteral("String expected"));
                value.text += text_;
                Next();
            }
            return value;
        case Tok::Integer:
            value.kind = TTextValue::Kind::Integer;
            value.integer = integer_;
            Next();
            return value;
        case Tok::Float:
            value.kind = TTextValue::Kind::Float;
            value.number = number_;
            value.text = text_;
            value.suffix = suffix_;
            Next();
            return value;
        case Tok::Symbol:
            value.kind = TTextValue::Kind::Ident;
            value.text = text_;
            Next();
            return value;
        default:
            break;
        }
        if (IsChar(u'[')) {
            value.kind = TTextValue::Kind::Set;
            Next();
            if (!IsChar(u']')) {
                for (;;) {
                    CheckSymbol();
                    value.members.append(text_);
                    Next();
                    if (IsChar(u']'))
                        break;
                    CheckChar(u',');
                    Next();
                }
            }
            Next();
            return value;
        }
        if (IsChar(u'(')) {
            const Nested nested(*this);
            value.kind = TTextValue::Kind::List;
            Next();
            while (!IsChar(u')')) {
                if (token_ == Tok::Eof)
                    Error(QStringLiteral("')' expected"));
                value.elements.push_back(ParseValue());
            }
            Next();
            return value;
        }
        if (IsChar(u'<')) {
            const Nested nested(*this);
            value.kind = TTextValue::Kind::Collection;
            Next();
            while (!IsChar(u'>')) {
                TTextItem item;
                item.line = tokenLine_;
                if (!SymbolIs(u"item"))
                    Error(QStringLiteral("item expected"));
                Next();
                if (IsChar(u'[')) {
                    Next();
                    CheckInteger();
                    item.order = integer_;
                    Next();
                    CheckChar(u']');
                    Next();
                }
                while (!SymbolIs(u"end"))
                    item.properties.push_back(ParseProperty());
                Next();
                value.items.push_back(std::move(item));
            }
            Next();
            return value;
        }
        if (IsChar(u'{')) {
            value.kind = TTextValue::Kind::Binary;
            value.bytes = ReadBinary();
            Next();
            return value;
        }
        Error(QStringLiteral("Invalid property value"));
    }

    // The hexadecimal digits after "{" up to "}", blanks and line breaks ignored.
    QByteArray ReadBinary()
    {
        QByteArray bytes;
        int nibble = -1;
        for (;; ++pos_) {
            if (pos_ >= s_.size())
                Error(QStringLiteral("Invalid binary value"));
            char16_t c = s_[pos_].unicode();
            if (c == u'}')
                break;
            CountLineBreak(pos_);
            if (c <= u' ')
                continue;
            int digit = HexDigit(c);
            if (digit < 0)
                Error(QStringLiteral("Invalid binary value"));
            if (nibble < 0) {
                nibble = digit;
            } else {
                bytes.append(char(nibble * 16 + digit));
                nibble = -1;
            }
        }
        if (nibble >= 0)
            Error(QStringLiteral("Invalid binary value"));
        ++pos_;
        token_ = Tok::Char;
        char_ = u'}';
        return bytes;
    }

    static int HexDigit(char16_t c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }
    static bool IsIdentStart(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

    char16_t At(qsizetype i) const { return i < s_.size() ? s_[i].unicode() : u'\0'; }

    // LF, CR LF and a lone CR each end a line.
    void CountLineBreak(qsizetype i)
    {
        const char16_t c = s_[i].unicode();
        if (c == u'\n' || (c == u'\r' && At(i + 1) != u'\n'))
            ++line_;
    }

    void Next()
    {
        while (pos_ < s_.size() && s_[pos_].unicode() <= u' ') {
            CountLineBreak(pos_);
            ++pos_;
        }
        tokenLine_ = line_;
        if (pos_ >= s_.size()) {
            token_ = Tok::Eof;
            text_.clear();
            return;
        }
        char16_t c = s_[pos_].unicode();
        if (IsIdentStart(c)) {
            qsizetype start = pos_;
            while (IsIdentStart(At(pos_)) || IsDigit(At(pos_)))
                ++pos_;
            token_ = Tok::Symbol;
            text_ = s_.mid(start, pos_ - start);
        } else if (c == u'\'' || c == u'#') {
            ReadString();
        } else if (c == u'$') {
            qsizetype start = ++pos_;
            while (HexDigit(At(pos_)) >= 0)
                ++pos_;
            text_ = s_.mid(start, pos_ - start);
            bool ok = false;
            quint64 v = text_.toULongLong(&ok, 16);
            if (!ok)
                Error(QStringLiteral("'$%1' is not a valid integer value").arg(text_));
            token_ = Tok::Integer;
            integer_ = qint64(v);
        } else if (c == u'-' || IsDigit(c)) {
            ReadNumber();
        } else {
            token_ = Tok::Char;
            char_ = c;
            text_.clear();
            ++pos_;
        }
    }

    void ReadNumber()
    {
        if (QStringView(s_).mid(pos_, 4).compare(u"-INF", Qt::CaseInsensitive) == 0 && !IsIdentStart(At(pos_ + 4)) &&
            !IsDigit(At(pos_ + 4))) {
            token_ = Tok::Float;
            text_ = s_.mid(pos_, 4);
            suffix_ = QChar();
            number_ = -std::numeric_limits<double>::infinity();
            pos_ += 4;
            return;
        }
        qsizetype start = pos_++;
        while (IsDigit(At(pos_)))
            ++pos_;
        token_ = Tok::Integer;
        auto afterExponent = [this] { return At(pos_ - 1) == u'e' || At(pos_ - 1) == u'E'; };
        while (IsDigit(At(pos_)) || At(pos_) == u'.' || At(pos_) == u'e' || At(pos_) == u'E' ||
               ((At(pos_) == u'+' || At(pos_) == u'-') && afterExponent())) {
            ++pos_;
            token_ = Tok::Float;
        }
        const QStringView digits = QStringView(s_).mid(start, pos_ - start);
        suffix_ = QChar();
        char16_t s = At(pos_);
        if (s == u's' || s == u'S' || s == u'c' || s == u'C' || s == u'd' || s == u'D') {
            suffix_ = QChar(s);
            token_ = Tok::Float;
            ++pos_;
        }
        // The digits are ASCII by construction; short ones convert from the stack.
        char shortDigits[64];
        std::string longDigits;
        const char* first = shortDigits;
        if (digits.size() < qsizetype(sizeof shortDigits)) {
            for (qsizetype i = 0; i < digits.size(); ++i)
                shortDigits[i] = char(digits[i].unicode());
        } else {
            longDigits = digits.toString().toStdString();
            first = longDigits.data();
        }
        const char* last = first + digits.size();
        if (token_ == Tok::Integer) {
            auto [end, ec] = std::from_chars(first, last, integer_);
            if (ec != std::errc() || end != last)
                Error(QStringLiteral("'%1' is not a valid integer value").arg(digits));
        } else {
            text_ = digits.toString();
            auto [end, ec] = std::from_chars(first, last, number_);
            if (ec != std::errc() || end != last)
                Error(QStringLiteral("'%1' is not a valid floating point value").arg(text_));
        }
    }

    // Quoted runs ('' inside is one quote) and #code characters, side by side.
    void ReadString()
    {
        text_.clear();
        for (;;) {
            char16_t c = At(pos_);
            if (c == u'\'') {
                ++pos_;
                // Each run up to the next quote is appended whole; '' is one quote.
                for (;;) {
                    const qsizetype runStart = pos_;
                    while (pos_ < s_.size() && s_[pos_] != u'\'' && s_[pos_] != u'\r' && s_[pos_] != u'\n')
                        ++pos_;
                    if (pos_ >= s_.size() || s_[pos_] != u'\'')
                        Error(QStringLiteral("Invalid string constant"));
                    text_ += QStringView(s_).mid(runStart, pos_ - runStart);
                    ++pos_;
                    if (At(pos_) != u'\'')
                        break;
                    text_ += u'\'';
                    ++pos_;
                }
            } else if (c == u'#') {
                ++pos_;
                quint32 code = 0;
                bool any = false;
                if (At(pos_) == u'$') {
                    ++pos_;
                    while (HexDigit(At(pos_)) >= 0 && code <= 0x10FFFF) {
                        code = code * 16 + quint32(HexDigit(At(pos_++)));
                        any = true;
                    }
                } else {
                    while (IsDigit(At(pos_)) && code <= 0x10FFFF) {
                        code = code * 10 + quint32(At(pos_++) - '0');
                        any = true;
                    }
                }
                if (!any || code > 0x10FFFF)
                    Error(QStringLiteral("Invalid string constant"));
                if (code > 0xFFFF) {
                    char32_t ucs = code;
                    text_ += QString::fromUcs4(&ucs, 1);
                } else {
                    text_ += QChar(char16_t(code));
                }
            } else {
                break;
            }
        }
        token_ = Tok::String;
    }

    const QString& s_;
    int depth_ = 0;
    qsizetype pos_ = 0;
    int line_ = 1;
    int tokenLine_ = 1;
    Tok token_ = Tok::Eof;
    QString text_;
    char16_t char_ = 0;
    qint64 integer_ = 0;
    double number_ = 0;
    QChar suffix_;
};

} // namespace

TTextObject ParseComponentText(const QString& text)
{
    Parser parser(text);
    return parser.ParseObject();
}

TTextObject ParseComponentText(const QStringList& lines)
{
    return ParseComponentText(lines.join(u'\n'));
}

} // namespace vornal
