/*
 * Turns component text into a tree whose nodes live in the tree's arena. TTextTreeBuilder reads
 * one token at a time with Next(), which leaves the current token in kind_, token_, integer_,
 * number_, char_ and suffix_. ParseObject, ParseProperty and ParseValue then consume that token by
 * recursive descent. While a block is open, its nodes gather on a NodeStack; when the block
 * closes, they are copied into the arena as one contiguous span. Text views point into the source
 * text where they can; otherwise Keep copies them into the arena. Every syntax error throws
 * EParserError with the line of the current token.
 */
#include "ComponentErrors.h"
#include "ComponentTextTree.h"
#include "NameCompare.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace vornal {
namespace {

// The kind of the current token; Char tokens carry their single punctuation character in char_ and
// leave token_ empty.
enum class Tok { Eof, Symbol, String, Integer, Float, Char };

// Objects, lists and collections open inside each other at most this deep.
constexpr int kMaxNesting = 256;

// Only ASCII letters and underscore can start an identifier; digits may follow, through
// IsIdentChar.
constexpr bool IsIdentStart(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentChar(char16_t c)
{
    // The table is built at compile time and covers only ASCII, so any character at or above 128
    // ends an identifier.
    static constexpr auto kIdentChars = [] {
        std::array<bool, 128> table{};
        for (int c = 0; c < 128; ++c)
            table[size_t(c)] = IsIdentStart(char16_t(c)) || IsDigit(char16_t(c));
        return table;
    }();
    return c < 128 && kIdentChars[c];
}

// Returns -1 for a non-hex character, which callers use as their stop or error test.
int HexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Nodes being gathered for the block that is open at each level; a finished
// block moves its run into the arena and leaves the stack as it found it.
template <class T>
class NodeStack {
public:
    // Mark records the stack size before a block pushes its nodes, and Take copies everything
    // above that mark. A nested block takes its own run before the outer block pushes again, so
    // the outer run stays contiguous. Example: with a mark of 2 and three pushes, Take copies
    // entries 2 to 4 and shrinks the stack back to 2.
    qsizetype Mark() const { return qsizetype(nodes_.size()); }
    void Push(const T& node) { nodes_.push_back(node); }
    TTextSpan<T> Take(qsizetype mark, std::pmr::memory_resource& arena)
    {
        // The nodes are memcpy'd into raw arena memory and the arena never runs destructors, so
        // both traits are required.
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        const qsizetype count = Mark() - mark;
        // An empty run gives a default span and takes nothing from the arena.
        if (count == 0)
            return {};
        auto* first = static_cast<T*>(arena.allocate(sizeof(T) * size_t(count), alignof(T)));
        std::memcpy(static_cast<void*>(first), nodes_.data() + mark, sizeof(T) * size_t(count));
        nodes_.resize(size_t(mark));
        return {first, count};
    }

private:
    std::vector<T> nodes_;
};

} // namespace

class TTextTreeBuilder {
public:
    // Next() primes the first token so that ParseObject starts on the keyword; p_ walks the
    // QString's UTF-16 data as char16_t.
    explicit TTextTreeBuilder(TTextTree& tree)
        : arena_(tree.arena_), text_(tree.text_), p_(reinterpret_cast<const char16_t*>(text_.constData())), begin_(p_), end_(p_ + text_.size())
    {
        Next();
    }

