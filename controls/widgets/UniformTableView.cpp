/*
 * Implements an item view over the children of rootIndex in which every row is rowHeight_ pixels
 * high, so a row's position is plain arithmetic: its top is row times rowHeight_ less
 * verticalOffset. Columns belong to a child QHeaderView, which holds their widths, order, hiding
 * and horizontal pixel offset; the view takes logical column indices and walks visual ones. The
 * vertical scroll bar counts rows and the horizontal one counts shown columns. updateGeometries
 * sets both ranges and places the header and the RowIndicator strip in the viewport margins, and
 * LayoutChanged reruns it on every header or model change. Painting, hit tests, selection regions
 * and cursor moves all go through rowAt, rowViewportPosition and the header's index mapping.
 */
#include "UniformTableView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace vornal {

// The strip left of the rows: a corner beside the column titles, then a
// header section for each row in view. A press on a row's section selects
// that row.
class TUniformTableView::RowIndicator : public QWidget {
public:
    // A child of the view; updateGeometries gives it its place in the left margin.
    explicit RowIndicator(TUniformTableView* view) : QWidget(view), view_(view) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Height of the corner: the rows start below it.
    int Top() const { return view_->viewport()->geometry().top() - geometry().top(); }

    TUniformTableView* view_;
};

// The corner is one section as tall as the column titles. Below it, each row in view gets a
// vertical section. State_On marks a row with any selected cell and State_Sunken a fully selected
// row. selectedPosition tells the style whether the neighbours are fully selected, so that
// adjacent selected sections can join.
void TUniformTableView::RowIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyle::State state = QStyle::State_None;
    if (isEnabled())
        state |= QStyle::State_Enabled;
    if (isActiveWindow())
        state |= QStyle::State_Active;
    const int top = Top();
    QStyleOptionHeader corner;
    corner.initFrom(this);
    corner.state = state;
    corner.rect = QRect(0, 0, width(), top);
    corner.position = QStyleOptionHeader::OnlyOneSection;
    style()->drawControl(QStyle::CE_Header, &corner, &painter, this);

    const QAbstractItemModel* model = view_->model();
    const QItemSelectionModel* selection = view_->selectionModel();
    const QModelIndex root = view_->rootIndex();
    const int rows = view_->RowCount();
    // The bounds check makes row - 1 and row + 1 at either end count as unselected.
    auto selected = [&](int row) { return selection && row >= 0 && row < rows && selection->isRowSelected(row, root); };
    // Keeps a partly scrolled-off row from drawing over the corner.
    painter.setClipRect(0, top, width(), height() - top);
    // rowAt(0) is -1 for an empty or absent model, so the loop never reaches model->headerData
    // without a model.
    for (int row = view_->rowAt(0); row >= 0 && row < rows; ++row) {
        // Indicator coordinates: the row's viewport position plus the corner's height.
        const int y = top + view_->rowViewportPosition(row);
        if (y >= height())
            break;
        QStyleOptionHeader section;
        section.initFrom(this);
        section.state = state;
        if (selection && selection->rowIntersectsSelection(row, root))
            section.state |= QStyle::State_On;
        if (selected(row))
            section.state |= QStyle::State_Sunken;
        section.rect = QRect(0, y, width(), view_->rowHeight_);
        section.section = row;
        section.orientation = Qt::Vertical;
        section.textAlignment = Qt::AlignCenter;
        section.iconAlignment = Qt::AlignVCenter;
        section.text = model->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
        section.position = rows == 1 ? QStyleOptionHeader::OnlyOneSection
                           : row == 0 ? QStyleOptionHeader::Beginning
                           : row == rows - 1 ? QStyleOptionHeader::End
                                             : QStyleOptionHeader::Middle;
        const bool before = selected(row - 1), after = selected(row + 1);
        section.selectedPosition = before && after ? QStyleOptionHeader::NextAndPreviousAreSelected
                                   : before        ? QStyleOptionHeader::PreviousIsSelected
                                   : after         ? QStyleOptionHeader::NextIsSelected
                                                   : QStyleOptionHeader::NotAdjacent;
        style()->drawControl(QStyle::CE_Header, &section, &painter, this);
    }
}

