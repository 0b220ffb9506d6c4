/*
 * Turns a component and everything it holds into the component text form, either as a string, as
 * lines, or as code-page bytes written to a file. ComponentWriter walks the component's published
 * properties and its children and sends each piece to TTextOutput. TTextOutput handles
 * indentation, quoting, long-string splitting and the growing byte buffer. A nested persistent
 * object's properties are written flat, as dotted paths, with one shared path_ buffer. Lines that
 * an earlier read could not apply (UnreadProperties / UnreadChildren) are written again unless a
 * written property or child of the same case-insensitive name already covers them. TTextOutput can
 * also write a parsed TTextTree back as it was written.
 */
#include "ComponentTextWriter.h"

#include "Collection.h"
#include "Colors.h"
#include "Component.h"
#include "CodePage.h"
#include "FileText.h"

#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace vornal {
namespace {

// A longer string is split into quoted pieces joined by " +", with one piece per line.
constexpr int kStringPiece = 64; // characters per piece of a long string
constexpr int kBinaryLine = 32;  // bytes per line of binary data
constexpr int kFixedDecimals = 18;

// True for a character that can stand as it is between quotes. That is printable ASCII other than
// the quote, or a non-ASCII character that the code page can hold. Any other character is written
// as #code.
bool WritesQuoted(QChar c)
{
    if (c.unicode() < 128)
        return c.unicode() >= 32 && c != u'\'';
    return CodePageHasChar(c);
}

// The end of the run from i, before end, of characters written as they are
// between quotes. Plain ASCII is checked four characters at a time: none
// below a blank, none a quote.
qsizetype QuotedRunEnd(QStringView text, qsizetype i, qsizetype end)
{
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kTops = 0x8000800080008000ULL;
    for (; end - i >= 4; i += 4) {
        const quint64 four = qFromLittleEndian<quint64>(text.utf16() + i);
        // A lane holding 128 or more stops the fast loop, so the character-by-character loop below
        // lets WritesQuoted decide it.
        if (four & 0xFF80FF80FF80FF80ULL)
            break;
        // A lane below the limit borrows into its top bit.
        if (((four - kOnes * 0x20) | ((four ^ (kOnes * '\'')) - kOnes)) & kTops)
            break;
    }
    // Finishes the last one to three characters, and any lane the fast loop stopped on, one at a
    // time.
    while (i < end && WritesQuoted(text[i]))
        ++i;
    return i;
}

// Writes each set bit from 0 to 63 in ascending order. A bit with no enum name is written as its
// number. For example, mask 5 with two names gives "[<first name>, 2]".
void WriteSet(TTextOutput& out, const TEnumInfo& info, quint64 mask)
{
    out.Write("[");
    bool first = true;
    for (int i = 0; i < 64; ++i) {
        if (!(mask & (quint64(1) << i)))
            continue;
        if (!first)
            out.Write(", ");
        if (i < info.Count())
            out.Write(QLatin1StringView(info.names[size_t(i)]));
        else
            out.WriteInteger(i);
        first = false;
    }
    out.Write("]");
}

void WriteOrdinal(TTextOutput& out, const TPropInfo& p, qint64 value)
{
    switch (p.kind) {
    case TTypeKind::Boolean:
        if (value)
            out.Write("True");
        else
            out.Write("False");
        return;
    // An ordinal outside the enum's names is written as its number rather than refused.
    case TTypeKind::Enumeration:
        if (value >= 0 && value < p.enumInfo->Count())
            out.Write(QLatin1StringView(p.enumInfo->names[size_t(value)]));
        else
            out.WriteInteger(value);
        return;
    case TTypeKind::Set:
        WriteSet(out, *p.enumInfo, quint64(value));
        return;
    // Colors with a known name are written by name; any other is written as its number.
    case TTypeKind::Color:
        if (const QLatin1StringView name = ColorName(TColor(value)); !name.isEmpty())
            out.Write(name);
        else
            out.WriteInteger(TColor(value));
        return;
    default:
        out.WriteInteger(value);
        return;
    }
}

// Writes a component as an "object" block: a header line, its property lines, each child block,
// its kept child blocks, then "end".
class ComponentWriter {
public:
    ComponentWriter(const TComponent& root, TTextOutput& out) : root_(root), out_(out) {}

