/*
 * Builds small .xlsx workbooks for tests. WriteXlsxFile turns each sheet's rows into worksheet
 * XML, adds the workbook and relationship parts that name the sheets, and passes the list of parts
 * to WriteZipFile. WriteZipFile opens the file and stores each part as a zip entry through
 * WriteZip. Sheet index s always gets sheetId s+1, relationship id "rId" s+1 and part sheet
 * s+1.xml, so the three references agree.
 */
#include "XlsxTestFile.h"

#include "Exception.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QFile>

namespace vornal::test {

namespace {

// A text as a cell's XML holds it.
QByteArray XlsxText(const QString& text)
{
    // Underscores are escaped as well, so literal text such as "_x0041_" is not read back as an
    // escape. For example, '_' (0x5F) becomes "_x005F_", and 0x1F becomes "_x001f_", then
    // "_X001F_" after toUpper, then "_x001F_" after the replace. Tab and newline stay as they are.
    QString escaped;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'_' || (u < 0x20 && u != u'\n' && u != u'\t') || u == 0xFFFE || u == 0xFFFF)
            escaped += QStringLiteral("_x%1_").arg(int(u), 4, 16, QChar(u'0')).toUpper().replace(u'X', u'x');
        else if (u == u'&')
            escaped += QStringLiteral("&amp;");
        else if (u == u'<')
            escaped += QStringLiteral("&lt;");
        else if (u == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped.toUtf8();
}

// A name in an attribute: the XML escapes alone.
QByteArray XlsxAttribute(const QString& text)
{
    // toHtmlEscaped also escapes '"', which would otherwise end the double-quoted name attribute.
    return text.toHtmlEscaped().toUtf8();
}

// Converts a zero-based column index to spreadsheet letters in base 26 with no zero digit. For
// example, 27 becomes 28, which gives 'B' and then 1, which gives 'A', so the result is "AB".
// Index 0 gives "A" and 26 gives "AA".
QByteArray ColumnName(int column)
{
    QByteArray name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(char('A' + (column - 1) % 26));
    return name;
}

} // namespace

// Stops at the first part that fails to open or is only partly written.
bool WriteZip(QIODevice& device, const XlsxParts& parts)
{
    QuaZip zip(&device);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& [name, bytes] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || file.write(bytes) != bytes.size())
            return false;
        file.close();
    }
    // Closing writes the zip's directory, so the error code is checked only after the close.
    zip.close();
    return zip.getZipError() == 0;
}

void WriteZipFile(const QString& path, const XlsxParts& parts)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !WriteZip(file, parts))
        throw Exception(QStringLiteral("Cannot write %1.").arg(path));
}

void WriteXlsxFile(const QString& path, const QList<XlsxTestSheet>& sheets)
{
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray list, relations;
    XlsxParts parts;
    for (int s = 0; s < sheets.size(); ++s) {
        const QByteArray id = "rId" + QByteArray::number(s + 1);
        list += "<sheet name=\"" + XlsxAttribute(sheets[s].name) + "\" sheetId=\"" + QByteArray::number(s + 1)
            + "\" r:id=\"" + id + "\"/>";
        relations += "<Relationship Id=\"" + id + "\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet"
            + QByteArray::number(s + 1) + ".xml\"/>";
        QByteArray rows;
        for (int r = 0; r < sheets[s].rows.size(); ++r) {
            rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            const QList<Variant>& cells = sheets[s].rows[r];
            for (int c = 0; c < cells.size(); ++c) {
                const QByteArray ref = ColumnName(c) + QByteArray::number(r + 1);
                // Texts become inline strings that keep their spaces. Other non-empty values are
                // written as numbers with 17 significant digits, enough for a double to
                // round-trip. Null or empty cells are left out, which leaves gaps in the cell
                // references.
                if (cells[c].type() == VarType::String || cells[c].type() == VarType::WideString)
                    rows += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                        + XlsxText(cells[c].toString()) + "</t></is></c>";
                else if (!cells[c].isNullOrEmpty())
                    rows += "<c r=\"" + ref + "\"><v>" + QByteArray::number(cells[c].toDouble(), 'g', 17) + "</v></c>";
            }
            rows += "</row>";
        }
        parts.emplace_back(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1),
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                               + rows + "</sheetData></worksheet>");
    }
    // The package relationship points to the workbook, and the workbook's r:id values resolve
    // through workbook.xml.rels to each sheet part.
    parts.emplace_back(QStringLiteral("_rels/.rels"), "<Relationships><Relationship Id=\"r1\" Type=\"" + type
                                                          + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    parts.emplace_back(QStringLiteral("xl/workbook.xml"),
                       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                           + list + "</sheets></workbook>");
    parts.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships>" + relations + "</Relationships>");
    WriteZipFile(path, parts);
}

} // namespace vornal::test
