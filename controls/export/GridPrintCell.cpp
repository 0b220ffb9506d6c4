/*
 * Flattens a cell's text to one line and draws it into a cell rectangle inset by the indent. A
 * number too wide for the cell shrinks in half-point steps down to a floor, then falls back to "#"
 * marks in the canvas's own font; other text is cut with an ellipsis. The painter's state is saved
 * and restored around the drawing.
 */
#include "GridPrintCell.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

namespace vornal {

QString OneLineCellText(const QString& Text)
{
    // The pair \r\n is tried first, so a Windows break becomes one blank rather than two; a lone
    // CR, LF, line separator or paragraph separator each becomes one blank.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    QString line = Text;
    return line.replace(breaks, QStringLiteral(" "));
}

void DrawPrintedCell(QPainter& Canvas, const QRect& Cell, int Indent, TAlignment Alignment, bool Number,
                     const QString& Text, double SmallestPoints)
{
    const QString line = OneLineCellText(Text);
    // With Cell 100 pixels wide and Indent 5, the text gets the 90 pixels between the two insets.
    const QRect inner = Cell.adjusted(Indent, 0, -Indent, 0);
    const Qt::Alignment flags = (Alignment == taRightJustify ? Qt::AlignRight
                                 : Alignment == taCenter    ? Qt::AlignHCenter
                                                            : Qt::AlignLeft) |
                                Qt::AlignTop;
    // Saving here means the font set for a number does not carry over to the next cell drawn on
    // the same canvas.
    Canvas.save();
    QFont font = Canvas.font();
    QString shown = line;
    if (Number) {
        const auto width = [&] { return QFontMetrics(font, Canvas.device()).horizontalAdvance(line); };
        // From 10 points the loop tries 9.5, 9 and so on; std::max lands the last step exactly on
        // SmallestPoints, so the loop always ends.
        while (width() > inner.width() && font.pointSizeF() > SmallestPoints)
            font.setPointSizeF(std::max(font.pointSizeF() - 0.5, SmallestPoints));
        if (width() > inner.width()) {
            // Marks are drawn in the canvas's font, their count the inner width over one "#": 90
            // pixels and 7-pixel marks give 12, and never fewer than 1.
            font = Canvas.font();
            const int mark = std::max(QFontMetrics(font, Canvas.device()).horizontalAdvance(u'#'), 1);
            shown = QString(std::max(inner.width() / mark, 1), u'#');
        }
        Canvas.setFont(font);
    } else {
        shown = QFontMetrics(font, Canvas.device()).elidedText(line, Qt::ElideRight, inner.width());
    }
    Canvas.drawText(inner, int(flags), shown);
    Canvas.restore();
}

} // namespace vornal
