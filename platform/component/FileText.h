#pragma once
// Lines of 8-bit text files in the code page, ended by CR LF.
#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace vornal {

// Whether the files' code page has the character (else the text form writes
// it as a "#" code).
bool CodePageHasChar(QChar c);

// Splits at CR LF, CR or LF; a final line break adds no empty line.
QStringList SplitLines(const QString& text);

// The file's whole text in the code page; raises EFOpenError when the file
// cannot be read.
QString ReadFileText(const QString& fileName);

// ReadFileText split into lines.
QStringList ReadFileLines(const QString& fileName);

// The text in the code page. The file is replaced only once the new text is
// complete (a failed write leaves the old file whole); raises EFCreateError.
// With permissions given, the new file gets exactly those.
void WriteFileText(const QString& fileName, const QString& text, QFileDevice::Permissions permissions = {});

// WriteFileText of text already in the code page.
void WriteFileBytes(const QString& fileName, const QByteArray& bytes, QFileDevice::Permissions permissions = {});

// WriteFileText of each line followed by CR LF.
void WriteFileLines(const QString& fileName, const QStringList& lines,
                    QFileDevice::Permissions permissions = {});

} // namespace vornal
