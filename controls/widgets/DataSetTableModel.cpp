/*
 * Exposes a TDataSet as a Qt table model. SetDataSet registers an observer and a free
 * notification; data set events then cause a full reset (Reload), a repaint of every cell, or the
 * addition of newly fetched rows. Only rows the data set has already fetched are shown, and
 * fetchMore grows that count. Columns are built from the fields whenever they no longer match by
 * name, and BindColumns attaches each column to its field by name. One cached row of values serves
 * every cell of that row. Exceptions from the data set are caught and turn into empty text, no
 * rows or -1.
 */
#include "DataSetTableModel.h"

#include "FieldKinds.h"

#include <algorithm>

namespace vornal {

namespace {

// The most rows one fetchMore call adds on top of those already held.
constexpr int kLargestFetchRows = 65536;

// taLeftJustify, and any value not listed, fall through to left alignment; every case is centred
// vertically.
Qt::Alignment GridAlignmentFlags(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case taLeftJustify: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Columns match only if their count is the same and their field names are equal in the same order.
// Labels and other settings are not compared, so changing them does not force a rebuild.
bool ColumnsMatchFields(const std::vector<TColumnEh>& columns, const TFields& fields)
{
    if (int(columns.size()) != fields.Count())
        return false;
    for (int i = 0; i < fields.Count(); ++i)
        if (columns[size_t(i)].FieldName != fields[i]->FieldName())
            return false;
    return true;
}

} // namespace

QString GridCellText(const TField& field, const Variant& value)
{
    // The second argument is false only for memo fields and true for every other field.
    return field.TextOf(value, !dynamic_cast<const TMemoField*>(&field));
}

DataSetTableModel::DataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetTableModel::~DataSetTableModel()
{
    // Detaching removes the observer and the free notification, so the data set holds no callbacks
    // into a destroyed model.
    Detach();
}

void DataSetTableModel::Detach()
{
    if (dataSet_) {
        dataSet_->RemoveObserver(observer_);
        dataSet_->RemoveFreeNotification(freeNotification_);
    }
    dataSet_ = nullptr;
}

void DataSetTableModel::SetDataSet(TDataSet* dataSet)
{
    // Setting the same data set again is a no-op: nothing is reloaded and nothing is registered
    // twice.
    if (dataSet == dataSet_)
        return;
    Detach();
    dataSet_ = dataSet;
    if (dataSet_) {
        observer_ = dataSet_->AddObserver([this](TDataEvent event, TField*) { DataSetEvent(event); });
        // The pointer is cleared before Reload. Reload then treats the model as having no data
        // set, so it drops the columns and shows no rows.
        freeNotification_ = dataSet_->AddFreeNotification([this] {
            dataSet_ = nullptr;
            Reload();
        });
    }
    Reload();
}

void DataSetTableModel::DataSetEvent(TDataEvent event)
{
    switch (event) {
    case deDataSetChange:
    case deLayoutChange:
        Reload();
        break;
    case deFieldChange:
    case deRecordChange:
        // Invalidates the cached row because the values may have changed, then repaints every
        // cell; the row count stays the same.
        cachedRow_ = -1;
        if (rows_ > 0 && !columns_.empty())
            emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
        break;
    case deDataSetScroll:
        // Scrolling may have fetched more rows, so those are added first. The vertical header is
        // then repainted so the indicator moves, and the grid is told the new current row.
        TakeFetchedRows();
        emit headerDataChanged(Qt::Vertical, 0, std::max(rows_ - 1, 0));
        emit CurrentRowChanged(CurrentRow());
        break;
    case deUpdateState:
        break;
    }
}

void DataSetTableModel::RebuildColumns()
{
    columns_.clear();
    Reload();
}

void DataSetTableModel::Reload()
{
    // The cache and the row count are cleared inside the reset, so views never see the old rows
    // together with the new state.
    beginResetModel();
    cachedRow_ = -1;
    cachedValues_.clear();
    rows_ = 0;
    const bool active = dataSet_ && dataSet_->Active();
    bool rebuilt = false;
    if (!dataSet_ && !columns_.empty()) {
        columns_.clear(); // no data set, no columns; a closed one keeps them for its reopening
        rebuilt = true;
    }
    // Rebuilds only when there are no columns or they no longer match the fields. A matching set
    // keeps its user settings such as widths and colours. Each new column takes its title,
    // alignment and visibility from its field.
    if (active && (columns_.empty() || !ColumnsMatchFields(columns_, dataSet_->Fields()))) {
        columns_.clear();
        for (const auto& field : dataSet_->Fields()) {
            TColumnEh column;
            column.FieldName = field->FieldName();
            column.TitleCaption = field->DisplayLabel();
            column.Alignment = field->Alignment();
            column.Visible = field->Visible();
            columns_.push_back(column);
        }
        rebuilt = true;
    }
    // Binding runs after any rebuild, so every field_ points into the current field list. A closed
    // data set leaves every field_ null.
    BindColumns();
    rows_ = FetchedRows();
    endResetModel();
    // Both signals are emitted after endResetModel, so their receivers see the new columns and row
    // count.
    if (rebuilt)
        emit ColumnsRebuilt();
    emit CurrentRowChanged(CurrentRow());
}

void DataSetTableModel::BindColumns()
{
    const bool active = dataSet_ && dataSet_->Active();
    for (TColumnEh& column : columns_)
        column.field_ = active ? dataSet_->FindField(column.FieldName) : nullptr;
}

int DataSetTableModel::FetchedRows() const
{
    if (!dataSet_ || !dataSet_->Active())
        return 0;
    try {
        return dataSet_->FetchedViewCount();
    } catch (const Exception&) {
        return 0; // the source failed: show no rows rather than fail painting
    }
}

void DataSetTableModel::TakeFetchedRows()
{
    const int rows = FetchedRows();
    // Here the row count only grows; a smaller count is ignored, and shrinking happens only
    // through Reload.
    if (rows <= rows_)
        return;
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
}

bool DataSetTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && dataSet_ && dataSet_->CanFetchMore();
}

void DataSetTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !dataSet_)
        return;
    // A view that keeps asking is going far: each fetch doubles the rows held,
    // up to a step, so that reaching the end takes a few fetches and repaints.
    const int wanted = rows_ + std::clamp(rows_, 1, kLargestFetchRows);
    try {
        // A do-while loop, so at least one fetch happens even when the count already reaches the
        // target.
        do
            dataSet_->FetchMore();
        while (dataSet_->CanFetchMore() && dataSet_->FetchedViewCount() < wanted);
    } catch (const Exception&) {
        // the source failed; the rows held so far stay
    }
    // Runs even after a failed fetch, so rows that arrived before the failure are still shown.
    TakeFetchedRows();
}

