#include "ComponentTextWriter.h"

#include "Collection.h"
#include "Colors.h"
#include "Component.h"
#include "CodePage.h"
#include "FileText.h"

#include <QSet>
#include <charconv>
#include <cmath>

namespace vornal {
namespace {

constexpr int kStringPiece = 64; // characters per piece of a long string
constexpr int kBinaryLine = 32;  // bytes per line of binary data
constexpr int kFixedDecimals = 18;

bool WritesQuoted(QChar c)
{
    if (c.unicode() < 128)
        return c.unicode() >= 32 && c != u'\'';
    return CodePageHasChar(c);
}

void WriteOrdinal(TTextOutput& out, const TPropInfo& p, qint64 value)
{
    switch (p.kind) {
    case TTypeKind::Boolean:
        out.Write(value ? u"True" : u"False");
        return;
    case TTypeKind::Enumeration:
        if (value >= 0 && value < p.enumInfo->Count())
            out.Write(QLatin1StringView(p.enumInfo->names[size_t(value)]));
        else
            out.WriteInteger(value);
        return;
    case TTypeKind::Set:
        out.Write(SetToString(*p.enumInfo, quint64(value)));
        return;
    case TTypeKind::Color:
        out.Write(ColorToString(TColor(value)));
        return;
    default:
        out.WriteInteger(value);
        return;
    }
}

class ComponentWriter {
public:
    ComponentWriter(const TComponent& root, TTextOutput& out) : root_(root), out_(out) {}

    void Write() { WriteComponent(root_); }

private:
    void WriteComponent(const TComponent& component)
    {
        out_.WriteIndent();
        out_.Write(u"object ");
        if (!component.Name().isEmpty()) {
            out_.Write(component.Name());
            out_.Write(u": ");
        }
        out_.Write(component.ClassName());
        out_.EndLine();
        out_.Indent();
        WriteObjectProperties(component);
        // Kept children are written unless a child of that name was.
        const bool keepsChildren = !component.UnreadChildren().empty();
        QSet<QString> childNames;
        component.GetChildren(
            [&](TComponent* child) {
                WriteComponent(*child);
                if (keepsChildren && !child->Name().isEmpty())
                    childNames.insert(child->Name().toLower());
            },
            &root_);
        for (const auto& kept : component.UnreadChildren())
            if (kept.name.isEmpty() || !childNames.contains(kept.name.toLower()))
                out_.WriteLines(kept.lines);
        out_.Outdent();
        out_.WriteIndent();
        out_.Write(u"end");
        out_.EndLine();
    }

    // The object's properties, then the kept lines it does not write itself.
    void WriteObjectProperties(const TPersistent& object)
    {
        if (object.UnreadProperties().empty()) {
            WriteProperties(object, QString(), nullptr);
            return;
        }
        QSet<QString> written;
        WriteProperties(object, QString(), &written);
        for (const auto& kept : object.UnreadProperties())
            if (!written.contains(kept.name.toLower()))
                out_.WriteLines(kept.lines);
    }

