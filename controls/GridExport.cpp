/*
 * Writes a table to a named file in one of six formats through a QSaveFile, so the target is
 * replaced only when commit succeeds and a writer that throws leaves any existing file as it was.
 * Failing to open or commit throws an Exception naming the file with native separators and Qt's
 * error text.
 */
#include "GridExport.h"

#include "Exception.h"

#include <QDir>
#include <QSaveFile>

namespace vornal {

namespace {

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason)
{
    throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason));
}

} // namespace

void ExportTableToFile(TExportTable& Table, TExportFormat Format, const QString& FileName, QChar Separator)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(FileName, file.errorString());
    switch (Format) {
    case TExportFormat::Delimited: WriteDelimited(Table, file, Separator); break;
    case TExportFormat::FixedLength: WriteFixedLength(Table, file); break;
    case TExportFormat::Excel: WriteExcel(Table, file); break;
    case TExportFormat::Word: WriteRtf(Table, file); break;
    case TExportFormat::Html: WriteHtml(Table, file); break;
    case TExportFormat::Xml: WriteXml(Table, file); break;
    }
    if (!file.commit())
        cannotWrite(FileName, file.errorString());
}

} // namespace vornal