    void Write() { WriteComponent(root_); }

private:
    void WriteComponent(const TComponent& component)
    {
        out_.WriteIndent();
        out_.Write("object ");
        if (!component.Name().isEmpty()) {
            out_.Write(component.Name());
            out_.Write(": ");
        }
        out_.Write(component.ClassInfo().name);
        out_.EndLine();
        out_.Indent();
        WriteObjectProperties(component);
        // Kept children are written unless a child of that name was.
        QSet<QString> childNames;
        // The set of written child names is only filled when there are kept children to match
        // against them.
        QSet<QString>* const names = component.UnreadChildren().empty() ? nullptr : &childNames;
        // Two pointers: the callback fits in std::function without an allocation.
        component.GetChildren(
            [this, names](TComponent* child) {
                WriteComponent(*child);
                if (names && !child->Name().isEmpty())
                    names->insert(child->Name().toLower());
            },
            &root_);
        // A kept child without a name is always written again. A named one is written only if no
        // live child of that name, in any case, was written.
        for (const auto& kept : component.UnreadChildren())
            if (kept.name.isEmpty() || !childNames.contains(kept.name.toLower()))
                out_.WriteLines(kept.lines);
        out_.Outdent();
        out_.WriteIndent();
        out_.Write("end");
        out_.EndLine();
    }

    // The object's properties, then the kept lines it does not write itself.
    void WriteObjectProperties(const TPersistent& object)
    {
        // Its property paths start after those of the objects it is in.
        const qsizetype start = path_.size();
        // With nothing kept, no set of written names is needed.
        if (object.UnreadProperties().empty()) {
            WriteProperties(object, start, nullptr);
            return;
        }
        QSet<QString> written;
        WriteProperties(object, start, &written);
        for (const auto& kept : object.UnreadProperties())
            if (!written.contains(kept.name.toLower()))
                out_.WriteLines(kept.lines);
    }

    // Writes the properties with the path from start in path_ before each
    // name; adds the lower-cased path of each property written to written,
    // if given.
    void WriteProperties(const TPersistent& object, qsizetype start, QSet<QString>* written)
    {
        // Properties come out in the class's declared order. IsStored decides, per object, whether
        // one is written at all.
        for (const auto& info : object.ClassInfo().properties) {
            const TPropInfo& p = *info;
            if (!p.IsStored(object))
                continue;
            if (p.kind == TTypeKind::Object) {
                TPersistent* value = p.getObject(object);
                if (!value)
                    continue;
                const TClassInfo& valueClass = value->ClassInfo();
                // A component held in a property is not written here as a nested object.
                if (valueClass.InheritsFrom(TComponent::StaticClassInfo()))
                    continue;
                if (valueClass.InheritsFrom(TCollection::StaticClassInfo())) {
                    BeginProperty(p, start, written);
                    WriteCollection(static_cast<const TCollection&>(*value));
                    out_.EndLine();
                } else {
                    // A plain persistent value adds "Name." to the path for the recursion. The
                    // path is then cut back, so siblings do not inherit it.
                    const qsizetype end = path_.size();
                    path_ += p.name;
                    path_ += u'.';
                    WriteProperties(*value, start, written);
                    path_.truncate(end);
                }
                continue;
            }
            if (p.IsOrdinal()) {
                qint64 value = p.getOrd(object);
                // An ordinal equal to its declared default is left out. Without a default, every
                // value is written, zero included.
                if (p.defaultValue && *p.defaultValue == value)
                    continue;
                BeginProperty(p, start, written);
                WriteOrdinal(out_, p, value);
            } else if (p.kind == TTypeKind::Float) {
                double value = p.getFloat(object);
                // Floats are left out at zero, and strings, lists and binary data when empty. The
                // reader is expected to leave such properties at those values.
                if (value == 0)
                    continue;
                BeginProperty(p, start, written);
                out_.WriteFloat(value, p.floatKind);
            } else if (p.kind == TTypeKind::String) {
                QString value = p.getString(object);
                if (value.isEmpty())
                    continue;
                BeginProperty(p, start, written);
                out_.WriteString(value);
            } else if (p.kind == TTypeKind::StringList) {
                QStringList value = p.getStringList(object);
                if (value.isEmpty())
                    continue;
                BeginProperty(p, start, written);
                out_.WriteStringList(value);
            } else if (p.kind == TTypeKind::Binary) {
                QByteArray value = p.getBinary(object);
                if (value.isEmpty())
                    continue;
                BeginProperty(p, start, written);
                out_.WriteBinary(value);
            }
            // Ends the line begun by BeginProperty for the scalar kinds above.
            out_.EndLine();
        }
    }

