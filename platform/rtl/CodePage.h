#pragma once
// 8-bit text at file boundaries. Files hold text in one 8-bit code page
// (default windows-1252, the process setting VORNAL_CODEPAGE); inside the
// program text is QString.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace vornal {

// The process code page: VORNAL_CODEPAGE when set, else "WINDOWS-1252".
const QString& ProcessCodePage();
// True for the names "UTF-8" and "UTF8", in any case.
bool IsUtf8Encoding(const QString& name);

// Bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D in
// windows-1252) decode to the code points of the same number and encode back,
// so every byte round-trips. Characters the code page lacks encode as '?'.
// "UTF-8" is accepted as well. Throws vornal::Exception for a name iconv does
// not know or a code page that is not single-byte.
QString DecodeText(QByteArrayView bytes, const QString& codePage = ProcessCodePage());
// The whole text of a file open for reading; Exception when it cannot be read.
QString DecodeFile(QFile& file, const QString& codePage = ProcessCodePage());
QByteArray EncodeText(const QString& text, const QString& codePage = ProcessCodePage());

// Narrows the ASCII characters at the start of text to out, four at a time
// where it can; returns how many there were.
inline qsizetype NarrowAscii(QStringView text, char* out)
{
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; size - i >= 4; i += 4) {
        quint64 four = qFromLittleEndian<quint64>(units + i);
        if (four & 0xFF80FF80FF80FF80ULL)
            break;
        four = (four | (four >> 8)) & 0x0000FFFF0000FFFFULL;
        four = (four | (four >> 16)) & 0xFFFFFFFFULL;
        qToLittleEndian(quint32(four), out + i);
    }
    for (; i < size && units[i] < 0x80; ++i)
        out[i] = char(units[i]);
    return i;
}

struct CodePageTable;

// Encodes text piece by piece straight into a buffer, the code page found
// once: the pieces give the bytes EncodeText gives for them together, as long
// as no piece ends between the two halves of a surrogate pair.
class TCodePageEncoder {
public:
    explicit TCodePageEncoder(const QString& codePage = ProcessCodePage());

    // Room Encode needs for units UTF-16 units.
    qsizetype MaxBytes(qsizetype units) const { return table_ ? units : 3 * units; }
    // Writes the encoded text at out; returns the end of what it wrote.
    char* Encode(QStringView text, char* out) const;
    char* Encode(QLatin1StringView text, char* out) const;
    // Whether the code page has c, taken alone (else it encodes as "?").
    bool Has(QChar c) const;
    // Whether ASCII text is its own encoding.
    bool AsciiAsIs() const;

private:
    const CodePageTable* table_ = nullptr; // null for UTF-8
};
// The characters of text the code page lacks, each once; empty when it can
// hold all of them.
QString UnencodableCharacters(const QString& text, const QString& codePage = ProcessCodePage());

} // namespace vornal
