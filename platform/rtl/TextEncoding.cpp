/*
 * Maps encoding names either to Qt's Unicode converters or to the code-page functions DecodeText,
 * EncodeText, DecodeFile and UnencodableCharacters. When decoding, a byte-order mark at the start
 * overrides the caller's name, and a blank name falls back to ProcessCodePage(). UTF-16 is decoded
 * here with stateless Qt decoders after the mark is sliced off. UTF-8 and code pages are decoded
 * whole, and a leading U+FEFF is then removed. Encoding never writes a mark; ByteOrderMark
 * supplies it separately for the caller to prepend.
 */
#include "TextEncoding.h"

#include "CodePage.h"
#include "Exception.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace vornal {

namespace {

const QString kUtf8 = QStringLiteral("UTF-8");
const QString kUtf16Le = QStringLiteral("UTF-16LE");
const QString kUtf16Be = QStringLiteral("UTF-16BE");

// Case-insensitive, so a table naming "utf-16le" still selects UTF-16LE.
bool Is(const QString& encoding, const QString& name)
{
    return encoding.compare(name, Qt::CaseInsensitive) == 0;
}

// The Qt encoding of a Unicode encoding name; none for a code page.
std::optional<QStringConverter::Encoding> UnicodeEncoding(const QString& encoding)
{
    if (IsUtf8Encoding(encoding))
        return QStringConverter::Utf8;
    if (Is(encoding, kUtf16Le))
        return QStringConverter::Utf16LE;
    if (Is(encoding, kUtf16Be))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString Effective(const QString& encoding)
{
    // Blank or whitespace-only names mean the process code page; otherwise the trimmed name is
    // used, e.g. " UTF-16BE " becomes "UTF-16BE".
    return encoding.trimmed().isEmpty() ? ProcessCodePage() : encoding.trimmed();
}

// A byte-order mark decoded as a character dropped (Qt's decoders drop it).
QString WithoutMark(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Bytes in a UTF-16 encoding, a mark at their start dropped.
QString DecodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    // Stateless: every call decodes its bytes on their own, with nothing carried over from an
    // earlier call.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return WithoutMark(decoder.decode(bytes));
}

} // namespace

QString BomEncoding(QByteArrayView head, int* bomSize)
{
    int size = 0;
    QString encoding;
    // The three marks do not overlap, so at most one branch matches; with none, the result is
    // empty and the size 0.
    if (head.startsWith("\xEF\xBB\xBF")) {
        size = 3;
        encoding = kUtf8;
    } else if (head.startsWith("\xFF\xFE")) {
        size = 2;
        encoding = kUtf16Le;
    } else if (head.startsWith("\xFE\xFF")) {
        size = 2;
        encoding = kUtf16Be;
    }
    if (bomSize)
        *bomSize = size;
    return encoding;
}

bool IsUnicodeEncoding(const QString& encoding)
{
    return UnicodeEncoding(encoding).has_value();
}

bool LooksLikeUtf8(QByteArrayView bytes)
{
    bool high = false;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            high = true;
            break;
        }
    // Pure ASCII gives false even though it is valid UTF-8, so only bytes above 127 make the
    // verdict.
    if (!high)
        return false;
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

QString DecodeDataText(const QByteArray& bytes, const QString& encoding, TTextEncodingUsed* used)
{
    int bomSize = 0;
    const QString bom = BomEncoding(bytes, &bomSize);
    // A mark found in the bytes wins over the encoding the caller names.
    const QString name = bom.isEmpty() ? Effective(encoding) : bom;
    if (used)
        *used = {name, !bom.isEmpty()};
    const auto unicode = UnicodeEncoding(name);
    if (unicode && *unicode != QStringConverter::Utf8)
        return DecodeUtf16(QByteArrayView(bytes).sliced(bomSize), *unicode);
    return WithoutMark(DecodeText(bytes, name));
}

QString DecodeDataFile(QFile& file, const QString& encoding, TTextEncodingUsed* used)
{
    // peek leaves the read position unchanged, so DecodeFile and readAll below still see the mark.
    const QByteArray head = file.peek(3);
    const QString bom = BomEncoding(head);
    const QString name = bom.isEmpty() ? Effective(encoding) : bom;
    const auto unicode = UnicodeEncoding(name);
    if (!unicode || *unicode == QStringConverter::Utf8) {
        // The code-page and UTF-8 reading of whole files.
        if (used)
            *used = {name, !bom.isEmpty()};
        return WithoutMark(DecodeFile(file, name));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read file \"%1\": %2").arg(file.fileName(), file.errorString()));
    // The bytes still hold the mark, so DecodeDataText detects it again and reports Bom as true in
    // used.
    return DecodeDataText(bytes, name, used);
}

QByteArray EncodeDataText(const QString& text, const QString& encoding)
{
    const QString name = Effective(encoding);
    const auto unicode = UnicodeEncoding(name);
    if (!unicode)
        return EncodeText(text, name);
    // No mark is written; callers that want one prepend ByteOrderMark(encoding).
    QStringEncoder encoder(*unicode, QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

QByteArray ByteOrderMark(const QString& encoding)
{
    // Unlike the other functions, no Effective here: a blank name gives no mark.
    const auto unicode = UnicodeEncoding(encoding);
    if (!unicode)
        return QByteArray();
    switch (*unicode) {
    case QStringConverter::Utf8: return QByteArray("\xEF\xBB\xBF");
    case QStringConverter::Utf16LE: return QByteArray("\xFF\xFE");
    case QStringConverter::Utf16BE: return QByteArray("\xFE\xFF");
    default: return QByteArray();
    }
}

QString UnencodableDataCharacters(const QString& text, const QString& encoding)
{
    const QString name = Effective(encoding);
    // A Unicode encoding holds every character, so nothing is reported as unencodable.
    return IsUnicodeEncoding(name) ? QString() : UnencodableCharacters(text, name);
}

} // namespace vornal
