// Delimited and fixed-length text in UTF-8 after a byte order mark, which
// keeps every letter and tells readers the encoding; lines end in CR LF.
#include "GridExport.h"
#include "GridExportStream.h"
#include "TextEncoding.h"

namespace vornal {

namespace {

QByteArray utf8Bytes(const QString& text)
{
    return text.toUtf8();
}

TExportStream utf8Stream(QIODevice& Out)
{
    WriteExportBytes(Out, ByteOrderMark(QStringLiteral("UTF-8")));
    return TExportStream(Out, utf8Bytes);
}

// Ends a line: CR LF.
void endLine(TExportStream& out)
{
    out << u"\r\n";
}

// Quoted when it holds the separator, a quote or a line break; quotes doubled.
void appendDelimitedField(QString& line, const QString& text, QChar separator)
{
    const bool quote = text.contains(separator) || text.contains(u'"') || text.contains(u'\n') ||
                       text.contains(u'\r');
    if (!quote) {
        line += text;
        return;
    }
    line += u'"';
    for (QChar ch : text) {
        if (ch == u'"')
            line += u'"';
        line += ch;
    }
    line += u'"';
}

// A fixed-length cell keeps to its line: line breaks become blanks.
QString singleLine(QString text)
{
    text.replace(QLatin1StringView("\r\n"), QLatin1StringView(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// Length in characters: a character outside the basic plane counts once.
qsizetype encodedLength(const QString& text)
{
    qsizetype length = text.size();
    for (QChar ch : text)
        if (ch.isLowSurrogate())
            --length;
    return length;
}

} // namespace

void WriteDelimited(TExportTable& Table, QIODevice& Out, QChar Separator)
{
    TExportStream writer = utf8Stream(Out);
    const int columns = Table.ColumnCount();
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            writer.Text() += Separator;
        appendDelimitedField(writer.Text(), Table.Columns()[std::size_t(c)].Title, Separator);
    }
    endLine(writer);
    const int rows = Table.RowCount();
    for (int r = 0; r < rows; ++r) {
        Table.ReadRow(r);
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                writer.Text() += Separator;
            appendDelimitedField(writer.Text(), Table.CellText(c), Separator);
        }
        endLine(writer);
    }
    writer.Flush();
}

void WriteFixedLength(TExportTable& Table, QIODevice& Out)
{
    const int columns = Table.ColumnCount();
    const int rows = Table.RowCount();
    // Each column as wide as its longest title or value.
    std::vector<qsizetype> widths(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c)
        widths[std::size_t(c)] = encodedLength(singleLine(Table.Columns()[std::size_t(c)].Title));
    for (int r = 0; r < rows; ++r) {
        Table.ReadRow(r);
        for (int c = 0; c < columns; ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], encodedLength(singleLine(Table.CellText(c))));
    }

    TExportStream writer = utf8Stream(Out);
    const auto appendCell = [&](int c, const QString& text) {
        if (c > 0)
            writer.Text() += u' ';
        const QString cell = singleLine(text);
        const qsizetype padding = widths[std::size_t(c)] - encodedLength(cell);
        const bool right = Table.Columns()[std::size_t(c)].Alignment == taRightJustify;
        if (right)
            writer.Text() += QString(padding, u' ');
        writer.Text() += cell;
        if (!right)
            writer.Text() += QString(padding, u' ');
    };
    for (int c = 0; c < columns; ++c)
        appendCell(c, Table.Columns()[std::size_t(c)].Title);
    endLine(writer);
    for (int r = 0; r < rows; ++r) {
        Table.ReadRow(r);
        for (int c = 0; c < columns; ++c)
            appendCell(c, Table.CellText(c));
        endLine(writer);
    }
    writer.Flush();
}

} // namespace vornal