    // The root is copied into the arena by placement new, so it lives as long as the tree; tokens
    // after the root's closing "end" are not examined.
    const TTextObject* Build()
    {
        const TTextObject root = ParseObject();
        return new (arena_.allocate(sizeof(TTextObject), alignof(TTextObject))) TTextObject(root);
    }

private:
    // Reads a keyword, then either "Class" or "Name: Class", then an optional "[n]" position, the
    // properties, the child objects and "end". Example: "object Button1: TButton [2]" first reads
    // Button1 as the class name; the colon moves it into name, so className becomes TButton and
    // position becomes 2.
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
        object.className = token_;
        Next();
        if (IsChar(u':')) {
            Next();
            CheckSymbol();
            // With a single identifier the name stays empty and the identifier is the class.
            object.name = object.className;
            object.className = token_;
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
        const qsizetype properties = properties_.Mark();
        // Properties end at the first child keyword; a property written after a child reaches
        // ParseObject and fails with "OBJECT expected".
        while (!SymbolIs(u"end") && !IsObjectStart())
            properties_.Push(ParseProperty());
        object.properties = properties_.Take(properties, arena_);
        const qsizetype children = objects_.Mark();
        // A missing "end" ends here: Eof is not an object keyword, so ParseObject raises "OBJECT
        // expected".
        while (!SymbolIs(u"end"))
            objects_.Push(ParseObject());
        object.children = objects_.Take(children, arena_);
        Next();
        return object;
    }

    // Uses tokenLine_, the line where the current token began, rather than line_, which may have
    // moved on.
    [[noreturn]] void Error(const QString& message) const { throw EParserError(message, tokenLine_); }

    // Applied to strings and to joined property paths before they grow past the limit.
    void CheckTextLength(qsizetype length) const
    {
        if (length > kMaxComponentTextLength)
            Error(QStringLiteral("Text longer than %1 characters").arg(kMaxComponentTextLength));
    }

    // One level of nesting for its lifetime; past kMaxNesting the text is refused.
    struct Nested {
        // Depth is counted before the check, so the root object is level 1 and level 257 is
        // refused. Objects, lists and collections take a level; sets and binary values cannot nest
        // and take none.
        explicit Nested(TTextTreeBuilder& p) : parser(p)
        {
            if (++parser.depth_ > kMaxNesting)
                parser.Error(QStringLiteral("Nesting too deep"));
        }
        ~Nested() { --parser.depth_; }
        TTextTreeBuilder& parser;
    };

    template <size_t N>
    bool SymbolIs(const char16_t (&word)[N]) const
    {
        // N - 1 drops the literal's terminating null.
        return kind_ == Tok::Symbol && SameName(token_, QStringView(word, qsizetype(N - 1)));
    }
    bool IsObjectStart() const { return SymbolIs(u"object") || SymbolIs(u"inherited") || SymbolIs(u"inline"); }
    bool IsChar(char16_t c) const { return kind_ == Tok::Char && char_ == c; }
    void CheckSymbol() const
    {
        if (kind_ != Tok::Symbol)
            Error(QStringLiteral("Identifier expected"));
    }
    void CheckInteger() const
    {
        if (kind_ != Tok::Integer)
            Error(QStringLiteral("Number expected"));
    }
    void CheckChar(char16_t c) const
    {
        if (!IsChar(c))
            Error(QStringLiteral("'%1' expected").arg(QChar(c)));
    }

    // The view kept as it is when it points into the parsed text, else copied
    // into the arena.
    QStringView Keep(QStringView text)
    {
        // Views into the parsed text remain valid as long as the tree. Views into string_ or
        // joined_ are overwritten by later tokens, so those are copied into the arena; an empty
        // view needs no storage.
        if (text.isEmpty() || (text.utf16() >= begin_ && text.utf16() < end_))
            return text;
        auto* copy = static_cast<char16_t*>(arena_.allocate(sizeof(char16_t) * size_t(text.size()), alignof(char16_t)));
        std::memcpy(copy, text.utf16(), sizeof(char16_t) * size_t(text.size()));
        return {copy, text.size()};
    }

