#pragma once
// 8-bit text at file boundaries. Files hold text in one 8-bit code page
// (default windows-1252, the process setting VORNAL_CODEPAGE); inside the
// program text is QString.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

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
// The characters of text the code page lacks, each once; empty when it can
// hold all of them.
QString UnencodableCharacters(const QString& text, const QString& codePage = ProcessCodePage());

} // namespace vornal