    // Adds the lower-cased name of each property written to written, if given.
    void WriteProperties(const TPersistent& object, const QString& prefix, QSet<QString>* written)
    {
        for (const auto& info : object.ClassInfo().properties) {
            const TPropInfo& p = *info;
            if (!p.IsStored(object))
                continue;
            // Built only for a property that is written.
            const auto path = [&] { return prefix.isEmpty() ? p.name : prefix + p.name; };
            if (p.kind == TTypeKind::Object) {
                TPersistent* value = p.getObject(object);
                if (!value || dynamic_cast<TComponent*>(value))
                    continue;
                if (auto* collection = dynamic_cast<TCollection*>(value)) {
                    BeginProperty(path(), written);
                    WriteCollection(*collection);
                    out_.EndLine();
                } else {
                    WriteProperties(*value, path() + u'.', written);
                }
                continue;
            }
            if (p.IsOrdinal()) {
                qint64 value = p.getOrd(object);
                if (p.defaultValue && *p.defaultValue == value)
                    continue;
                BeginProperty(path(), written);
                WriteOrdinal(out_, p, value);
            } else if (p.kind == TTypeKind::Float) {
                double value = p.getFloat(object);
                if (value == 0)
                    continue;
                BeginProperty(path(), written);
                out_.WriteFloat(value, p.floatKind);
            } else if (p.kind == TTypeKind::String) {
                QString value = p.getString(object);
                if (value.isEmpty())
                    continue;
                BeginProperty(path(), written);
                out_.WriteString(value);
            } else if (p.kind == TTypeKind::StringList) {
                QStringList value = p.getStringList(object);
                if (value.isEmpty())
                    continue;
                BeginProperty(path(), written);
                out_.WriteStringList(value);
            } else if (p.kind == TTypeKind::Binary) {
                QByteArray value = p.getBinary(object);
                if (value.isEmpty())
                    continue;
                BeginProperty(path(), written);
                out_.WriteBinary(value);
            }
            out_.EndLine();
        }
    }

    void BeginProperty(const QString& path, QSet<QString>* written)
    {
        if (written)
            written->insert(path.toLower());
        out_.WriteIndent();
        out_.Write(path);
        out_.Write(u" = ");
    }

    void WriteCollection(const TCollection& collection)
    {
        out_.Write(u"<");
        out_.Indent();
        for (int i = 0; i < collection.Count(); ++i) {
            out_.NewLine();
            out_.Write(u"item");
            out_.EndLine();
            out_.Indent();
            WriteObjectProperties(*collection.Items(i));
            out_.Outdent();
            out_.WriteIndent();
            out_.Write(u"end");
        }
        out_.Outdent();
        out_.Write(u">");
    }

    const TComponent& root_;
    TTextOutput& out_;
};

} // namespace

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
    QByteArray bytes;
    TTextOutput out(&bytes);
    ComponentWriter(root, out).Write();
    out.Finish();
    WriteFileBytes(fileName, bytes, permissions);
}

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
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    std::string sci(buffer, result.ptr);
    // sci is [-]d.ddd...e[+-]xx
    bool negative = sci.front() == '-';
    if (negative)
        sci.erase(0, 1);
    size_t e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : std::string());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return QStringLiteral("0.") + QString(kFixedDecimals, u'0') + suffix;

    const int decimalsNeeded = std::max(0, int(digits.size()) - 1 - exponent);
    QString text;
    if (exponent >= precision || decimalsNeeded > kFixedDecimals) {
        text = QString::fromLatin1(digits.substr(0, 1));
        if (digits.size() > 1)
            text += u'.' + QString::fromLatin1(digits.substr(1));
        text += (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + QString::number(std::abs(exponent));
    } else {
        std::string integer;
        std::string fraction;
        if (exponent < 0) {
            integer = "0";
            fraction = std::string(size_t(-exponent - 1), '0') + digits;
        } else {
            integer = digits.substr(0, std::min(digits.size(), size_t(exponent + 1)));
            integer.append(size_t(exponent + 1) - integer.size(), '0');
            fraction = digits.size() > size_t(exponent + 1) ? digits.substr(size_t(exponent + 1)) : std::string();
        }
        fraction.append(size_t(kFixedDecimals) - fraction.size(), '0');
        text = QString::fromLatin1(integer + '.' + fraction);
    }
    return (negative ? QStringLiteral("-") : QString()) + text + suffix;
}

void TTextOutput::WriteIndent()
{
    if (level_ > 0)
        text_.append(size_t(level_) * 2, u' ');
}

void TTextOutput::WriteInteger(qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Write(QLatin1StringView(digits, end - digits));
}