// Takes away the corner's height to get a viewport y. Presses on the corner (y < 0) do nothing,
// and a press below the last row gives rowAt -1, which SelectRow ignores.
void TUniformTableView::RowIndicator::mousePressEvent(QMouseEvent* event)
{
    const int y = event->position().toPoint().y() - Top();
    if (event->button() == Qt::LeftButton && y >= 0)
        view_->SelectRow(view_->rowAt(y));
}

// The default row height is the style's vertical header section size. Each change to the header's
// sections or geometry relays the view out, so the scroll ranges follow column widths and counts.
TUniformTableView::TUniformTableView(QWidget* parent)
    : QAbstractItemView(parent), header_(new QHeaderView(Qt::Horizontal, this)), indicator_(new RowIndicator(this)),
      rowHeight_(style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeVertical, nullptr, this))
{
    setTabKeyNavigation(true);
    header_->setSectionsClickable(true);
    connect(header_, &QHeaderView::sectionResized, this, &TUniformTableView::LayoutChanged);
    connect(header_, &QHeaderView::sectionMoved, this, &TUniformTableView::LayoutChanged);
    connect(header_, &QHeaderView::sectionCountChanged, this, &TUniformTableView::LayoutChanged);
    connect(header_, &QHeaderView::geometriesChanged, this, &TUniformTableView::LayoutChanged);
}

// The header outlives this part of the view and tells of its hiding.
TUniformTableView::~TUniformTableView()
{
    header_->disconnect(this);
}

// Removes every connection from the old model to this view before the base class switches models.
// The header gets the same model, so its sections follow the model's columns. Removed rows, resets
// and layout changes relay the view out; inserted rows go through the rowsInserted override;
// header data changes only repaint the indicator.
void TUniformTableView::setModel(QAbstractItemModel* model)
{
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    header_->setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TUniformTableView::LayoutChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &TUniformTableView::LayoutChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TUniformTableView::LayoutChanged);
        connect(model, &QAbstractItemModel::headerDataChanged, indicator_, qOverload<>(&QWidget::update));
    }
    LayoutChanged();
}

void TUniformTableView::SetRowHeight(int height)
{
    // At least 1 pixel, because rowAt, scrollTo and updateGeometries divide by rowHeight_.
    rowHeight_ = std::max(height, 1);
    LayoutChanged();
}

void TUniformTableView::SetIndicatorWidth(int width)
{
    // 0 (the default) gives the strip no margin, so it does not show.
    indicatorWidth_ = std::max(width, 0);
    LayoutChanged();
}

