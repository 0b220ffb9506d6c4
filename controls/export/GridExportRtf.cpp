// An RTF table: one table row per record after a bold title row; characters
// of the code page as \'hh, all others as \uN.
#include "CodePage.h"
#include "GridExport.h"
#include "GridExportStream.h"

#include <QHash>
#include <QRegularExpression>

namespace vornal {

namespace {

// TRtfText escapes every character outside 0x20 to 0x7F, and the control words are ASCII, so
// toLatin1 keeps the text byte for byte.
QByteArray rtfBytes(const QString& text)
{
    return text.toLatin1(); // the writer produces 7-bit text only
}

// The number of a Windows code page ("WINDOWS-1250", "CP1251"); 0 for others.
int windowsCodePageNumber(const QString& name)
{
    // Compiled once. For example, "cp1250" gives 1250, while "UTF-8" has no match and gives 0.
    static const QRegularExpression pattern(QStringLiteral("^(?:WINDOWS-|CP)(\\d+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

class TRtfText {
public:
    TRtfText() : codePage_(ProcessCodePage()), ansiCodePage_(windowsCodePageNumber(codePage_)) {}

    // The number for \ansicpg in the header; 1252 when the process code page is not a Windows
    // page.
    int AnsiCodePage() const { return ansiCodePage_ ? ansiCodePage_ : 1252; }

    void Append(QString& out, const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            switch (ch.unicode()) {
            case '\\': out += QLatin1StringView("\\\\"); continue;
            case '{': out += QLatin1StringView("\\{"); continue;
            case '}': out += QLatin1StringView("\\}"); continue;
            // The trailing blank ends the control word and is not part of the text. CR LF gives a
            // single \line.
            case '\t': out += QLatin1StringView("\\tab "); continue;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    continue;
                out += QLatin1StringView("\\line ");
                continue;
            case '\n': out += QLatin1StringView("\\line "); continue;
            default: break;
            }
            // Control characters below 0x20 other than tab, CR and LF are dropped.
            if (ch.unicode() >= 0x20 && ch.unicode() < 0x80)
                out += ch;
            else if (ch.unicode() >= 0x80)
                appendNonAscii(out, ch);
        }
    }

private:
    void appendNonAscii(QString& out, QChar ch)
    {
        auto cached = bytes_.constFind(ch.unicode());
        if (cached == bytes_.constEnd()) {
            const QString one(ch);
            const bool inCodePage =
                ansiCodePage_ != 0 && !ch.isSurrogate() && UnencodableCharacters(one, codePage_).isEmpty();
            cached = bytes_.insert(ch.unicode(), inCodePage ? EncodeText(one, codePage_) : QByteArray());
        }
        if (!cached->isEmpty()) {
            // Writes the first encoded byte as two lowercase hex digits; a byte 0xE9 gives \'e9.
            out += QStringLiteral("\\'%1").arg(quint8(cached->at(0)), 2, 16, QLatin1Char('0'));
            return;
        }
        // \uN takes a signed 16-bit number, followed by one replacement character.
        out += QStringLiteral("\\u%1?").arg(qint16(ch.unicode()));
    }

    QString codePage_;
    int ansiCodePage_;
    QHash<char16_t, QByteArray> bytes_;
};

constexpr int kTwipsPerPixel = 15; // at 96 pixels per inch

} // namespace

// The header declares the code page taken from TRtfText and one Arial font at 10 points (\fs20
// counts half-points).
void WriteRtf(TExportTable& Table, QIODevice& Out)
{
    TRtfText text;
    TExportStream w(Out, rtfBytes);
    w << QStringLiteral("{\\rtf1\\ansi\\ansicpg%1\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n\\f0\\fs20\n")
             .arg(text.AnsiCodePage());

    // One row definition serves the title row and every record. Each cell has single borders on
    // all four sides and a right edge at the running total of column widths in twips.
    QString rowStart = QStringLiteral("\\trowd\\trgaph60");
    int right = 0;
    for (const TExportColumn& column : Table.Columns()) {
        // Columns narrower than 8 pixels are widened to 8. For example, widths 64 and 100 give
        // right edges 960 and 2460.
        right += std::max(column.Width, 8) * kTwipsPerPixel;
        rowStart += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1").arg(right);
    }
    rowStart += QLatin1StringView("\n");

    const auto cellStart = [](TAlignment alignment) {
        switch (alignment) {
        case taRightJustify: return QLatin1StringView("\\pard\\intbl\\qr ");
        case taCenter: return QLatin1StringView("\\pard\\intbl\\qc ");
        case taLeftJustify: break;
        }
        return QLatin1StringView("\\pard\\intbl\\ql ");
    };

    const int columns = Table.ColumnCount();
    w << rowStart;
    for (const TExportColumn& column : Table.Columns()) {
        // The cell text is appended straight to the pending buffer, and the following << runs the
        // batch-size check.
        w.Text() += cellStart(column.Alignment);
        // \b and \b0 make only the title text inside each cell bold.
        w.Text() += QLatin1StringView("\\b ");
        text.Append(w.Text(), column.Title);
        w << u"\\b0\\cell\n";
    }
    w << u"\\row\n";
    const int rows = Table.RowCount();
    for (int r = 0; r < rows; ++r) {
        Table.ReadRow(r);
        w << rowStart;
        for (int c = 0; c < columns; ++c) {
            w.Text() += cellStart(Table.Columns()[std::size_t(c)].Alignment);
            text.Append(w.Text(), Table.CellText(c));
            w << u"\\cell\n";
        }
        w << u"\\row\n";
    }
    // Closes the group opened by {\rtf1.
    w << u"}\n";
    w.Flush();
}

} // namespace vornal
