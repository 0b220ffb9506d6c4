#pragma once
// How the data grid paints a cell: a number, date or time that its column is
// too narrow for as "#" marks across the cell, never cut to other digits; a
// text too long for its cell shortened with "…" (the view's elide mode).
#include <QStyledItemDelegate>

namespace vornal {

class TGridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Pixels a cell of the view takes beside its text: the style's margins
    // and the grid line (the cells hold no icons or check boxes).
    static int CellPadding(const QWidget* view);
};

} // namespace vornal
