/*
 * Fills a paged Grid from a grid item. Each ItemChanged first clears the columns and rows and
 * returns to the first page, so an item of another kind leaves an empty grid. It then builds one
 * column for each configured column, or for each visible field when none are configured, and one
 * row of cell texts for each row of the data set. A fields vector runs parallel to the columns and
 * links each column to its field by index.
 */
#include "WebDashboardGrid.h"

#include "DashboardGrid.h"
#include "DataSetRows.h"
#include "FieldKinds.h"
#include "ItemColors.h"
#include "QueryDataSet.h"

#include <algorithm>

namespace vornal::web {

namespace {

TextAlign AlignOf(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return TextAlign::Right;
    case taCenter: return TextAlign::Center;
    case taLeftJustify: break;
    }
    return TextAlign::Left;
}

QString CellText(const TField& field)
{
    // Memo fields give their full text through AsString. Other fields give DisplayText, which
    // follows the display formats set below.
    return dynamic_cast<const TMemoField*>(&field) ? field.AsString() : field.DisplayText();
}

} // namespace

TGridFrame::TGridFrame(IWebFramePanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    grid_ = add<Grid>();
    grid_->setHeaderColor(QColor(0xC0, 0xC0, 0xC0));
}

void TGridFrame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    grid_->setName(name() + QStringLiteral("Grid"));
    grid_->setBounds(0, 0, width(), height());
    // The page size comes from the frame height, so resizing the frame changes how many rows one
    // page holds.
    grid_->setRowsPerPage(Grid::rowsFitting(height()));
    grid_->columns().clear();
    grid_->rows().clear();
    grid_->setCurrentPage(0);
    auto* item = dynamic_cast<TDashboardGrid*>(Item);
    if (!item)
        return;

    TDataSet* data = OpenRows(item->DataSet());
    const TGridColumns* columns = item->Columns();
    std::vector<TField*> fields;
    for (int i = 0; i < columns->Count(); ++i) {
        const TGridColumn* source = columns->Items(i);
        GridColumn column;
        column.title = source->Caption();
        column.width = source->Width();
        column.align = AlignOf(source->Alignment());
        column.visible = source->Visible();
        column.titleColor = ItemColor(source->TitleColor());
        column.cellColor = ItemColor(source->Color());
        grid_->columns().push_back(column);

        // A null entry stands for a column with no data set or no matching field; its cells stay
        // empty, but the column is still shown.
        TField* field = data ? data->FindField(source->FieldName()) : nullptr;
        if (auto* number = dynamic_cast<TNumericField*>(field))
            number->SetDisplayFormat(source->Format());
        else if (auto* date = dynamic_cast<TDateTimeField*>(field))
            date->SetDisplayFormat(source->Format());
        fields.push_back(field);
    }
    // Without a column list every field shows, in query order, as wide as its texts.
    if (columns->Count() == 0 && data)
        for (const auto& field : data->Fields()) {
            if (!field->Visible())
                continue;
            GridColumn column;
            column.title = field->DisplayLabel();
            // A width of 0 matches the comment above: the column is sized to its texts.
            column.width = 0;
            column.align = AlignOf(field->Alignment());
            grid_->columns().push_back(column);
            fields.push_back(field.get());
        }
    if (!data)
        return;

    const QColor evenColor = ItemColor(item->EvenColor());
    const QColor oddColor = ItemColor(item->OddColor());
    TField* colorField = item->ColorField().isEmpty() ? nullptr : &data->FieldByName(item->ColorField());
    std::vector<GridRow> rows;
    ForEachRow(*data, [&] {
        GridRow row;
        for (TField* field : fields)
            row.cells << (field ? CellText(*field) : QString());
        // Rows count from 0: an odd index takes the even colour, an even one the odd colour.
        row.color = rows.size() % 2 ? evenColor : oddColor;
        if (colorField)
            if (const int color = colorField->AsInteger())
                row.color = ItemColor(color);
        rows.push_back(std::move(row));
    });
    // The rows are collected first and then assigned in one step.
    grid_->rows() = std::move(rows);
}

} // namespace vornal::web
