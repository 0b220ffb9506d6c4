// Reads arbitrary bytes as an .xlsx workbook: the first byte chooses whether
// the rest is the zip itself or the parts of a workbook (sheet, shared
// strings, styles and workbook, separated by the byte 0x1e) zipped here, and
// whether the first row names the columns; every sheet is then made a table
// and its rows read. Only the readers' own exceptions may come out.
#include "XlsxReader.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QBuffer>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

QByteArray ZipParts(const QByteArray& input)
{
    static const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/workbook.xml"};
    const QList<QByteArray> parts = input.split('\x1e');
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    const auto add = [&zip](const QString& name, const QByteArray& content) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            file.write(content);
    };
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    add(QStringLiteral("xl/_rels/workbook.xml.rels"),
        "<Relationships><Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            + "<Relationship Id=\"rId2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
            + "<Relationship Id=\"rId3\" Type=\"" + type + "styles\" Target=\"styles.xml\"/></Relationships>");
    for (int i = 0; i < parts.size() && i < 4; ++i)
        add(QString::fromLatin1(names[i]), parts[i]);
    if (parts.size() < 4)
        add(QStringLiteral("xl/workbook.xml"),
            "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>");
    zip.close();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vornal;
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray zip = mode & 1 ? input : ZipParts(input);
    QBuffer buffer(&zip);
    buffer.open(QIODevice::ReadOnly);
    try {
        // Parts are bounded lower than in use, so that the fuzzer's memory suffices.
        for (const auto& sheet : ReadXlsx(buffer, QStringLiteral("fuzz.xlsx"), 16 * 1024 * 1024)) {
            TExcelSheetProvider provider(sheet, mode & 2);
            size_t rows = 0;
            for (const TExcelCell& cell : sheet->cells)
                rows = std::max(rows, size_t(cell.row) + 1);
            if (provider.Fields().size() * rows < 1'000'000)
                provider.DataSet();
        }
    } catch (const Exception&) {
    }
    return 0;
}
