#pragma once
// The read-only data grid: a table view over a DataSetTableModel with column
// titles, a row indicator, resizable columns, column and row lines and memo
// text drawn. A value never shows cut: a number, date or time too wide for its
// column shows as "#" marks, a text ends in "…". Its rows are of one height, so that a large result costs the
// view nothing per row. Its current row follows the data set's cursor and
// moves it when the user picks another row.
#include "DataSetTableModel.h"
#include "UniformTableView.h"

namespace vornal {

class TDBGridEh : public TUniformTableView {
    Q_OBJECT
public:
    explicit TDBGridEh(QWidget* parent = nullptr);

    DataSetTableModel* Model() const { return model_; }
    TDataSet* DataSet() const { return model_->DataSet(); }
    void SetDataSet(TDataSet* dataSet) { model_->SetDataSet(dataSet); }

    std::vector<TColumnEh>& Columns() { return model_->Columns(); }
    TColumnEh* FindColumn(const QString& fieldName) { return model_->FindColumn(fieldName); }
    // Applies changed column settings (widths, visibility, titles, colours).
    void ColumnsChanged();
    // Columns anew from the data set's fields with default settings.
    void RebuildColumns() { model_->RebuildColumns(); }

    QFont TitleFont() const { return titleFont_; }
    void SetTitleFont(const QFont& font);

    // Default width of a column in pixels: its title or its field's display
    // width in the grid's font, whichever is wider (at most 40 characters).
    int DefaultColumnWidth(const TColumnEh& column) const;
    // Widens every column to its title and to the texts its rows held so far
    // show (the first thousand), a text column to at most 40 characters; a
    // column keeps a larger Width. Without rows a column of Width 0 takes the
    // default width. Call ColumnsChanged after.
    void FitColumnsToContent();
    // Width of a column as shown, in screen pixels; its set width while the
    // view has none.
    int ColumnScreenWidth(int column) const;

private:
    void ApplyColumns();
    void FollowDataSet(int row);
    void MoveDataSet(int row);

    DataSetTableModel* model_;
    QFont titleFont_;
    bool following_ = false;
};

} // namespace vornal
