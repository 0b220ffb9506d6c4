// HTML and XML in UTF-8; every title and cell text is escaped.
#include "GridExport.h"
#include "GridExportStream.h"

namespace vornal {

namespace {

// The encoder given to TExportStream by both writers, matching the UTF-8 that each writer's header
// declares.
QByteArray toUtf8(const QString& text)
{
    return text.toUtf8();
}

// Text for an element or a quoted attribute. Line breaks become <br> in HTML.
QString escapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        switch (ch.unicode()) {
        case '&': out += QLatin1StringView("&amp;"); break;
        case '<': out += QLatin1StringView("&lt;"); break;
        case '>': out += QLatin1StringView("&gt;"); break;
        case '"': out += QLatin1StringView("&quot;"); break;
        // Both quote marks are escaped, so the text can sit inside an attribute quoted with either
        // one.
        case '\'': out += QLatin1StringView("&#39;"); break;
        // A CR directly before an LF writes nothing, so CR LF gives one <br> and a lone CR gives
        // its own. For example, "a\r\nb" and "a\rb" both become a<br>b.
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                break;
            out += QLatin1StringView("<br>");
            break;
        case '\n': out += QLatin1StringView("<br>"); break;
        default: out += ch;
        }
    }
    return out;
}

// Tests for tab, LF, CR and the listed ranges. escapeXml calls it only with single non-surrogate
// UTF-16 units, so its last range never matches there; pairs are handled first.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters XML 1.0 cannot carry become U+FFFD; a CR is kept as a reference
// so that parsers do not fold it into the line feed.
QString escapeXml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A complete surrogate pair is copied unchanged and both units are skipped. A lone
        // surrogate falls to the next test and becomes U+FFFD.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += ch;
            out += text[++i];
            continue;
        }
        if (ch.isSurrogate() || !allowedInXml(ch.unicode())) {
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        switch (ch.unicode()) {
        case '&': out += QLatin1StringView("&amp;"); break;
        case '<': out += QLatin1StringView("&lt;"); break;
        case '>': out += QLatin1StringView("&gt;"); break;
        // Apostrophes stay unchanged because every attribute written here is in double quotes.
        case '"': out += QLatin1StringView("&quot;"); break;
        case '\r': out += QLatin1StringView("&#13;"); break;
        default: out += ch;
        }
    }
    return out;
}

// Returns the attribute text for a data cell's opening tag. Left alignment returns an empty view,
// which keeps the default alignment.
QStringView htmlAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return u" align=\"right\"";
    case taCenter: return u" align=\"center\"";
    case taLeftJustify: break;
    }
    return u"";
}

} // namespace

// The page title is the data set's name, or "Export" when that name is empty. Header cells carry
// no alignment, while data cells take their column's. Each record is loaded with ReadRow before
// its cells are read.
void WriteHtml(TExportTable& Table, QIODevice& Out)
{
    TExportStream w(Out, toUtf8);
    const QString title = Table.DataSet().Name().isEmpty() ? QStringLiteral("Export") : Table.DataSet().Name();
    w << u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << escapeHtml(title)
      << u"</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\">\n<tr>";
    const int columns = Table.ColumnCount();
    for (int c = 0; c < columns; ++c)
        w << u"<th>" << escapeHtml(Table.Columns()[std::size_t(c)].Title) << u"</th>";
    w << u"</tr>\n";
    const int rows = Table.RowCount();
    for (int r = 0; r < rows; ++r) {
        Table.ReadRow(r);
        w << u"<tr>";
        for (int c = 0; c < columns; ++c)
            w << u"<td" << htmlAlignment(Table.Columns()[std::size_t(c)].Alignment) << u">"
              << escapeHtml(Table.CellText(c)) << u"</td>";
        w << u"</tr>\n";
    }
    w << u"</table>\n</body>\n</html>\n";
    // Writes the text still pending below the 65,536-character batch size; without this the end of
    // the page would be lost.
    w.Flush();
}

// The XML form:
//   <table>
//     <columns>
//       <column field="field name">title</column>   one per exported column
//     </columns>
//     <row>                                          one per record
//       <cell>display text</cell>                    one per column, in order;
//       <cell null="true"/>                          a null value
//     </row>
//   </table>
void WriteXml(TExportTable& Table, QIODevice& Out)
{
    TExportStream w(Out, toUtf8);
    w << u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n  <columns>\n";
    const int columns = Table.ColumnCount();
    // A column without a field gets an empty field attribute.
    for (const TExportColumn& column : Table.Columns())
        w << u"    <column field=\"" << escapeXml(column.Field ? column.Field->FieldName() : QString()) << u"\">"
          << escapeXml(column.Title) << u"</column>\n";
    w << u"  </columns>\n";
    const int rows = Table.RowCount();
    for (int r = 0; r < rows; ++r) {
        Table.ReadRow(r);
        w << u"  <row>";
        for (int c = 0; c < columns; ++c) {
            // A null is written as an empty element with null="true", so it can be told apart from
            // an empty string.
            if (Table.CellIsNull(c))
                w << u"<cell null=\"true\"/>";
            else
                w << u"<cell>" << escapeXml(Table.CellText(c)) << u"</cell>";
        }
        w << u"</row>\n";
    }
    w << u"</table>\n";
    // Writes the last, unbatched part of the document.
    w.Flush();
}

} // namespace vornal
