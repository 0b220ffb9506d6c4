#pragma once
// The print engine for a data grid: the records of the grid's data set as a
// table of its visible columns, portrait or landscape, spread over several
// pages side by side when the columns need more than one page's width.
#include "DBGridEh.h"
#include "dsPrinter.h"

#include <QPointer>
#include <vector>

namespace vornal {

class TdsDBGridPrinter : public TdsPrinter {
public:
    // Where a grid column prints: the page across (from 0), its left edge and
    // width, in units.
    struct TColumnPlace {
        int Column = 0; // index into the grid's columns
        int Page = 0;
        int Left = 0;
        int Width = 0;
    };

    explicit TdsDBGridPrinter(std::unique_ptr<IPrinterDevice> Device = nullptr);

    // Cleared when the grid is destroyed.
    TDBGridEh* DBGrid() const { return grid_; }
    void SetDBGrid(TDBGridEh* Grid) { grid_ = Grid; }
    bool WordWrapMemos = false;
    // Text rows given to a record that has a memo cell.
    int MaxMemoRows = 3;
    TNotifyEvent OnPrintRecord;

    int PagesAcross() const { return pagesAcross_; }
    // One place per visible grid column, in grid order.
    const std::vector<TColumnPlace>& ColumnLayout() const { return layout_; }
    // The current print position, in units.
    int Y() const { return y_; }

    // Raises "DBGrid not assigned." without a grid; chooses the orientation
    // and pages across, lays out the columns and puts Y at the top margin.
    void PrepareLayout();
    // Prints the title, the column titles and every record; a document must
    // be recording.
    void PrintGrid();
    // PrepareLayout, BeginDoc, PrintGrid, and EndDoc also on failure.
    void Print() override;

private:
    bool layOut();
    void measureColumns();
    int columnWidthUnits(int column) const;
    QRect cellBox(const TColumnPlace& place, int rowHeight, int rows);
    void printColumnTitles(int rowHeight);
    void printRecord(const std::vector<Variant>& values, int rowHeight);
    void selectPage(int page);

    QPointer<TDBGridEh> grid_;
    int pagesAcross_ = 1;
    std::vector<TColumnPlace> layout_;
    double textGrowth_ = 1; // a text's width on paper over its width on the screen
    std::vector<int> titleUnits_; // per column: its bold title in the print font
    int y_ = 0;
    int gap_ = 1; // pixels between a cell's text and its column's edges
};

} // namespace vornal
