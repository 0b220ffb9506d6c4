/*
 * Reads and writes whole text files in the code page. Reading loads every byte and decodes it;
 * writing encodes the text and hands the bytes to SaveFileBytes. The line functions split or join
 * around that with CR LF. Failures become EFOpenError or EFCreateError carrying the file name and
 * the reason.
 */
#include "FileText.h"
#include "SaveFile.h"

#include "CodePage.h"
#include "ComponentErrors.h"

#include <QFile>

namespace vornal {
bool CodePageHasChar(QChar c)
{
    // ASCII counts as present without touching the encoder, which is built once, on the first
    // non-ASCII character.
    if (c.unicode() < 128)
        return true;
    static const TCodePageEncoder encoder;
    return encoder.Has(c);
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // For "a\r\nb\n" this appends "a" at i=1 and skips the LF so start=3, then appends "b" at
        // i=4 with start=5=n, so no empty line follows; "\r\r" gives two empty lines.
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString ReadFileText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    // A read failure after a successful open is reported with the same open-error message.
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return DecodeText(bytes);
}

QStringList ReadFileLines(const QString& fileName)
{
    return SplitLines(ReadFileText(fileName));
}

void WriteFileLines(const QString& fileName, const QStringList& lines, QFileDevice::Permissions permissions)
{
    // Each line's length plus two for its CR LF, so the appends below never reallocate.
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1StringView("\r\n");
    }
    WriteFileText(fileName, text, permissions);
}

void WriteFileText(const QString& fileName, const QString& text, QFileDevice::Permissions permissions)
{
    WriteFileBytes(fileName, EncodeText(text), permissions);
}

void WriteFileBytes(const QString& fileName, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QString reason;
    if (!SaveFileBytes(fileName, bytes, &reason, permissions))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}

} // namespace vornal
