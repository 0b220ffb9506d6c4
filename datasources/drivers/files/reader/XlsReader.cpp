/*
 * Streams an .xls workbook through freexl. It first checks the compound-file signature, then opens
 * the file. For each sheet it selects it, checks its size against Excel's bounds, and writes a
 * Sheet record and one Cell record per cell that holds a value. TFreexlHandle closes the handle on
 * any exit, and FreexlValue turns freexl's cell values into Variants.
 */
#include "XlsReader.h"

#include "ExcelSheet.h"
#include "SQLiteValues.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace vornal {

namespace {

// Closes the workbook however reading ends.
class TFreexlHandle {
public:
    ~TFreexlHandle() { freexl_close(handle); }
    const void* handle = nullptr;
};

// Integers become doubles like other numbers; date and time cells arrive as text and become
// date-times when they parse, otherwise they stay texts.
Variant FreexlValue(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: return Variant(double(cell.value.int_value));
    case FREEXL_CELL_DOUBLE: return Variant(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return cell.value.text_value ? Variant(QString::fromUtf8(cell.value.text_value)) : Variant::null();
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        const char* text = cell.value.text_value ? cell.value.text_value : "";
        TDateTime value;
        if (ParseSQLiteDateTime(text, value))
            return Variant::fromDateTime(value);
        return Variant(QString::fromUtf8(text));
    }
    default: return Variant::null();
    }
}

} // namespace

void ReadXlsFile(const QString& fileName, TReaderStreamWriter& out)
{
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("The file %1 does not exist.").arg(fileName));
    // The two header codes mean the file is no Excel workbook; any other code is reported as
    // damage, with its number.
    const auto damaged = [&](int code) {
        return Exception(code == FREEXL_INVALID_CFBF_HEADER || code == FREEXL_CFBF_INVALID_SIGNATURE
                             ? QStringLiteral("The file %1 is not an Excel workbook.").arg(fileName)
                             : QStringLiteral("The Excel file %1 is damaged (freexl error %2).").arg(fileName).arg(code));
    };
    // A workbook is a compound file: its signature tells any other file at once.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        throw damaged(FREEXL_INVALID_CFBF_HEADER);
    file.close();
    TFreexlHandle xls;
    int rc = freexl_open(QFile::encodeName(fileName).constData(), &xls.handle);
    if (rc != FREEXL_OK)
        throw damaged(rc);
    unsigned int count = 0;
    if ((rc = freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &count)) != FREEXL_OK)
        throw damaged(rc);
    // Sheet indexes are passed as unsigned short, so at most 65536 sheets are read.
    for (unsigned int s = 0; s < count && s <= 0xFFFF; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if ((rc = freexl_get_worksheet_name(xls.handle, (unsigned short)s, &name)) != FREEXL_OK
            || (rc = freexl_select_active_worksheet(xls.handle, (unsigned short)s)) != FREEXL_OK
            || (rc = freexl_worksheet_dimensions(xls.handle, &rows, &columns)) != FREEXL_OK)
            throw damaged(rc);
        // A sheet larger than Excel allows is refused as damage, with the illegal-sheet-index
        // code.
        if (rows > unsigned(kExcelMaxRows) || columns > kExcelMaxColumns)
            throw damaged(FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
        out.Sheet(QString::fromUtf8(name ? name : ""));
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if ((rc = freexl_get_cell_value(xls.handle, r, c, &cell)) != FREEXL_OK)
                    throw damaged(rc);
                const Variant value = FreexlValue(cell);
                // Empty cells write nothing, so a reader of the stream must treat a missing cell
                // as empty.
                if (!value.isNullOrEmpty())
                    out.Cell(int(r), int(c), value);
            }
    }
}

} // namespace vornal