    void BeginProperty(const TPropInfo& p, qsizetype start, QSet<QString>* written)
    {
        // prefix is the part of the path added inside this object, for example "Font." when
        // writing a nested Font's Size.
        const QStringView prefix = QStringView(path_).mid(start);
        if (written)
            written->insert((prefix.toString() + p.name).toLower());
        out_.WriteIndent();
        if (!prefix.isEmpty())
            out_.Write(prefix);
        out_.Write(p.name);
        out_.Write(" = ");
    }

    // Writes "<", each item as "item", its properties and "end" on the lines after, then ">"
    // directly after the last "end". An empty collection gives "<>".
    void WriteCollection(const TCollection& collection)
    {
        out_.Write("<");
        out_.Indent();
        for (int i = 0; i < collection.Count(); ++i) {
            out_.NewLine();
            out_.Write("item");
            out_.EndLine();
            out_.Indent();
            WriteObjectProperties(*collection.Items(i));
            out_.Outdent();
            out_.WriteIndent();
            out_.Write("end");
        }
        out_.Outdent();
        out_.Write(">");
    }

    // The root is handed to GetChildren while the children are enumerated.
    const TComponent& root_;
    TTextOutput& out_;
    // The path of the nested object being written ("Font."), for the
    // property names; one buffer for the whole text.
    QString path_;
};

} // namespace

// Writes through a TTextOutput with no encoder, so the text builds up as a QString and is then
// split into lines.
QStringList WriteComponentText(const TComponent& root)
{
    TTextOutput out;
    ComponentWriter(root, out).Write();
    return out.Lines();
}

QString ComponentText(const TComponent& root)
{
    TTextOutput out;
    ComponentWriter(root, out).Write();
    return out.Text();
}

void WriteComponentFile(const QString& fileName, const TComponent& root, QFileDevice::Permissions permissions)
{
    // With the code-page encoder, the output goes straight into a byte buffer that is handed to
    // the file writer without a copy.
    TTextOutput out{TCodePageEncoder()};
    ComponentWriter(root, out).Write();
    WriteFileBytes(fileName, out.TakeBytes(), permissions);
}

// Formats a float in one of two forms. The first is fixed notation with 18 decimals. The second is
// mantissa-and-exponent notation, used when the value has 7 (Single) or 16 (other kinds) integer
// digits or more, or needs more than 18 decimals. The kind's suffix letter follows either form.
QString FloatToText(double value, TFloatKind kind)
{
    QString suffix;
    switch (kind) {
    case TFloatKind::Single:
        suffix = QStringLiteral("s");
        break;
    case TFloatKind::Currency:
        suffix = QStringLiteral("c");
        break;
    case TFloatKind::Date:
        suffix = QStringLiteral("d");
        break;
    case TFloatKind::Double:
        break;
    }
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const int precision = kind == TFloatKind::Single ? 7 : 16;
    char buffer[64];
    // Rounds to precision significant digits, for example 1.5 as a Double gives
    // "1.500000000000000e+00".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    std::string sci(buffer, result.ptr);
    // sci is [-]d.ddd...e[+-]xx
    bool negative = sci.front() == '-';
    if (negative)
        sci.erase(0, 1);
    size_t e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    // Takes the significant digits without the point, and trailing zeros are then trimmed. In the
    // 1.5 example, digits becomes "15" and exponent is 0.
    std::string digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : std::string());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Zero, of either sign, is written as "0." with 18 zeros plus any suffix, and never with a
    // minus sign.
    if (digits == "0")
        return QStringLiteral("0.") + QString(kFixedDecimals, u'0') + suffix;

    // The count of decimals the trimmed digits need in fixed form. For 1.5 it is 2-1-0 = 1, and
    // for 0.001 it is 1-1+3 = 3.
    const int decimalsNeeded = std::max(0, int(digits.size()) - 1 - exponent);
    QString text;
    // 1e20 gives "1E+20", and 1.25e-30 needs 32 decimals and gives "1.25E-30".
    if (exponent >= precision || decimalsNeeded > kFixedDecimals) {
        text = QString::fromLatin1(digits.substr(0, 1));
        if (digits.size() > 1)
            text += u'.' + QString::fromLatin1(digits.substr(1));
        text += (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + QString::number(std::abs(exponent));
    } else {
        std::string integer;
        std::string fraction;
        // A negative exponent puts -exponent-1 zeros before the digits. For 0.001 the fraction is
        // "001" before padding.
        if (exponent < 0) {
            integer = "0";
            fraction = std::string(size_t(-exponent - 1), '0') + digits;
        } else {
            // The integer part is the first exponent+1 digits, filled with zeros when there are
            // fewer, so 1.5e3 gives integer "1500".
            integer = digits.substr(0, std::min(digits.size(), size_t(exponent + 1)));
            integer.append(size_t(exponent + 1) - integer.size(), '0');
            fraction = digits.size() > size_t(exponent + 1) ? digits.substr(size_t(exponent + 1)) : std::string();
        }
        // The fraction is padded to exactly 18 decimals, so 1.5 becomes "1.500000000000000000".
        fraction.append(size_t(kFixedDecimals) - fraction.size(), '0');
        text = QString::fromLatin1(integer + '.' + fraction);
    }
    return (negative ? QStringLiteral("-") : QString()) + text + suffix;
}