TColumnEh* DataSetTableModel::FindColumn(const QString& fieldName)
{
    // Field names match without regard to case, and the first matching column is returned.
    for (TColumnEh& column : columns_)
        if (column.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

void DataSetTableModel::ColumnsChanged()
{
    // A full reset makes views re-read titles, alignment and colours, and the rebinding picks up
    // changed field names.
    beginResetModel();
    BindColumns();
    endResetModel();
}

void DataSetTableModel::SetRowColors(const QColor& even, const QColor& odd)
{
    evenColor_ = even;
    oddColor_ = odd;
    // Only the background role is reported as changed, since only colours changed.
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1), {Qt::BackgroundRole});
}

void DataSetTableModel::SetRowColorHook(RowColorHook hook)
{
    rowColorHook_ = std::move(hook);
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1), {Qt::BackgroundRole});
}

const std::vector<Variant>* DataSetTableModel::RowValues(int row) const
{
    if (!dataSet_ || !dataSet_->Active() || row < 0 || row >= rows_)
        return nullptr;
    // Consecutive cells of the same row read the data set once. A failed read marks the cache
    // empty and returns null, so that cell shows nothing.
    if (row != cachedRow_) {
        try {
            dataSet_->ReadViewRow(row, cachedValues_);
        } catch (const Exception&) {
            cachedRow_ = -1;
            return nullptr;
        }
        cachedRow_ = row;
    }
    // The pointer stays valid only until a different row is read, because every read overwrites
    // cachedValues_.
    return &cachedValues_;
}

QString DataSetTableModel::CellText(int row, int column) const
{
    if (column < 0 || column >= int(columns_.size()))
        return QString();
    const TField* field = columns_[size_t(column)].field_;
    const std::vector<Variant>* values = field ? RowValues(row) : nullptr;
    // Returns empty text for an unbound column, an unreadable row, or a field index outside the
    // row's values.
    if (!values || field->Index() < 0 || field->Index() >= int(values->size()))
        return QString();
    try {
        return GridCellText(*field, (*values)[size_t(field->Index())]);
    } catch (const Exception&) {
        return QString(); // a value the field's format cannot show
    }
}

QColor DataSetTableModel::CellColor(int row, int column) const
{
    // Order of precedence: a valid colour from the row hook, then the column's own Color, then the
    // alternating row colour chosen by the row's parity.
    if (rowColorHook_)
        if (const std::vector<Variant>* values = RowValues(row))
            if (const QColor color = rowColorHook_(*values); color.isValid())
                return color;
    if (column >= 0 && column < int(columns_.size()) && columns_[size_t(column)].Color.isValid())
        return columns_[size_t(column)].Color;
    return row % 2 ? evenColor_ : oddColor_;
}

int DataSetTableModel::CurrentRow() const
{
    // -1 means there is no current row: the data set is missing or closed, or reading its position
    // failed.
    if (!dataSet_ || !dataSet_->Active())
        return -1;
    try {
        return dataSet_->ViewIndex();
    } catch (const Exception&) {
        return -1;
    }
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

bool DataSetTableModel::ShowsNumbers(int column) const
{
    // True for numeric and date/time fields. FitColumnsToContent uses it to skip the 40-character
    // cap, and data reports it under kNumberCellRole.
    const TField* field = column >= 0 && column < int(columns_.size()) ? columns_[size_t(column)].Field() : nullptr;
    return field && (IsNumericType(field->DataType()) || IsDateTimeFieldType(field->DataType()));
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= int(columns_.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole: return CellText(index.row(), index.column());
    case kNumberCellRole: return ShowsNumbers(index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(GridAlignmentFlags(columns_[size_t(index.column())].Alignment));
    case Qt::BackgroundRole: {
        const QColor color = CellColor(index.row(), index.column());
        return color.isValid() ? QVariant(color) : QVariant();
    }
    default: return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header is the row indicator, not row numbers.
    if (orientation == Qt::Vertical) {
        // The row indicator: a marker at the current record.
        if (role == Qt::DisplayRole)
            return section == CurrentRow() ? QStringLiteral("\u25B8") : QString();
        return {};
    }
    if (section < 0 || section >= int(columns_.size()))
        return {};
    const TColumnEh& column = columns_[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return column.TitleCaption;
    case Qt::BackgroundRole: return column.TitleColor.isValid() ? QVariant(column.TitleColor) : QVariant();
    // Every column title uses the same title font, the one set by SetTitleFont.
    case Qt::FontRole: return titleFont_;
    case Qt::TextAlignmentRole: return QVariant::fromValue(GridAlignmentFlags(column.Alignment));
    default: return {};
    }
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const
{
    // Cells are enabled and selectable but never editable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace vornal
