/*
 * Lays the label's text out with QTextLayout for both measuring and drawing, so heightForWidth,
 * sizeHint and paintEvent agree on the line breaks. The height-for-width policy set in the
 * constructor lets layouts ask for the height at each width.
 */
#include "WrappedLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vornal {

TWrappedLabel::TWrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TWrappedLabel::layOut(int width, QPainter* painter) const
{
    QString plain = text();
    // Newlines become line separators, so the layout breaks the one paragraph there.
    plain.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(plain, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double leading = fontMetrics().leading();
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // At least 1 pixel, so a zero or negative content width still gets its lines laid out.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        // Each line plus the font's leading; the sum is rounded up when returned.
        y += line.height() + leading;
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, contentsRect().topLeft());
    return static_cast<int>(std::ceil(y));
}

int TWrappedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return layOut(width - m.left() - m.right(), nullptr) + m.top() + m.bottom();
}

QSize TWrappedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The text's width on one line, but no more than 40 average characters, plus the margins; a
    // longer text wraps at that width.
    const int width = std::min(fontMetrics().horizontalAdvance(text()), 40 * fontMetrics().averageCharWidth()) + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

QSize TWrappedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // About four characters across and one line high.
    return QSize(4 * fontMetrics().averageCharWidth() + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom());
}

void TWrappedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layOut(contentsRect().width(), &painter);
}

} // namespace vornal
