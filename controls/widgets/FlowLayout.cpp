/*
 * Arranges its items in lines that wrap, and one routine, arrange, both measures them (for
 * heightForWidth) and places them (for setGeometry), so the height reported always matches the
 * placement. Items added through addItem belong to the layout, which deletes them when it is
 * destroyed. Empty items are skipped throughout.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace vornal {

namespace {

// A widget may go down to its minimum size hint, whatever its size policy.
int leastWidth(const QLayoutItem& item)
{
    return item.widget() ? item.widget()->minimumSizeHint().width() : item.minimumSize().width();
}

} // namespace

TFlowLayout::TFlowLayout(int spacing) : gap_(spacing) {}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* item)
{
    items_.push_back(item);
}

int TFlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* TFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int TFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::minimumSize() const
{
    QSize size;
    // Any item may end up alone on a line, so the minimum is the widest least width and the
    // tallest minimum height of any single item.
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(QSize(leastWidth(*item), item->minimumSize().height()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    // All in one line.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // The gap goes only between items, never before the first.
        width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TFlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.left(), y = area.top(), lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Example: a hint of 200 in a 150 wide area gives 150, unless the least width is 180,
        // which then overflows the line.
        const int width = std::max(leastWidth(*item), std::min(hint.width(), area.width()));
        // Only an item that is not first on its line wraps, so an over-wide item gets a line of
        // its own and never leaves an empty one; with the area's left at 0 and width 100, x 60
        // plus width 50 reaches 110 and wraps.
        if (x > area.left() && x + width > area.right() + 1) {
            x = area.left();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
        x += width + gap_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // The top margin is already in y, so this runs from rect's top through the last line plus the
    // bottom margin; with no items it is the two margins alone.
    return y + lineHeight - rect.top() + m.bottom();
}

} // namespace vornal