    // Reads "name = value", where the name may be a dotted path.
    TTextProperty ParseProperty()
    {
        TTextProperty property;
        CheckSymbol();
        property.line = tokenLine_;
        property.name = token_;
        Next();
        if (IsChar(u'.')) {
            // Written without blanks ("Font.Name") the path is a run of the text.
            const char16_t* first = property.name.utf16();
            bool contiguous = true;
            joined_.assign(first, size_t(property.name.size()));
            while (IsChar(u'.')) {
                // A path is contiguous only when each dot starts right after the previous part and
                // each part starts right after its dot. Example: "Font.Name" gives a
                // nine-character view of the text. "Font . Name" has blanks, so "Font.Name" is
                // built in joined_ and copied by Keep.
                contiguous = contiguous && tokenStart_ == first + joined_.size();
                Next();
                CheckSymbol();
                contiguous = contiguous && token_.utf16() == first + joined_.size() + 1;
                joined_ += u'.';
                // The length is checked before appending, so joined_ never grows past the limit.
                CheckTextLength(qsizetype(joined_.size()) + token_.size());
                joined_.append(token_.utf16(), size_t(token_.size()));
                Next();
            }
            property.name = contiguous ? QStringView(first, qsizetype(joined_.size())) : Keep(QStringView(joined_));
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
        switch (kind_) {
        case Tok::String:
        {
            // Kept before the next token, which may be a string built in the same buffer.
            value.kind = TTextValue::Kind::String;
            CheckTextLength(token_.size());
            // The view is kept before Next(): a string with #codes or '' points into string_, and
            // the next ReadString clears that buffer.
            const QStringView first = Keep(token_);
            Next();
            // A lone string keeps its view. Strings joined by '+' are gathered in joined_ and then
            // copied, so 'ab' + 'cd' becomes "abcd" in the arena.
            if (!IsChar(u'+')) {
                value.Hold(first);
                return value;
            }
            joined_.assign(first.utf16(), size_t(first.size()));
            while (IsChar(u'+')) {
                Next();
                if (kind_ != Tok::String)
                    Error(QStringLiteral("String expected"));
                CheckTextLength(qsizetype(joined_.size()) + token_.size());
                joined_.append(token_.utf16(), size_t(token_.size()));
                Next();
            }
            value.Hold(Keep(QStringView(joined_)));
            return value;
        }
        case Tok::Integer:
            value.kind = TTextValue::Kind::Integer;
            value.integer = integer_;
            Next();
            return value;
        // Besides the value and the suffix, the float keeps its source digits (without the
        // suffix), which point into the text.
        case Tok::Float:
            value.kind = TTextValue::Kind::Float;
            value.number = number_;
            value.Hold(token_);
            value.suffix = suffix_;
            Next();
            return value;
        // Bare identifiers such as True or nil are kept as text and interpreted by the reader.
        case Tok::Symbol:
            value.kind = TTextValue::Kind::Ident;
            value.Hold(token_);
            Next();
            return value;
        default:
            break;
        }
        // "[a, b]" gives members a and b, and "[]" gives none. A trailing comma fails, because
        // CheckSymbol then sees ']'.
        if (IsChar(u'[')) {
            value.kind = TTextValue::Kind::Set;
            Next();
            const qsizetype members = members_.Mark();
            if (!IsChar(u']')) {
                for (;;) {
                    CheckSymbol();
                    // Symbol tokens are always slices of the text, so members need no copy.
                    members_.Push(token_);
                    Next();
                    if (IsChar(u']'))
                        break;
                    CheckChar(u',');
                    Next();
                }
            }
            value.Hold(members_.Take(members, arena_));
            Next();
            return value;
        }
        // List elements follow one another without separators until ')'.
        if (IsChar(u'(')) {
            const Nested nested(*this);
            value.kind = TTextValue::Kind::List;
            Next();
            const qsizetype elements = values_.Mark();
            while (!IsChar(u')')) {
                // Without this check, Eof would reach ParseValue and report "Invalid property
                // value" instead of the missing ')'.
                if (kind_ == Tok::Eof)
                    Error(QStringLiteral("')' expected"));
                values_.Push(ParseValue());
            }
            value.Hold(values_.Take(elements, arena_));
            Next();
            return value;
        }
        // "<item [n] ... end item ... end>" holds items, each with an optional order number and
        // its own properties.
        if (IsChar(u'<')) {
            const Nested nested(*this);
            value.kind = TTextValue::Kind::Collection;
            Next();
            const qsizetype items = items_.Mark();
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
                const qsizetype properties = properties_.Mark();
                // Eof inside an item fails in ParseProperty with "Identifier expected".
                while (!SymbolIs(u"end"))
                    properties_.Push(ParseProperty());
                item.properties = properties_.Take(properties, arena_);
                Next();
                items_.Push(item);
            }
            value.Hold(items_.Take(items, arena_));
            Next();
            return value;
        }
        // ReadBinary scans the raw characters and fakes a '}' token, so the Next() that follows
        // moves to the token after the brace.
        if (IsChar(u'{')) {
            value.kind = TTextValue::Kind::Binary;
            value.Hold(ReadBinary());
            Next();
            return value;
        }
        Error(QStringLiteral("Invalid property value"));
    }

