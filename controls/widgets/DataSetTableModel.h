#pragma once
// A read-only table model over a data set: one row per record that navigation
// visits (read through the data set's direct row access, without moving its
// cursor; a data set read in batches brings its rows as the view scrolls), one
// column per grid column. The columns are made from the data
// set's fields whenever the field list changes and keep their settings while
// it stays. Reloads, record changes and scrolls reach the model through the
// data set's observers.
#include "DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <functional>

namespace vornal {

// A grid column. Width is in screen pixels; 0 until the grid gives it a default.
class TColumnEh {
public:
    QString FieldName;
    int Width = 0;
    TAlignment Alignment = taLeftJustify;
    QString TitleCaption;
    QColor Color;      // cell background; invalid: the grid's row colours
    QColor TitleColor; // title background; invalid: the header's own
    bool Visible = true;

    // The field of the open data set; null while closed.
    TField* Field() const { return field_; }

private:
    friend class DataSetTableModel;
    TField* field_ = nullptr;
};

// Data role of the cells that show a number, a date or a time (true): a grid
// shows them whole or not at all.
inline constexpr int kNumberCellRole = Qt::UserRole + 1;

// What a grid shows of a field's value: memo fields by value, other fields by
// display text (their display format applied).
QString GridCellText(const TField& field, const Variant& value);

class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Background of a whole row from its values (one per field of the data
    // set); an invalid colour leaves the row to the column and row colours.
    using RowColorHook = std::function<QColor(const std::vector<Variant>& values)>;

    explicit DataSetTableModel(QObject* parent = nullptr);
    ~DataSetTableModel() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // Columns anew from the data set's fields, settings at their defaults.
    void RebuildColumns();

    std::vector<TColumnEh>& Columns() { return columns_; }
    const std::vector<TColumnEh>& Columns() const { return columns_; }
    // The first column of that field, ignoring case; null when none.
    TColumnEh* FindColumn(const QString& fieldName);
    // Tell the views after changing column settings.
    void ColumnsChanged();

    // Alternating backgrounds: the first row takes the odd colour. Invalid
    // colours leave rows to the view's base colour.
    void SetRowColors(const QColor& even, const QColor& odd);
    QColor EvenRowColor() const { return evenColor_; }
    QColor OddRowColor() const { return oddColor_; }
    void SetRowColorHook(RowColorHook hook);
    void SetTitleFont(const QFont& font) { titleFont_ = font; }

    QString CellText(int row, int column) const;
    // Whether the column's field holds numbers, dates or times.
    bool ShowsNumbers(int column) const;
    // The background the grid paints for a cell.
    QColor CellColor(int row, int column) const;
    // Row of the data set's current record; -1 when none.
    int CurrentRow() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A data set read in batches shows the rows fetched so far; the view asks
    // for more when it scrolls to the end, and gets as many rows again as it
    // holds (at most 65536), whole batches at a time.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The columns were made anew from the data set's fields.
    void ColumnsRebuilt();
    // The data set's cursor moved to that row (-1: no record).
    void CurrentRowChanged(int row);

private:
    void DataSetEvent(TDataEvent event);
    void Reload();
    void BindColumns();
    void Detach();
    // Rows the data set fetched meanwhile (navigation, counting) join the model.
    void TakeFetchedRows();
    int FetchedRows() const;
    // Values of a row, cached; null when the row cannot be read.
    const std::vector<Variant>* RowValues(int row) const;

    TDataSet* dataSet_ = nullptr;
    int observer_ = 0;
    int freeNotification_ = 0;
    std::vector<TColumnEh> columns_;
    int rows_ = 0;
    QColor evenColor_;
    QColor oddColor_;
    RowColorHook rowColorHook_;
    QFont titleFont_;
    mutable int cachedRow_ = -1;
    mutable std::vector<Variant> cachedValues_;
};

} // namespace vornal
