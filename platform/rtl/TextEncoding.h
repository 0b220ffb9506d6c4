#pragma once
// Encodings of data files (text tables): a byte-order mark decides (UTF-8,
// UTF-16 LE or BE); without one the file is read in the encoding its table
// names, an 8-bit code page or "UTF-8", "UTF-16LE", "UTF-16BE".
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace vornal {

// How a data file's text was decoded.
struct TTextEncodingUsed {
    QString Encoding;
    bool Bom = false;
};

// The encoding a byte-order mark at the start of bytes names, and the mark's
// length; empty and 0 without one.
QString BomEncoding(QByteArrayView head, int* bomSize = nullptr);
// True for the encodings that hold every character (UTF-8, UTF-16).
bool IsUnicodeEncoding(const QString& encoding);
// True when bytes are valid UTF-8 and hold at least one byte above 127; a
// sequence cut at the end of bytes counts as valid.
bool LooksLikeUtf8(QByteArrayView bytes);

// The text of bytes or of a file open for reading, its mark dropped.
QString DecodeDataText(const QByteArray& bytes, const QString& encoding, TTextEncodingUsed* used = nullptr);
QString DecodeDataFile(QFile& file, const QString& encoding, TTextEncodingUsed* used = nullptr);
// The bytes of text in that encoding, and the byte-order mark of the encoding
// (empty for a code page).
QByteArray EncodeDataText(const QString& text, const QString& encoding);
QByteArray ByteOrderMark(const QString& encoding);
// The characters of text the encoding lacks, each once.
QString UnencodableDataCharacters(const QString& text, const QString& encoding);

} // namespace vornal
