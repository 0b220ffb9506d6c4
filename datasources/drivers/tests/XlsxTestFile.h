#pragma once
// Writing .xlsx files for the tests: a zip of given parts, or a whole
// workbook of sheets holding numbers and texts (inline strings, characters
// XML cannot hold written as Excel writes them, "_xHHHH_").
#include "Variant.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

class QIODevice;

namespace vornal::test {

using XlsxParts = std::vector<std::pair<QString, QByteArray>>;

bool WriteZip(QIODevice& device, const XlsxParts& parts);
// Raises when the file cannot be written.
void WriteZipFile(const QString& path, const XlsxParts& parts);

struct XlsxTestSheet {
    QString name;
    QList<QList<Variant>> rows; // numbers and texts; null leaves a cell out
};
void WriteXlsxFile(const QString& path, const QList<XlsxTestSheet>& sheets);

} // namespace vornal::test