int TUniformTableView::RowCount() const
{
    // Counts only the rows under rootIndex; with no model there are no rows.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

qint64 TUniformTableView::RowTop(int row) const
{
    // 64 bits because row * rowHeight_ outgrows int on a large model: 30,000,000 rows of 100
    // pixels come to 3,000,000,000. The result is negative for rows above the view.
    return qint64(row) * rowHeight_ - verticalOffset();
}

int TUniformTableView::rowHeight(int) const
{
    return rowHeight_;
}

int TUniformTableView::rowViewportPosition(int row) const
{
    if (row < 0 || row >= RowCount())
        return -1;
    // Clamped to int, so a far-off row still gets a position outside the viewport instead of a
    // wrapped number.
    return int(std::clamp<qint64>(RowTop(row), INT_MIN, INT_MAX));
}

int TUniformTableView::rowAt(int y) const
{
    // The inverse of RowTop. With rowHeight_ 20, an offset of 400 and y 35, position is 435 and
    // the row is 21. Above the content or past the last row the result is -1.
    const qint64 position = qint64(y) + verticalOffset();
    if (position < 0)
        return -1;
    const qint64 row = position / rowHeight_;
    return row < RowCount() ? int(row) : -1;
}

int TUniformTableView::columnWidth(int column) const
{
    // The column calls below pass logical indices straight to the header, which owns all column
    // geometry and hiding.
    return header_->sectionSize(column);
}

void TUniformTableView::setColumnWidth(int column, int width)
{
    header_->resizeSection(column, width);
}

int TUniformTableView::columnViewportPosition(int column) const
{
    return header_->sectionViewportPosition(column);
}

int TUniformTableView::columnAt(int x) const
{
    return header_->logicalIndexAt(x);
}

bool TUniformTableView::isColumnHidden(int column) const
{
    return header_->isSectionHidden(column);
}

void TUniformTableView::setColumnHidden(int column, bool hide)
{
    header_->setSectionHidden(column, hide);
}

QRect TUniformTableView::visualRect(const QModelIndex& index) const
{
    // Only children of rootIndex in shown columns get a rectangle; any other index gets an empty
    // one.
    if (!index.isValid() || index.parent() != rootIndex() || isColumnHidden(index.column()))
        return {};
    // Less the grid lines on the right and at the bottom.
    return QRect(columnViewportPosition(index.column()), rowViewportPosition(index.row()),
                 columnWidth(index.column()) - 1, rowHeight_ - 1);
}

// Scrolls the column into view first. The vertical value is the first row in view. PositionAtTop
// sets it to the row itself; PositionAtBottom starts it so that whole rows fill the viewport down
// to this row. With a 100-pixel viewport and 20-pixel rows, five rows fit, so row 30 gives the
// value 26 and shows rows 26 to 30. EnsureVisible scrolls only when the row sticks out above or
// below.
void TUniformTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || isColumnHidden(index.column()))
        return;
    ScrollColumnIntoView(index.column());
    const int height = viewport()->height();
    const qint64 top = RowTop(index.row());
    // The first row from which the rows down to this one fill that room.
    auto firstAbove = [&](int room) { return index.row() - std::max(room / rowHeight_, 1) + 1; };
    QScrollBar* bar = verticalScrollBar();
    if (hint == PositionAtTop || (hint == EnsureVisible && top < 0))
        bar->setValue(index.row());
    else if (hint == PositionAtBottom || (hint == EnsureVisible && top + rowHeight_ > height))
        bar->setValue(firstAbove(height));
    else if (hint == PositionAtCenter)
        bar->setValue(firstAbove(height / 2));
    update(index);
}

// The horizontal value counts the shown columns before the first column in view. A column cut off
// on the left starts the view at it. A column past the right edge is reached by walking back over
// the shown columns before it while their widths fit. In a 300-pixel view, a 120-pixel column
// leaves 180 pixels: a 100-pixel column before it fits, leaving 80, and the 90-pixel column before
// that does not. The view then starts at the 100-pixel column.
void TUniformTableView::ScrollColumnIntoView(int column)
{
    const int left = columnViewportPosition(column);
    const int width = viewport()->width();
    const int visual = header_->visualIndex(column);
    if (left < 0) {
        horizontalScrollBar()->setValue(ShownBefore(visual));
    } else if (left + columnWidth(column) > width) {
        // From the first column on which the columns up to this one fit.
        int first = visual;
        int room = width - columnWidth(column);
        for (int v = ShownColumn(visual - 1, -1); v >= 0; v = ShownColumn(v - 1, -1)) {
            room -= header_->sectionSize(header_->logicalIndex(v));
            if (room < 0)
                break;
            first = v;
        }
        horizontalScrollBar()->setValue(ShownBefore(first));
    }
}

// rowAt is -1 without a model, so model() is set whenever both checks pass.
QModelIndex TUniformTableView::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

int TUniformTableView::ShownColumn(int visual, int step) const
{
    for (; visual >= 0 && visual < header_->count(); visual += step)
        if (!header_->isSectionHidden(header_->logicalIndex(visual)))
            return visual;
    return -1;
}

int TUniformTableView::ShownBefore(int visual) const
{
    int shown = 0;
    // Hidden sections add nothing, so the count matches the horizontal scroll bar's units.
    for (int v = 0; v < visual; ++v)
        shown += header_->isSectionHidden(header_->logicalIndex(v)) ? 0 : 1;
    return shown;
}

