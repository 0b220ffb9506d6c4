/*
 * Reads an .xlsx package, a zip of XML parts, into sheets of cell values. TXlsxPackage::Read
 * follows the package relations to the workbook part and reads the sheet names and the date system
 * from it. It then loads the shared strings and the styles that show dates, and only after that
 * reads each worksheet, because every cell looks up those tables. Each part is unzipped whole into
 * memory under a size limit and streamed through QXmlStreamReader; a bad part or reference throws
 * an Exception naming the file. ReadXlsxFile opens a file on disk and hands it to ReadXlsx.
 */
#include "XlsxReader.h"

#include "SQLiteValues.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>

namespace vornal {

namespace {

// Days from the 1904 system's day 0 to the 1900 system's.
constexpr double kXlsx1904Offset = 1462;

// A cell's t attribute.
enum class TXlsxCellType { Number, Shared, Inline, Text, Boolean, Date, Error };

// A missing t attribute gives an empty view and so Number, as does any value not listed.
TXlsxCellType CellType(QStringView t)
{
    if (t == u"s")
        return TXlsxCellType::Shared;
    if (t == u"inlineStr")
        return TXlsxCellType::Inline;
    if (t == u"str")
        return TXlsxCellType::Text;
    if (t == u"b")
        return TXlsxCellType::Boolean;
    if (t == u"d")
        return TXlsxCellType::Date;
    if (t == u"e")
        return TXlsxCellType::Error;
    return TXlsxCellType::Number;
}

// A number as QString::toDouble reads it. Plain decimals ("-12.5E-3") are
// read in place; anything else, and what from_chars will not give exactly
// (overflow, underflow), goes to Qt.
double CellNumber(QStringView text, bool& ok)
{
    char plain[32];
    const qsizetype n = text.size();
    // Texts longer than the 32-character buffer go straight to Qt.
    bool simple = n > 0 && n <= qsizetype(sizeof plain);
    if (simple) {
        // -?d+(.d+)?([eE][+-]?d+)?
        qsizetype i = 0;
        const auto digits = [&] {
            const qsizetype from = i;
            while (i < n && text[i] >= u'0' && text[i] <= u'9')
                ++i;
            return i > from;
        };
        // Example: "-12.5E-3" passes as sign, digits 12, point and 5, E, sign, digit 3, ending at
        // n; "+5", ".5" and "1." fail and go to Qt.
        if (text[i] == u'-')
            ++i;
        simple = digits();
        if (simple && i < n && text[i] == u'.')
            simple = (++i, digits());
        if (simple && i < n && (text[i] == u'e' || text[i] == u'E')) {
            ++i;
            if (i < n && (text[i] == u'+' || text[i] == u'-'))
                ++i;
            simple = digits();
        }
        simple = simple && i == n;
    }
    if (simple) {
        for (qsizetype i = 0; i < n; ++i)
            plain[i] = char(text[i].unicode());
        double value = 0;
        const auto [end, error] = std::from_chars(plain, plain + n, value);
        if (error == std::errc() && end == plain + n) {
            ok = true;
            return value;
        }
    }
    return text.toDouble(&ok);
}

// One workbook being read.
class TXlsxPackage {
public:
    // zip_ reads from the device during Read, so the device must outlive the package.
    TXlsxPackage(QIODevice& device, const QString& displayName, qint64 maxPartSize)
        : zip_(&device), name_(displayName), maxPartSize_(maxPartSize)
    {
    }

    TExcelSheets Read()
    {
        if (!zip_.open(QuaZip::mdUnzip))
            throw Exception(QStringLiteral("The file %1 is not an Excel workbook.").arg(name_));
        // An empty part path reads the package's root relations (_rels/.rels); without a matching
        // relation the usual workbook path is tried.
        QString workbook = RelationTarget(QString(), QStringLiteral("/officeDocument"));
        if (workbook.isEmpty())
            workbook = QStringLiteral("xl/workbook.xml");
        if (!zip_.setCurrentFile(workbook, QuaZip::csInsensitive))
            throw Exception(QStringLiteral("The file %1 is not an Excel workbook: it holds no workbook.").arg(name_));
        // ReadWorkbook also sets date1904_, which SerialToDateTime needs for every sheet.
        const QList<std::pair<QString, QString>> sheets = ReadWorkbook(workbook); // name, relation id
        const QHash<QString, QString> relations = Relations(workbook);
        // Shared strings and styles are loaded before any sheet because ReadCell indexes strings_
        // and dateStyles_; a workbook without these parts leaves both empty.
        if (const QString strings = RelationTarget(workbook, QStringLiteral("/sharedStrings")); !strings.isEmpty())
            ReadSharedStrings(strings);
        if (const QString styles = RelationTarget(workbook, QStringLiteral("/styles")); !styles.isEmpty())
            ReadStyles(styles);
        TExcelSheets result;
        for (const auto& [sheetName, id] : sheets) {
            const QString part = relations.value(id);
            if (part.isEmpty())
                continue; // a chart sheet or a dangling entry
            auto sheet = std::make_shared<TExcelSheet>();
            sheet->name = sheetName;
            ReadSheet(part, *sheet);
            result.push_back(std::move(sheet));
        }
        return result;
    }

private:
    // Never returns, so callers can follow a check with more code and no else.
    [[noreturn]] void Damaged(const QString& what) const
    {
        throw Exception(QStringLiteral("The Excel file %1 is damaged: %2").arg(name_, what));
    }