void TTextOutput::Flush()
{
    const QByteArray chunk =
        EncodeText(QString::fromRawData(reinterpret_cast<const QChar*>(text_.data()), qsizetype(text_.size())));
    // Doubled ahead of need: appending chunk by chunk would otherwise move the
    // whole text again for each one.
    const qsizetype needed = encoded_->size() + chunk.size();
    if (encoded_->capacity() < needed)
        encoded_->reserve(2 * needed);
    encoded_->append(chunk);
    text_.clear();
}

void TTextOutput::Finish()
{
    if (encoded_)
        Flush();
}

void TTextOutput::NewLine()
{
    EndLine();
    WriteIndent();
}

void TTextOutput::WriteLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        WriteIndent();
        Write(line);
        EndLine();
    }
}

void TTextOutput::WriteString(QStringView text)
{
    const qsizetype length = text.size();
    if (length == 0) {
        Write(u"''");
        return;
    }
    Indent();
    if (length > kStringPiece)
        NewLine();
    qsizetype i = 0;
    qsizetype pieceStart = 0;
    while (i < length) {
        bool lineBreak = false;
        if (WritesQuoted(text[i])) {
            qsizetype j = i;
            do
                ++i;
            while (i < length && WritesQuoted(text[i]) && i - pieceStart < kStringPiece);
            lineBreak = i - pieceStart >= kStringPiece;
            Write(u"'");
            Write(QStringView(text).mid(j, i - j));
            Write(u"'");
        } else {
            Write(u"#");
            WriteInteger(text[i].unicode());
            ++i;
            lineBreak = i - pieceStart >= kStringPiece;
        }
        if (lineBreak && i < length) {
            Write(u" +");
            NewLine();
            pieceStart = i;
        }
    }
    Outdent();
}

void TTextOutput::WriteBinary(QByteArrayView bytes)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    Write(u"{");
    Indent();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i % kBinaryLine == 0)
            NewLine();
        const auto byte = uchar(bytes[i]);
        const char16_t digits[2] = {kHex[byte >> 4], kHex[byte & 15]};
        Write(QStringView(digits, 2));
    }
    Outdent();
    Write(u"}");
}

void TTextOutput::WriteStringList(const QStringList& list)
{
    Write(u"(");
    Indent();
    for (const QString& line : list) {
        NewLine();
        WriteString(line);
    }
    Outdent();
    Write(u")");
}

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
        Write(u"[");
        for (qsizetype i = 0; i < value.Members().size(); ++i) {
            if (i > 0)
                Write(u", ");
            Write(value.Members()[i]);
        }
        Write(u"]");
        break;
    case TTextValue::Kind::List:
        Write(u"(");
        Indent();
        for (const TTextValue& element : value.Elements()) {
            NewLine();
            WriteValue(element);
        }
        Outdent();
        Write(u")");
        break;
    case TTextValue::Kind::Collection:
        Write(u"<");
        Indent();
        for (const TTextItem& item : value.Items()) {
            NewLine();
            Write(u"item");
            if (item.order)
                Write(QStringLiteral(" [%1]").arg(*item.order));
            EndLine();
            Indent();
            for (const TTextProperty& property : item.properties)
                WriteProperty(property);
            Outdent();
            WriteIndent();
            Write(u"end");
        }
        Outdent();
        Write(u">");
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
    Write(u" = ");
    WriteValue(property.value);
    EndLine();
}

void TTextOutput::WriteObject(const TTextObject& object)
{
    WriteIndent();
    switch (object.keyword) {
    case TTextObject::Keyword::Object:
        Write(u"object ");
        break;
    case TTextObject::Keyword::Inherited:
        Write(u"inherited ");
        break;
    case TTextObject::Keyword::Inline:
        Write(u"inline ");
        break;
    }
    if (!object.name.isEmpty()) {
        Write(object.name);
        Write(u": ");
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
    Write(u"end");
    EndLine();
}

QStringList TTextOutput::Lines() const
{
    return SplitLines(Text());
}

} // namespace vornal