// Columns move in visual order, so hidden columns are skipped and moved columns are followed. With
// no current index the cursor starts at row 0 in the first shown column. No rows or no shown
// columns give an invalid index.
QModelIndex TUniformTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = RowCount();
    const int first = ShownColumn(0, 1);
    const int last = ShownColumn(header_->count() - 1, -1);
    if (rows == 0 || first < 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, header_->logicalIndex(first), rootIndex());
    int row = current.row();
    int visual = header_->visualIndex(current.column());
    const int top = rowViewportPosition(row);
    switch (action) {
    case MoveUp: row = std::max(row - 1, 0); break;
    case MoveDown: row = std::min(row + 1, rows - 1); break;
    // A page from the row's bottom up, from its top down.
    case MovePageUp: row = std::max(rowAt(top + rowHeight_ - 2 - viewport()->height()), 0); break;
    // With 20-pixel rows, a 100-pixel viewport, an offset of 200 and the current row 12 at top 40,
    // down looks up rowAt(140), row 19, and up looks up rowAt(-42), row 7: five rows each way.
    // Past the end, down stops at the last row; an up past the top gives -1, which is raised to 0.
    case MovePageDown:
        if (const int below = rowAt(top + viewport()->height()); below >= 0)
            row = below;
        else
            row = rows - 1;
        break;
    case MoveHome:
        visual = first;
        if (modifiers & Qt::ControlModifier)
            row = 0;
        break;
    case MoveEnd:
        visual = last;
        if (modifiers & Qt::ControlModifier)
            row = rows - 1;
        break;
    // Only MovePrevious (Shift+Tab) wraps to the last shown column of the row above; MoveLeft
    // stops at the first column.
    case MoveLeft:
    case MovePrevious:
        if (const int left = ShownColumn(visual - 1, -1); left >= 0)
            visual = left;
        else if (action == MovePrevious && row > 0)
            --row, visual = last;
        break;
    // Likewise only MoveNext wraps to the first shown column of the next row.
    case MoveRight:
    case MoveNext:
        if (const int right = ShownColumn(visual + 1, 1); right >= 0)
            visual = right;
        else if (action == MoveNext && row < rows - 1)
            ++row, visual = first;
        break;
    }
    return model()->index(row, header_->logicalIndex(visual), rootIndex());
}

int TUniformTableView::horizontalOffset() const
{
    // The header's pixel offset, which SyncHeaderOffset sets from the scroll value.
    return header_->offset();
}

// Whole rows from the scroll bar's value; at the end the last row lines up
// with the bottom.
int TUniformTableView::verticalOffset() const
{
    // Take 100 rows of 20 pixels and a 130-pixel viewport: end is 2000 - 130 = 1870.
    // updateGeometries allows six rows in view, so the maximum value is 94, and 94 * 20 = 1880 is
    // clamped to 1870. The last row's bottom then meets the viewport's bottom.
    const qint64 end = std::max<qint64>(qint64(RowCount()) * rowHeight_ - viewport()->height(), 0);
    return int(std::clamp<qint64>(qint64(verticalScrollBar()->value()) * rowHeight_, 0, std::min<qint64>(end, INT_MAX)));
}

bool TUniformTableView::isIndexHidden(const QModelIndex& index) const
{
    return isColumnHidden(index.column());
}

// The rectangle's two corners are mapped to cells; when either corner lies outside the cells,
// nothing is selected. The rows run from the top corner's to the bottom corner's, and the columns
// from the lower to the higher logical index. In SelectRows mode every column of those rows is
// taken.
void TUniformTableView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect area = rect.normalized();
    const QModelIndex from = indexAt(area.topLeft());
    const QModelIndex to = indexAt(area.bottomRight());
    if (!selectionModel() || !from.isValid() || !to.isValid())
        return;
    int left = std::min(from.column(), to.column());
    int right = std::max(from.column(), to.column());
    if (selectionBehavior() == SelectRows) {
        left = 0;
        right = model()->columnCount(rootIndex()) - 1;
    }
    selectionModel()->select(
        QItemSelection(model()->index(from.row(), left, rootIndex()), model()->index(to.row(), right, rootIndex())),
        command);
}