    // The bytes of a part, empty when there is none.
    QByteArray Part(const QString& path, bool required)
    {
        // Names match without regard to case. A missing optional part and an empty one both give
        // an empty array.
        if (!zip_.setCurrentFile(path, QuaZip::csInsensitive)) {
            if (required)
                Damaged(QStringLiteral("part %1 is missing.").arg(path));
            return {};
        }
        QuaZipFileInfo64 info;
        // The header's size is checked first, so an oversized part is refused before any
        // inflating.
        if (!zip_.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(maxPartSize_))
            Damaged(QStringLiteral("part %1 is larger than %2 bytes.").arg(path).arg(maxPartSize_));
        QuaZipFile file(&zip_);
        if (!file.open(QIODevice::ReadOnly))
            Damaged(QStringLiteral("part %1 cannot be read.").arg(path));
        QByteArray bytes;
        // The size the header gives, as far as deflate could make it of the compressed size.
        bytes.reserve(qsizetype(std::min(info.uncompressedSize, info.compressedSize * 1032 + 65536)));
        char buffer[65536];
        for (;;) {
            const qint64 n = file.read(buffer, sizeof buffer);
            if (n < 0)
                Damaged(QStringLiteral("part %1 cannot be read.").arg(path));
            if (n == 0)
                break;
            // The size in the header may lie.
            if (bytes.size() + n > maxPartSize_)
                Damaged(QStringLiteral("part %1 is larger than %2 bytes.").arg(path).arg(maxPartSize_));
            bytes.append(buffer, n);
        }
        file.close();
        // Closing the entry checks its CRC; a mismatch shows here, after all the bytes were read.
        if (file.getZipError() != UNZ_OK)
            Damaged(QStringLiteral("part %1 cannot be read.").arg(path));
        return bytes;
    }

    void CheckXml(const QXmlStreamReader& xml, const QString& path) const
    {
        if (xml.hasError())
            Damaged(QStringLiteral("%1 (part %2, line %3).").arg(xml.errorString(), path).arg(xml.lineNumber()));
    }

    // The relations of a part by id, their targets as paths in the package.
    QHash<QString, QString> Relations(const QString& part, QHash<QString, QString>* types = nullptr)
    {
        // Example: part "xl/workbook.xml" gives folder "xl", file "workbook.xml" and path
        // "xl/_rels/workbook.xml.rels"; an empty part gives "_rels/.rels".
        const QString folder = part.contains(u'/') ? part.left(part.lastIndexOf(u'/')) : QString();
        const QString file = part.mid(part.lastIndexOf(u'/') + 1);
        const QString path = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file
            + QStringLiteral(".rels");
        QHash<QString, QString> targets;
        const QByteArray bytes = Part(path, false);
        if (bytes.isEmpty())
            return targets;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // External targets point out of the package and are not parts.
            if (a.value(QLatin1String("TargetMode")) == u"External")
                continue;
            QString target = a.value(QLatin1String("Target")).toString();
            // A leading slash marks a path from the package root; other targets are relative to
            // the part's folder, and cleanPath folds "..": "worksheets/../x.xml" under xl becomes
            // "xl/x.xml".
            target = target.startsWith(u'/') ? target.mid(1) : (folder.isEmpty() ? target : folder + u'/' + target);
            const QString id = a.value(QLatin1String("Id")).toString();
            // A repeated id keeps its last target.
            targets.insert(id, QDir::cleanPath(target));
            if (types)
                types->insert(id, a.value(QLatin1String("Type")).toString());
        }
        CheckXml(xml, path);
        return targets;
    }