// Writes two blanks per indent level, by the fastest route the output allows. Without an encoder
// it appends to the text. With ASCII written byte for byte, it fills the byte buffer directly.
// Otherwise each blank goes through the encoder.
void TTextOutput::WriteAnyIndent()
{
    if (level_ <= 0)
        return;
    const size_t size = size_t(level_) * 2;
    if (!encoder_) {
        text_.append(size, u' ');
    } else if (asciiAsIs_) {
        std::memset(Reserve(qsizetype(size)), ' ', size);
        cur_ += size;
    } else {
        for (size_t i = 0; i < size; ++i)
            Write(" ");
    }
}

void TTextOutput::WriteInteger(qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Write(QLatin1StringView(digits, end - digits));
}

// The buffer at least doubles, and is never smaller than 64 KiB or the size needed. cur_ is kept
// as an offset, because the resize may move the data.
void TTextOutput::Grow(qsizetype size)
{
    constexpr qsizetype kFirst = 64 * 1024;
    const qsizetype used = cur_ ? cur_ - bytes_.data() : 0;
    bytes_.resize(std::max({2 * bytes_.size(), used + size, kFirst}));
    cur_ = bytes_.data() + used;
    end_ = bytes_.data() + bytes_.size();
}

// Cuts the buffer to what was written and clears the pointers, so a later write starts a new
// buffer through Grow.
QByteArray TTextOutput::TakeBytes()
{
    if (cur_)
        bytes_.truncate(cur_ - bytes_.data());
    cur_ = end_ = nullptr;
    return std::move(bytes_);
}

void TTextOutput::NewLine()
{
    EndLine();
    WriteIndent();
}

// Kept lines are written as stored, each after the current indent, so they follow the nesting they
// are written into.
void TTextOutput::WriteLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        WriteIndent();
        Write(line);
        EndLine();
    }
}

// An empty string is written as ''. Otherwise quoted runs and #code characters follow each other.
// After every 64 characters a piece ends with " +" and a new line at one deeper indent. For
// example, 100 plain characters give a line of 64 and a line of 36.
void TTextOutput::WriteString(QStringView text)
{
    const qsizetype length = text.size();
    if (length == 0) {
        Write("''");
        return;
    }
    Indent();
    // A string longer than one piece starts on its own line below the property name.
    if (length > kStringPiece)
        NewLine();
    qsizetype i = 0;
    qsizetype pieceStart = 0;
    while (i < length) {
        bool lineBreak = false;
        if (WritesQuoted(text[i])) {
            const qsizetype j = i;
            // A run is stopped at the piece's limit, so no piece holds more than 64 characters of
            // the string.
            i = QuotedRunEnd(text, i + 1, std::min(length, pieceStart + kStringPiece));
            lineBreak = i - pieceStart >= kStringPiece;
            Write("'");
            Write(QStringView(text).mid(j, i - j));
            Write("'");
        } else {
            Write("#");
            WriteInteger(text[i].unicode());
            ++i;
            lineBreak = i - pieceStart >= kStringPiece;
        }
        // No " +" follows the last piece, even when it ends exactly at the limit.
        if (lineBreak && i < length) {
            Write(" +");
            NewLine();
            pieceStart = i;
        }
    }
    Outdent();
}