// Each range is cut to the rows within the viewport's height, and ranges wholly above or below are
// skipped. Across, the region runs from the leftmost to the rightmost pixel of the range's shown
// columns.
QRegion TUniformTableView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int height = viewport()->height();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model() || range.parent() != rootIndex())
            continue;
        const qint64 top = std::max<qint64>(RowTop(range.top()), 0);
        const qint64 bottom = std::min<qint64>(RowTop(range.bottom()) + rowHeight_, height);
        if (top >= bottom)
            continue;
        int left = INT_MAX, right = INT_MIN;
        for (int column = range.left(); column <= range.right(); ++column)
            if (!isColumnHidden(column)) {
                left = std::min(left, columnViewportPosition(column));
                right = std::max(right, columnViewportPosition(column) + columnWidth(column));
            }
        if (left < right)
            region += QRect(left, int(top), right - left, int(bottom - top));
    }
    return region;
}

void TUniformTableView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QAbstractItemView::initViewItemOption(option);
    // The selection highlight also covers the item's decoration.
    option->showDecorationSelected = true;
}

// Placing the header and setting the margins can come back here through the header's signals and
// LayoutChanged; layingOut_ makes those nested calls return.
void TUniformTableView::updateGeometries()
{
    if (layingOut_)
        return;
    layingOut_ = true;
    // No title height while the header is hidden, so the viewport starts at the top.
    const int titles = header_->isHidden() ? 0 : std::max(header_->minimumHeight(), header_->sizeHint().height());
    setViewportMargins(indicatorWidth_, titles, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - titles, area.width(), titles);
    // The indicator covers the corner beside the titles and the rows below it.
    indicator_->setGeometry(area.left() - indicatorWidth_, area.top() - titles, indicatorWidth_, area.height() + titles);

    // The scroll bars count whole rows and shown columns.
    const int rows = RowCount();
    // Whole rows that fit, from 1 up to the row count. At 250 pixels and 20-pixel rows that is 12,
    // so the range is 0 to rows - 12. A model with fewer rows than fit gets no scrolling.
    const int rowsInView = std::clamp(area.height() / rowHeight_, 1, std::max(rows, 1));
    verticalScrollBar()->setRange(0, std::max(rows - rowsInView, 0));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(rowsInView);
    int columnsInView = 0;
    // Counts how many shown columns fit when counted back from the last one: the last page. The
    // maximum value then starts the view at that page's first column.
    for (int v = ShownColumn(header_->count() - 1, -1), room = area.width(); v >= 0; v = ShownColumn(v - 1, -1)) {
        room -= header_->sectionSize(header_->logicalIndex(v));
        if (room < 0)
            break;
        ++columnsInView;
    }
    columnsInView = std::max(columnsInView, 1);
    const int columns = header_->count() - header_->hiddenSectionCount();
    horizontalScrollBar()->setRange(0, std::max(columns - columnsInView, 0));
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(columnsInView);
    // After setRange, which may have clamped the value, so the header uses the value that is kept.
    SyncHeaderOffset();
    indicator_->update();
    layingOut_ = false;
    QAbstractItemView::updateGeometries();
}

// At the end of the horizontal scroll bar the last column lines up with the
// right edge.
void TUniformTableView::SyncHeaderOffset()
{
    const QScrollBar* bar = horizontalScrollBar();
    // At the end the last section lines up with the right edge. With nothing to scroll the value
    // is 0 and the header stays at its start.
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        header_->setOffsetToLastSection();
    else
        header_->setOffsetToSectionPosition(bar->value());
}