    // The target of the part's first relation whose type ends with typeSuffix.
    QString RelationTarget(const QString& part, const QString& typeSuffix)
    {
        QHash<QString, QString> types;
        const QHash<QString, QString> targets = Relations(part, &types);
        // When several types match, which one is returned follows the hash's iteration order.
        for (auto it = types.begin(); it != types.end(); ++it)
            if (it.value().endsWith(typeSuffix))
                return targets.value(it.key());
        return {};
    }

    QList<std::pair<QString, QString>> ReadWorkbook(const QString& path)
    {
        QList<std::pair<QString, QString>> sheets;
        QXmlStreamReader xml(Part(path, true));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"workbookPr") {
                const auto date1904 = a.value(QLatin1String("date1904"));
                // "1" or "true" in any case selects the 1904 system; any other value, or none,
                // keeps 1900.
                date1904_ = date1904 == u"1" || date1904.compare(u"true", Qt::CaseInsensitive) == 0;
            } else if (xml.name() == u"sheet") {
                QString id;
                // The id is matched by local name, so it is found whatever prefix the
                // relationships namespace has; its value keys the workbook's relations.
                for (const QXmlStreamAttribute& attribute : a)
                    if (attribute.name() == u"id")
                        id = attribute.value().toString();
                sheets.append(std::pair{a.value(QLatin1String("name")).toString(), id});
            }
        }
        CheckXml(xml, path);
        // Only worksheets are tables.
        QHash<QString, QString> types;
        Relations(path, &types);
        QList<std::pair<QString, QString>> worksheets;
        // Sheets keep workbook order; those whose relation type does not end in /worksheet, or
        // that have no relation, drop out.
        for (const auto& sheet : sheets)
            if (types.value(sheet.second).endsWith(QStringLiteral("/worksheet")))
                worksheets.append(sheet);
        return worksheets;
    }

    // The text of a string item: its <t> elements joined (runs), phonetic
    // readings left out. The reader stands on the item's start.
    QString ItemText(QXmlStreamReader& xml)
    {
        QString text;
        // depth counts open elements from the item itself; readElementText and skipCurrentElement
        // each consume a whole element, so only other elements such as runs move it. Example:
        // <si><r><t>a</t></r><r><t>b</t></r></si> gives "ab".
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (xml.name() == u"rPh")
                    xml.skipCurrentElement();
                else if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    ++depth;
                break;
            case QXmlStreamReader::EndElement: --depth; break;
            default: break;
            }
        }
        return Unescape(text);
    }

    // "_x000D_" stands for the character U+000D.
    static QString Unescape(const QString& text)
    {
        // Without "_x" there is nothing to replace and the text is returned as is.
        if (!text.contains(QStringLiteral("_x")))
            return text;
        static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
        QString result;
        qsizetype last = 0;
        for (auto it = escape.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            result += text.mid(last, m.capturedStart() - last);
            // Example: "a_x000D_b" becomes "a", U+000D, "b"; "_x00G1_" does not match and stays as
            // written.
            result += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
            last = m.capturedEnd();
        }
        return result + text.mid(last);
    }

    void ReadSharedStrings(const QString& path)
    {
        QXmlStreamReader xml(Part(path, false));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                strings_.append(ItemText(xml));
        CheckXml(xml, path);
    }

    // Whether a number format shows a date or time: the built-in ids 14 to 22
    // and 45 to 47, or a format code with a date letter outside quotes,
    // brackets and escapes.
    static bool IsDateFormat(int id, const QString& code)
    {
        // Built-in ids have no code in the styles part, so the id alone decides for them.
        if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
            return true;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar c = code[i].toLower();
            if (c == u'"') {
                // Quoted text is literal; an unclosed quote ends the search with false.
                i = code.indexOf(u'"', i + 1);
                if (i < 0)
                    return false;
            } else if (c == u'[') {
                const qsizetype end = code.indexOf(u']', i + 1);
                // [h], [m] and [s] are elapsed times; colours and locales say nothing.
                const QString inner = code.mid(i + 1, end - i - 1).toLower();
                // Example: "[hh]:mm" gives inner "hh", all one letter among h, m and s, so true;
                // "[Red]" and "[$-409]" are skipped.
                if (!inner.isEmpty() && inner.count(inner[0]) == inner.size()
                    && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                    return true;
                if (end < 0)
                    return false;
                i = end;
            } else if (c == u'\\' || c == u'_' || c == u'*') {
                ++i; // the next character is shown as it is
            } else if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's') {
                // Example: "yyyy-mm-dd" is a date at its first y; "0.00E+00" is not, e not being a
                // date letter here.
                return true;
            } else if (c == u';') {
                return false; // the first section decides
            }
        }
        return false;
    }

    void ReadStyles(const QString& path)
    {
        QXmlStreamReader xml(Part(path, false));
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            // xf elements also appear under cellStyleXfs; inCellXfs keeps only those of cellXfs,
            // whose order is the index a cell's s attribute names.
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"numFmt")
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (inCellXfs && xml.name() == u"xf") {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // One flag per xf, so dateStyles_[s] tells whether style s shows a date.
                dateStyles_.push_back(IsDateFormat(id, codes.value(id)));
            }
        }
        CheckXml(xml, path);
    }

    // "B12" as column 1 and row 11; false for a text that is no reference.
    static bool ParseReference(QStringView ref, int& column, qint64& row)
    {
        qsizetype i = 0;
        qint64 c = 0, r = 0;
        // At most four letters are read; a fifth is then met by the digit loop and fails.
        while (i < ref.size() && ref[i].isLetter() && i < 4) {
            const char16_t ch = ref[i].toUpper().unicode();
            if (ch < u'A' || ch > u'Z')
                return false;
            // Letters count in base 26 from 1: "AA" is 26 + 1 = 27, column 26.
            c = c * 26 + (ch - u'A' + 1);
            ++i;
        }
        // A reference needs at least one letter and one digit: "B" and "12" both fail.
        if (i == 0 || i == ref.size())
            return false;
        for (qsizetype j = i; j < ref.size(); ++j) {
            // At most nine digits, so r cannot overflow.
            if (!ref[j].isDigit() || j - i > 8)
                return false;
            r = r * 10 + ref[j].digitValue();
        }
        // Row 0 does not exist, so "A0" fails.
        if (c > kExcelMaxColumns || r < 1 || r > kExcelMaxRows)
            return false;
        column = int(c - 1);
        row = r - 1;
        return true;
    }

    double SerialToDateTime(double serial) const
    {
        // 1904 serial 0 is 1 January 1904, which is day 1462 in the 1900 system.
        if (date1904_)
            return serial + kXlsx1904Offset;
        // The 1900 system counts a 29 February 1900 that never was.
        return serial >= 1 && serial < 61 ? serial + 1 : serial;
    }

    void ReadSheet(const QString& path, TExcelSheet& sheet)
    {
        const QByteArray bytes = Part(path, true);
        // Room for as many cells as the part can hold ("<c><v>1</v></c>"), up
        // to a million, of which only what is filled takes memory.
        sheet.cells.reserve(size_t(std::min<qsizetype>(bytes.size() / 15, 1 << 20)));
        QXmlStreamReader xml(bytes);
        qint64 row = -1;
        int column = -1;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"row") {
                const auto r = xml.attributes().value(QLatin1String("r"));
                // row is zero-based, so a row without r gets the previous number plus one: after
                // row 5 (row 4) comes 6, and the first row is 1.
                const qint64 number = r.isEmpty() ? row + 2 : r.toLongLong();
                // An r that does not parse reads as 0 and is refused here.
                if (number < 1 || number > kExcelMaxRows)
                    Damaged(QStringLiteral("row %1 in part %2 is outside the sheet.").arg(r.toString(), path));
                row = number - 1;
                // Cells without r count from column 0 again in each row.
                column = -1;
            } else if (xml.name() == u"c") {
                // A cell before any row element goes to the first row.
                if (row < 0)
                    row = 0;
                TXlsxCellType type;
                qsizetype style;
                {
                    // Let go of the attributes before reading on, lest the reader copy them.
                    const QXmlStreamAttributes a = xml.attributes();
                    const auto ref = a.value(QLatin1String("r"));
                    if (ref.isEmpty()) {
                        // Without r a cell takes the next column; with r, ParseReference sets both
                        // column and row, so a cell can move to another row.
                        if (++column >= kExcelMaxColumns)
                            Damaged(QStringLiteral("a row in part %1 has too many cells.").arg(path));
                    } else if (!ParseReference(ref, column, row)) {
                        Damaged(QStringLiteral("cell reference %1 in part %2 is outside the sheet.")
                                    .arg(ref.left(20).toString(), path));
                    }
                    type = CellType(a.value(QLatin1String("t")));
                    // -1 marks a cell with no style; ReadCell then never reads its number as a
                    // date.
                    style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toLongLong() : -1;
                }
                Variant value = ReadCell(xml, type, style);
                // Empty and error cells are not stored.
                if (!value.isNullOrEmpty())
                    sheet.Add(row, column, std::move(value));
            }
        }
        CheckXml(xml, path);
    }

    // QXmlStreamReader::readElementText into a kept string: the same text,
    // and the same error on a child element.
    static void ReadElementText(QXmlStreamReader& xml, QString& text)
    {
        // truncate keeps the capacity, so value_ grows only to the longest value seen.
        text.truncate(0);
        for (;;) {
            switch (xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference: text.append(xml.text()); break;
            case QXmlStreamReader::EndElement: return;
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::Comment: break;
            // A child element or the end of the data: unless the reader is already in error it is
            // put in error, so CheckXml throws for the part.
            default:
                if (!xml.hasError())
                    xml.raiseError(QCoreApplication::translate("QXmlStream", "Expected character data."));
                return;
            }
        }
    }

    // The value of the cell the reader stands on; null for an empty or error cell.
    Variant ReadCell(QXmlStreamReader& xml, TXlsxCellType type, qsizetype style)
    {
        value_.truncate(0);
        bool hasValue = false;
        QString inlineText;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            // Reading stops at this cell's end, so ReadSheet goes on from the element after it.
            if (token == QXmlStreamReader::EndElement && xml.name() == u"c")
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"v") {
                ReadElementText(xml, value_);
                hasValue = true;
            } else if (xml.name() == u"is") {
                inlineText = ItemText(xml);
                hasValue = true;
            } else {
                xml.skipCurrentElement(); // the formula and extensions
            }
        }
        // A cell with neither v nor is, such as one with only a style, gives null.
        if (!hasValue || type == TXlsxCellType::Error)
            return Variant::null();
        // As readElementText gives it: null when empty.
        const QString v = value_.isEmpty() ? QString() : value_;
        if (type == TXlsxCellType::Inline)
            return Variant(inlineText);
        if (type == TXlsxCellType::Shared) {
            bool ok = false;
            // Example: v " 3 " gives index 3, the fourth shared string; an unreadable or
            // out-of-range index throws.
            const qsizetype index = QStringView(v).trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= strings_.size())
                Damaged(QStringLiteral("shared string %1 does not exist.").arg(v.left(20)));
            return Variant(strings_[index]);
        }
        if (type == TXlsxCellType::Text)
            return Variant(Unescape(v));
        if (type == TXlsxCellType::Boolean)
            return Variant(v.trimmed() == u"1" || v.trimmed().compare(u"true", Qt::CaseInsensitive) == 0);
        if (type == TXlsxCellType::Date) {
            TDateTime date;
            const QByteArray utf8 = v.trimmed().toUtf8();
            // A date cell's text goes through the SQLite date-text parser; text it cannot parse
            // stays text.
            if (ParseSQLiteDateTime(std::string_view(utf8.constData(), size_t(utf8.size())), date))
                return Variant::fromDateTime(date);
            return Variant(v);
        }
        bool ok = false;
        const double number = CellNumber(QStringView(v).trimmed(), ok);
        // A value that is not a number keeps its raw text, or is null when empty.
        if (!ok)
            return v.isEmpty() ? Variant::null() : Variant(v);
        // A style outside the xf list read, or any style when there is no styles part, leaves the
        // number as it is.
        if (style >= 0 && style < qsizetype(dateStyles_.size()) && dateStyles_[size_t(style)])
            return Variant::fromDateTime(SerialToDateTime(number));
        return Variant(number);
    }

    QuaZip zip_;
    QString name_;
    // The most bytes any one part may unzip to, checked against the header and again while
    // reading.
    qint64 maxPartSize_;
    bool date1904_ = false;
    // Shared strings in file order, indexed by cells with t="s".
    QStringList strings_;
    // For each cellXfs entry, whether its number format shows a date.
    std::vector<bool> dateStyles_;
    QString value_; // a cell's text, its room kept from cell to cell
};

} // namespace

// Sheets come back in workbook order; the package and its tables live only for this call.
TExcelSheets ReadXlsx(QIODevice& device, const QString& displayName, qint64 maxPartSize)
{
    return TXlsxPackage(device, displayName, maxPartSize).Read();
}

TExcelSheets ReadXlsxFile(const QString& fileName)
{
    QFile file(fileName);
    // Checked first, so a missing path or a folder gets its own message rather than an open error.
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("The file %1 does not exist.").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be opened: %2").arg(fileName, file.errorString()));
    // file is closed when it leaves scope, after ReadXlsx has read all it needs.
    return ReadXlsx(file, fileName);
}

} // namespace vornal