// Writes upper-case hex between braces, 32 bytes per line, each line below the brace at one deeper
// indent. The closing brace follows the last byte, and empty data gives "{}".
void TTextOutput::WriteBinary(QByteArrayView bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    Write("{");
    Indent();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i % kBinaryLine == 0)
            NewLine();
        const auto byte = uchar(bytes[i]);
        const char digits[2] = {kHex[byte >> 4], kHex[byte & 15]};
        Write(QLatin1StringView(digits, 2));
    }
    Outdent();
    Write("}");
}

// Each string goes on its own line inside the parentheses, split into pieces as WriteString does.
void TTextOutput::WriteStringList(const QStringList& list)
{
    Write("(");
    Indent();
    for (const QString& line : list) {
        NewLine();
        WriteString(line);
    }
    Outdent();
    Write(")");
}

// Writes a parsed value back in the form it was read. A float uses its digits as written plus its
// suffix letter, and lists and collections recurse through their elements and item properties.
void TTextOutput::WriteValue(const TTextValue& value)
{
    switch (value.kind) {
    case TTextValue::Kind::Integer:
        WriteInteger(value.integer);
        break;
    case TTextValue::Kind::Float:
        Write(value.Text());
        if (!value.suffix.isNull())
            Write(QStringView(&value.suffix, 1));
        break;
    case TTextValue::Kind::String:
        WriteString(value.Text());
        break;
    case TTextValue::Kind::Ident:
        Write(value.Text());
        break;
    case TTextValue::Kind::Set:
        Write("[");
        for (qsizetype i = 0; i < value.Members().size(); ++i) {
            if (i > 0)
                Write(", ");
            Write(value.Members()[i]);
        }
        Write("]");
        break;
    case TTextValue::Kind::List:
        Write("(");
        Indent();
        for (const TTextValue& element : value.Elements()) {
            NewLine();
            WriteValue(element);
        }
        Outdent();
        Write(")");
        break;
    case TTextValue::Kind::Collection:
        Write("<");
        Indent();
        for (const TTextItem& item : value.Items()) {
            NewLine();
            Write("item");
            // An item's order index, when given, is written back after "item" as " [n]".
            if (item.order)
                Write(QStringLiteral(" [%1]").arg(*item.order));
            EndLine();
            Indent();
            for (const TTextProperty& property : item.properties)
                WriteProperty(property);
            Outdent();
            WriteIndent();
            Write("end");
        }
        Outdent();
        Write(">");
        break;
    case TTextValue::Kind::Binary:
        WriteBinary(value.Bytes());
        break;
    }
}

void TTextOutput::WriteProperty(const TTextProperty& property)
{
    WriteIndent();
    Write(property.name);
    Write(" = ");
    WriteValue(property.value);
    EndLine();
}

// Writes a parsed object block back with its keyword, optional name, class and optional position,
// then its property lines, its child blocks and "end".
void TTextOutput::WriteObject(const TTextObject& object)
{
    WriteIndent();
    switch (object.keyword) {
    case TTextObject::Keyword::Object:
        Write("object ");
        break;
    case TTextObject::Keyword::Inherited:
        Write("inherited ");
        break;
    case TTextObject::Keyword::Inline:
        Write("inline ");
        break;
    }
    if (!object.name.isEmpty()) {
        Write(object.name);
        Write(": ");
    }
    Write(object.className);
    if (object.position)
        Write(QStringLiteral(" [%1]").arg(*object.position));
    EndLine();
    Indent();
    for (const TTextProperty& property : object.properties)
        WriteProperty(property);
    for (const TTextObject& child : object.children)
        WriteObject(child);
    Outdent();
    WriteIndent();
    Write("end");
    EndLine();
}

// The lines are cut from the finished text rather than collected while writing.
QStringList TTextOutput::Lines() const
{
    return SplitLines(Text());
}

} // namespace vornal