// Repaints everything rather than moving pixels, because the vertical offset is worked out again
// from the scroll value; only a horizontal change moves the header.
void TUniformTableView::scrollContentsBy(int dx, int)
{
    if (dx)
        SyncHeaderOffset();
    viewport()->update();
    indicator_->update();
}

void TUniformTableView::LayoutChanged()
{
    updateGeometries();
    viewport()->update();
}

void TUniformTableView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The base class handles the new rows first; then the scroll ranges grow.
    QAbstractItemView::rowsInserted(parent, start, end);
    LayoutChanged();
}

void TUniformTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The indicator's section states follow the current index and the selection, so it repaints on
    // each change.
    QAbstractItemView::currentChanged(current, previous);
    indicator_->update();
}

void TUniformTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    indicator_->update();
}

// The current index goes to the column at x 0, or else to the first shown column. NoUpdate leaves
// the selection alone until the select call, whose command follows the view's selection mode,
// widened to the whole row by Rows.
void TUniformTableView::SelectRow(int row)
{
    if (row < 0 || !selectionModel())
        return;
    int column = columnAt(0);
    if (column < 0 && ShownColumn(0, 1) >= 0)
        column = header_->logicalIndex(ShownColumn(0, 1));
    if (column < 0)
        return;
    const QModelIndex index = model()->index(row, column, rootIndex());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index, selectionCommand(index) | QItemSelectionModel::Rows);
}

// Paints only the rows and visual columns the dirty rectangle touches. Past the last row or
// column, the bottom or right index becomes the last one. A dirty top below the rows, or a header
// with no sections, draws nothing at all, not even grid lines.
void TUniformTableView::paintEvent(QPaintEvent* event)
{
    const QRect dirty = event->rect();
    const int rows = RowCount();
    const int firstRow = rowAt(dirty.top());
    if (firstRow < 0 || header_->count() == 0)
        return;
    const int lastRow = rowAt(dirty.bottom()) < 0 ? rows - 1 : rowAt(dirty.bottom());
    const int left = std::max(header_->visualIndexAt(dirty.left()), 0);
    const int right = header_->visualIndexAt(dirty.right()) < 0 ? header_->count() - 1
                                                                : header_->visualIndexAt(dirty.right());

    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const QItemSelectionModel* selection = selectionModel();
    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = rowViewportPosition(row);
        for (int visual = left; visual <= right; ++visual) {
            const int column = header_->logicalIndex(visual);
            if (isColumnHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem cell = option;
            // One pixel narrower and lower than the cell, leaving its right and bottom pixel for
            // the grid lines.
            cell.rect = QRect(columnViewportPosition(column), y, columnWidth(column) - 1, rowHeight_ - 1);
            if (selection && selection->isSelected(index))
                cell.state |= QStyle::State_Selected;
            if (focused && index == current)
                cell.state |= QStyle::State_HasFocus;
            // A cell the model does not enable is drawn with the Disabled colour group.
            if (cell.state & QStyle::State_Enabled) {
                const bool enabled = model()->flags(index) & Qt::ItemIsEnabled;
                if (!enabled)
                    cell.state &= ~QStyle::State_Enabled;
                cell.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
            }
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }

    // Grid lines at the right and bottom of each cell, as far as the table reaches.
    const QRgb gridColor = QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
    painter.setPen(QPen(QColor::fromRgba(gridColor), 1));
    // The lines stop at the last column's right pixel and the last row's bottom, so the empty area
    // beyond the table stays blank.
    const int tableRight = std::min(dirty.right(), header_->length() - header_->offset() - 1);
    const int tableBottom = int(std::min<qint64>(dirty.bottom(), RowTop(rows) - 1));
    for (int row = firstRow; row <= lastRow; ++row) {
        const int y = rowViewportPosition(row) + rowHeight_ - 1;
        painter.drawLine(dirty.left(), y, tableRight, y);
    }
    for (int visual = left; visual <= right; ++visual) {
        const int column = header_->logicalIndex(visual);
        if (isColumnHidden(column))
            continue;
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        painter.drawLine(x, dirty.top(), x, tableBottom);
    }
}

} // namespace vornal
