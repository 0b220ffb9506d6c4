/*
 * Connects a DataSetTableModel to the table view and keeps the two in step. The constructor makes
 * the view read-only with whole-row single selection, then wires the model's signals. When the
 * model rebuilds its columns, FitColumnsToContent sets their widths and ApplyColumns then pushes
 * widths, visibility and row height into the view and re-selects the current row. The cursor is
 * kept in sync both ways: FollowDataSet moves the view to the data set's row, and MoveDataSet
 * moves the data set when the user picks a row. The shared following_ flag stops either one from
 * re-entering the other.
 */
#include "DBGridEh.h"

#include "GridCellDelegate.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <cmath>

namespace vornal {

namespace {
// Caps a default or fitted text column at 40 average characters; numeric and date columns are not
// capped in FitColumnsToContent.
constexpr int kGridMaxDefaultChars = 40;
constexpr int kGridCellPadding = 8;
// Only this many leading rows are measured when fitting, so fitting a large result costs at most
// 1000 rows of text measuring.
constexpr int kMeasuredRows = 1000;
} // namespace

TDBGridEh::TDBGridEh(QWidget* parent) : TUniformTableView(parent), model_(new DataSetTableModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new TGridCellDelegate(this));
    setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // The indicator column is as wide as the marker glyph that headerData returns for the current
    // row, plus the padding on each side.
    SetIndicatorWidth(fontMetrics().horizontalAdvance(QStringLiteral("\u25B8")) + kGridCellPadding * 2);
    titleFont_ = font();

    // Fitting comes first so that ApplyColumns finds the new widths already in the columns it
    // pushes to the view.
    connect(model_, &DataSetTableModel::ColumnsRebuilt, this, [this] {
        FitColumnsToContent();
        ApplyColumns();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGridEh::ApplyColumns);
    connect(model_, &DataSetTableModel::CurrentRowChanged, this, &TDBGridEh::FollowDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { MoveDataSet(current.row()); });
}

void TDBGridEh::ColumnsChanged()
{
    model_->ColumnsChanged();
}

void TDBGridEh::SetTitleFont(const QFont& font)
{
    titleFont_ = font;
    model_->SetTitleFont(font);
    horizontalHeader()->setFont(font);
}

int TDBGridEh::DefaultColumnWidth(const TColumnEh& column) const
{
    const QFontMetrics metrics(font());
    // A column with no bound field counts as 10 characters. A field whose DisplayWidth is 60
    // counts as 40 characters times the font's average character width.
    const int chars = column.Field() ? std::min(column.Field()->DisplayWidth(), kGridMaxDefaultChars) : 10;
    const int title = QFontMetrics(titleFont_).horizontalAdvance(column.TitleCaption);
    return std::max(title, chars * metrics.averageCharWidth()) + kGridCellPadding;
}

void TDBGridEh::FitColumnsToContent()
{
    std::vector<TColumnEh>& columns = model_->Columns();
    // Measures the text in each cell of the first min(rowCount, 1000) rows and keeps the widest
    // value per column.
    const int rows = std::min(model_->rowCount(), kMeasuredRows);
    const QFontMetricsF metrics(font());
    const int padding = TGridCellDelegate::CellPadding(this);
    std::vector<double> widest(columns.size(), 0);
    for (int row = 0; row < rows; ++row)
        for (size_t c = 0; c < columns.size(); ++c)
            widest[c] = std::max(widest[c], metrics.horizontalAdvance(model_->CellText(row, int(c))));
    const double longestText = kGridMaxDefaultChars * metrics.averageCharWidth();
    const QFontMetrics titleMetrics(titleFont_);
    for (size_t c = 0; c < columns.size(); ++c) {
        TColumnEh& column = columns[c];
        // With no rows there is nothing to measure, so only columns whose Width is 0 or less get
        // the default width; every other column keeps its Width.
        if (rows == 0) {
            if (column.Width <= 0)
                column.Width = DefaultColumnWidth(column);
            continue;
        }
        // Numbers and dates keep their full measured width. Text is capped at 40 average
        // characters. Rounding up with ceil keeps a fractional width such as 57.2 from losing its
        // last pixel.
        const int cells = int(std::ceil(model_->ShowsNumbers(int(c)) ? widest[c] : std::min(widest[c], longestText)));
        const int title = titleMetrics.horizontalAdvance(column.TitleCaption) + kGridCellPadding;
        // Width is the largest of its old value, the cells plus the delegate's padding, and the
        // title plus padding, so fitting never narrows a column.
        column.Width = std::max({column.Width, cells + padding, title});
    }
}

void TDBGridEh::ApplyColumns()
{
    const std::vector<TColumnEh>& columns = model_->Columns();
    for (int i = 0; i < int(columns.size()); ++i) {
        const TColumnEh& column = columns[size_t(i)];
        setColumnHidden(i, !column.Visible);
        // A Width of 0 or less leaves the view's own width for that column.
        if (column.Width > 0)
            setColumnWidth(i, column.Width);
    }
    SetRowHeight(fontMetrics().height() + 4);
    FollowDataSet(model_->CurrentRow());
}

void TDBGridEh::FollowDataSet(int row)
{
    // Returns at once while a sync is already in progress, and also when the view is already on
    // that row, so no selection change is set off.
    if (following_ || row == currentIndex().row())
        return;
    following_ = true;
    // A negative row or a model with no columns clears the current index. Otherwise the view keeps
    // its current column, or uses column 0 when none is set, and selects the whole row.
    if (row < 0 || model_->columnCount() == 0)
        selectionModel()->clearCurrentIndex();
    else
        selectionModel()->setCurrentIndex(model_->index(row, std::max(currentIndex().column(), 0)),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    following_ = false;
}

void TDBGridEh::MoveDataSet(int row)
{
    TDataSet* data = model_->DataSet();
    // Ignores the selection changes that FollowDataSet itself makes, and does nothing for rows
    // without an active data set.
    if (following_ || row < 0 || !data || !data->Active())
        return;
    following_ = true;
    // Moves the cursor by the difference from its current position: going from row 3 to row 7
    // calls MoveBy(4). A failed move is caught, so following_ is always reset afterwards.
    try {
        const int current = data->ViewIndex();
        if (current >= 0 && current != row)
            data->MoveBy(row - current);
    } catch (const Exception&) {
        // the cursor stays where it was
    }
    following_ = false;
}

int TDBGridEh::ColumnScreenWidth(int column) const
{
    const int shown = columnWidth(column);
    // When the view reports a width of 0 or less, this falls back to the column's stored Width.
    return shown > 0 ? shown : model_->Columns()[std::size_t(column)].Width;
}

} // namespace vornal
