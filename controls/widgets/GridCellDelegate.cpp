#include "GridCellDelegate.h"

#include "DataSetTableModel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>

namespace vornal {

namespace {

QStyle* StyleOf(const QWidget* view)
{
    return view ? view->style() : QApplication::style();
}

// The style's margin on either side of an item's text.
int TextMargin(const QWidget* view)
{
    return StyleOf(view)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

// As many "#" marks as the width holds.
QString OverflowMarks(const QFontMetricsF& metrics, double width)
{
    int count = std::max(int(width / std::max(metrics.horizontalAdvance(u'#'), 1.0)), 0);
    while (count > 0 && metrics.horizontalAdvance(QString(count, u'#')) > width)
        --count;
    return QString(count, u'#');
}

} // namespace

void TGridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The grid's cells hold text alone, across the cell inside the style's margins.
    if (index.data(kNumberCellRole).toBool()) {
        const double room = cell.rect.width() - 2 * TextMargin(option.widget);
        const QFontMetricsF metrics(cell.font);
        if (metrics.horizontalAdvance(cell.text) > room)
            cell.text = OverflowMarks(metrics, room);
    }
    StyleOf(option.widget)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
}

int TGridCellDelegate::CellPadding(const QWidget* view)
{
    return 2 * TextMargin(view) + 1;
}

} // namespace vornal