    // The hexadecimal digits after "{" up to "}", blanks and line breaks ignored.
    QByteArrayView ReadBinary()
    {
        std::string& bytes = binary_;
        bytes.clear();
        int nibble = -1;
        // Scanning starts just past '{'. Each pair of hex digits forms one byte, high nibble
        // first, so "{0A ff}" gives 0x0A and 0xFF. Running off the end of the text, a non-hex
        // character or an odd digit count raises the error.
        for (;; ++p_) {
            if (p_ >= end_)
                Error(QStringLiteral("Invalid binary value"));
            const char16_t c = *p_;
            if (c == u'}')
                break;
            // Line breaks are counted before blanks are skipped, so later errors report the right
            // line.
            CountLineBreak(p_);
            if (c <= u' ')
                continue;
            const int digit = HexDigit(c);
            if (digit < 0)
                Error(QStringLiteral("Invalid binary value"));
            if (nibble < 0) {
                nibble = digit;
            } else {
                bytes += char(nibble * 16 + digit);
                nibble = -1;
            }
        }
        if (nibble >= 0)
            Error(QStringLiteral("Invalid binary value"));
        ++p_;
        kind_ = Tok::Char;
        char_ = u'}';
        // An empty block gives an empty view and takes nothing from the arena.
        if (bytes.empty())
            return {};
        auto* copy = static_cast<char*>(arena_.allocate(bytes.size(), 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        return {copy, qsizetype(bytes.size())};
    }

    // Past the end it returns '\0', which matches no token class, so callers can look ahead
    // without bounds checks.
    char16_t At(const char16_t* p) const { return p < end_ ? *p : u'\0'; }

    // LF, CR LF and a lone CR each end a line.
    void CountLineBreak(const char16_t* p)
    {
        // A CR followed by LF is counted once, at the LF. Example: for "\r\n" the CR adds nothing
        // and the LF adds 1.
        if (*p == u'\n' || (*p == u'\r' && At(p + 1) != u'\n'))
            ++line_;
    }

    void Next()
    {
        // Every character up to and including space counts as a blank, control characters
        // included.
        while (p_ < end_ && *p_ <= u' ') {
            if (*p_ != u' ')
                CountLineBreak(p_);
            ++p_;
        }
        // Recorded after the blanks, so tokenLine_ and tokenStart_ describe the token itself.
        tokenLine_ = line_;
        tokenStart_ = p_;
        if (p_ >= end_) {
            kind_ = Tok::Eof;
            token_ = {};
            return;
        }
        const char16_t c = *p_;
        if (IsIdentStart(c)) {
            const char16_t* start = p_;
            while (p_ < end_ && IsIdentChar(*p_))
                ++p_;
            kind_ = Tok::Symbol;
            token_ = QStringView(start, p_ - start);
        } else if (c == u'\'' || c == u'#') {
            ReadString();
        } else if (c == u'$') {
            // "$FF" gives 255. The digits are parsed as unsigned 64-bit and then cast, so
            // "$FFFFFFFFFFFFFFFF" becomes -1. A lone "$", or digits that overflow, fail
            // toULongLong and raise the error.
            const char16_t* start = ++p_;
            while (HexDigit(At(p_)) >= 0)
                ++p_;
            token_ = QStringView(start, p_ - start);
            bool ok = false;
            const quint64 v = token_.toULongLong(&ok, 16);
            if (!ok)
                Error(QStringLiteral("'$%1' is not a valid integer value").arg(token_));
            kind_ = Tok::Integer;
            integer_ = qint64(v);
        } else if (c == u'-' || IsDigit(c)) {
            ReadNumber();
        } else {
            // Any other character, such as '=', '.', '[' or '(', becomes a one-character token.
            kind_ = Tok::Char;
            char_ = c;
            token_ = {};
            ++p_;
        }
    }

    void ReadNumber()
    {
        // "-INF" is matched with SameName only when no identifier character or digit follows, so
        // "-INFX" takes the number path and fails there.
        if (end_ - p_ >= 4 && SameName(QStringView(p_, 4), QStringView(u"-INF")) && !IsIdentStart(At(p_ + 4)) &&
            !IsDigit(At(p_ + 4))) {
            kind_ = Tok::Float;
            token_ = QStringView(p_, 4);
            suffix_ = QChar();
            number_ = -std::numeric_limits<double>::infinity();
            p_ += 4;
            return;
        }
        // The first character, a digit or '-', is always taken.
        const char16_t* start = p_++;
        while (IsDigit(At(p_)))
            ++p_;
        kind_ = Tok::Integer;
        // '+' or '-' joins the number only straight after e or E. So "1e-5" is one token, while
        // "1-2" reads as 1 followed by the token -2.
        auto afterExponent = [this] { return p_[-1] == u'e' || p_[-1] == u'E'; };
        // This loop also takes something like "1.2.3"; from_chars then stops early, end differs
        // from last, and an error is raised.
        while (IsDigit(At(p_)) || At(p_) == u'.' || At(p_) == u'e' || At(p_) == u'E' ||
               ((At(p_) == u'+' || At(p_) == u'-') && afterExponent())) {
            ++p_;
            kind_ = Tok::Float;
        }
        const QStringView digits(start, p_ - start);
        suffix_ = QChar();
        const char16_t s = At(p_);
        // The suffix letters make the value a Float but are not part of the digits, so "12c" gives
        // 12 with suffix 'c'.
        if (s == u's' || s == u'S' || s == u'c' || s == u'C' || s == u'd' || s == u'D') {
            suffix_ = QChar(s);
            kind_ = Tok::Float;
            ++p_;
        }
        // The digits are ASCII by construction; short ones convert from the stack.
        char shortDigits[64];
        std::string longDigits;
        const char* first = shortDigits;
        // Runs of up to 63 digits are copied into the stack buffer; longer ones go through a
        // std::string.
        if (digits.size() < qsizetype(sizeof shortDigits)) {
            for (qsizetype i = 0; i < digits.size(); ++i)
                shortDigits[i] = char(digits[i].unicode());
        } else {
            longDigits = digits.toString().toStdString();
            first = longDigits.data();
        }
        const char* last = first + digits.size();
        if (kind_ == Tok::Integer) {
            // Overflow of qint64 or a lone "-" sets ec or leaves end short, and raises the error.
            auto [end, ec] = std::from_chars(first, last, integer_);
            if (ec != std::errc() || end != last)
                Error(QStringLiteral("'%1' is not a valid integer value").arg(digits));
        } else {
            token_ = digits;
            auto [end, ec] = std::from_chars(first, last, number_);
            if (ec != std::errc() || end != last)
                Error(QStringLiteral("'%1' is not a valid floating point value").arg(digits));
        }
    }

    // Quoted runs ('' inside is one quote) and #code characters, side by side.
    // A single quoted run without '' stays a view into the text.
    void ReadString()
    {
        kind_ = Tok::String;
        // Fast path: a single quoted run with no '' inside, not followed by '#', becomes a view
        // into the text. Example: 'abc' gives abc with no copy, while 'it''s' and 'a'#13 take the
        // slow path.
        if (*p_ == u'\'') {
            const char16_t* first = p_ + 1;
            const char16_t* q = first;
            while (q < end_ && *q != u'\'' && *q != u'\r' && *q != u'\n')
                ++q;
            if (q < end_ && *q == u'\'' && At(q + 1) != u'\'' && At(q + 1) != u'#') {
                p_ = q + 1;
                token_ = QStringView(first, q - first);
                return;
            }
        }
        // The slow path builds the string in string_, and token_ views that buffer until the next
        // ReadString.
        std::u16string& text = string_;
        text.clear();
        for (;;) {
            const char16_t c = At(p_);
            if (c == u'\'') {
                ++p_;
                // Each run up to the next quote is appended whole; '' is one quote.
                for (;;) {
                    const char16_t* runStart = p_;
                    while (p_ < end_ && *p_ != u'\'' && *p_ != u'\r' && *p_ != u'\n')
                        ++p_;
                    // A line break or the end of text inside quotes is an error.
                    if (p_ >= end_ || *p_ != u'\'')
                        Error(QStringLiteral("Invalid string constant"));
                    text.append(runStart, size_t(p_ - runStart));
                    ++p_;
                    if (At(p_) != u'\'')
                        break;
                    text += u'\'';
                    ++p_;
                }
            } else if (c == u'#') {
                ++p_;
                quint32 code = 0;
                bool any = false;
                if (At(p_) == u'$') {
                    ++p_;
                    while (HexDigit(At(p_)) >= 0 && code <= 0x10FFFF) {
                        code = code * 16 + quint32(HexDigit(*p_++));
                        any = true;
                    }
                } else {
                    while (IsDigit(At(p_)) && code <= 0x10FFFF) {
                        code = code * 10 + quint32(*p_++ - '0');
                        any = true;
                    }
                }
                // A '#' without digits, or a code past 0x10FFFF, is refused.
                if (!any || code > 0x10FFFF)
                    Error(QStringLiteral("Invalid string constant"));
                if (code > 0xFFFF) {
                    text += QChar::highSurrogate(code);
                    text += QChar::lowSurrogate(code);
                } else {
                    text += char16_t(code);
                }
            } else {
                // Any other character, blanks included, ends the string, so 'a' 'b' gives two
                // separate tokens.
                break;
            }
        }
        token_ = QStringView(text);
    }

    std::pmr::memory_resource& arena_;
    const QString& text_;
    const char16_t* p_;
    // begin_ and end_ bound the parsed text; Keep uses them to tell views into the text from views
    // into scratch buffers.
    const char16_t* const begin_;
    const char16_t* const end_;
    int depth_ = 0;
    int line_ = 1;
    int tokenLine_ = 1;
    // Where the current token starts; ParseProperty uses it to check that a dotted path is
    // contiguous.
    const char16_t* tokenStart_ = nullptr;
    Tok kind_ = Tok::Eof;
    QStringView token_; // Symbol, String, Float: into the text or string_
    char16_t char_ = 0;
    qint64 integer_ = 0;
    double number_ = 0;
    QChar suffix_;
    // Reused scratch buffers: their contents are valid only until the next string, path or binary
    // value is read.
    std::u16string string_;
    std::u16string joined_;
    std::string binary_;
    // One stack per node type, so that nodes of different types never interleave within a run.
    NodeStack<TTextProperty> properties_;
    NodeStack<TTextObject> objects_;
    NodeStack<TTextValue> values_;
    NodeStack<TTextItem> items_;
    NodeStack<QStringView> members_;
};

// The arena starts at 4096 bytes or four times the text length, whichever is larger. The builder
// reads tree.text_, so its views point into the tree's own text.
TTextTree::TTextTree(const QString& text) : text_(text), arena_(size_t(std::max<qsizetype>(4096, text.size() * 4)))
{
    root_ = TTextTreeBuilder(*this).Build();
}

TTextTree ParseComponentText(const QString& text)
{
    return TTextTree(text);
}

TTextTree ParseComponentText(const QStringList& lines)
{
    // Joining with LF makes the reported line n match lines[n - 1].
    return TTextTree(lines.join(u'\n'));
}

} // namespace vornal
