#include "GridExport.h"

#include "GridExportStream.h"

#include <QSaveFile>

namespace vornal {

void ExportTableToFile(TExportTable& Table, TExportFormat Format, const QString& FileName, QChar Separator)
{
    // Unbuffered: the writers write in large batches and check each count,
    // which a buffered device reports whole even when the disk is full.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowCannotWriteExport(FileName, file.errorString());
    switch (Format) {
    case TExportFormat::Delimited: WriteDelimited(Table, file, Separator); break;
    case TExportFormat::FixedLength: WriteFixedLength(Table, file); break;
    case TExportFormat::Excel: WriteExcel(Table, file); break;
    case TExportFormat::Word: WriteRtf(Table, file); break;
    case TExportFormat::Html: WriteHtml(Table, file); break;
    case TExportFormat::Xml: WriteXml(Table, file); break;
    }
    if (!file.commit())
        ThrowCannotWriteExport(FileName, file.errorString());
}

} // namespace vornal
