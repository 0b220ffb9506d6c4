#pragma once
// A table view whose rows all have one height, so that it keeps nothing per
// row: a model of a million rows costs it no more than one of ten. Column
// titles in a header that resizes and hides columns, a row indicator on the
// left showing the model's vertical header texts, grid lines, and scrolling
// by whole rows and columns with the last row or column lined up with the
// far edge at the end, as a table view scrolls by items.
#include <QAbstractItemView>

class QHeaderView;

namespace vornal {

class TUniformTableView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit TUniformTableView(QWidget* parent = nullptr);
    ~TUniformTableView() override;

    void setModel(QAbstractItemModel* model) override;

    QHeaderView* horizontalHeader() const { return header_; }
    void SetRowHeight(int height);
    void SetIndicatorWidth(int width);

    // Positions in viewport coordinates; -1 past the rows or columns.
    int rowHeight(int row) const;
    int rowViewportPosition(int row) const;
    int rowAt(int y) const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    int columnViewportPosition(int column) const;
    int columnAt(int x) const;
    bool isColumnHidden(int column) const;
    void setColumnHidden(int column, bool hide);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    class RowIndicator;

    int RowCount() const;
    qint64 RowTop(int row) const;
    // The visual index of the next shown column from visual on in the step's
    // direction, visual itself included; -1 when none.
    int ShownColumn(int visual, int step) const;
    // Shown columns before that visual index: the horizontal scroll value
    // that starts the view at it.
    int ShownBefore(int visual) const;
    void ScrollColumnIntoView(int column);
    void SyncHeaderOffset();
    void LayoutChanged();
    void SelectRow(int row);

    QHeaderView* header_;
    RowIndicator* indicator_;
    int rowHeight_;
    int indicatorWidth_ = 0;
    bool layingOut_ = false;
};

} // namespace vornal
