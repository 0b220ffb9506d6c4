/*
 * Shows a cube item in an OLAP pivot widget and prints it. ItemChanged loads the cube from the
 * item's cube and ETL file names, its saved view and GetOlapToolSeconds. Print hands the job to
 * the pivot. PrintTo redraws the pivot's grid cell by cell onto a page rectangle, scaling widths
 * and heights by one factor so the visible columns fit, with a font no smaller than a floor.
 */
#include "FrmCube.h"

#include "CubeLoading.h"
#include "DashboardServerSettings.h"
#include "DashboardCube.h"
#include "FramePrint.h"
#include "GridPrintCell.h"
#include "dsPrinter.h"

#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace vornal::desktop {

TCubeFrame::TCubeFrame(QWidget* parent) : TDashboardFrame(parent)
{
    Cube1 = new TOlapPivot(this);
    Cube1->setObjectName(QStringLiteral("Cube1"));
    Cube1->setContentsMargins(0, 0, 0, 0);
    Cube1->Grid()->setFrameShape(QFrame::NoFrame);
    SetView(Cube1);
}

void TCubeFrame::ItemChanged(TDashboardItem* Item)
{
    // An item that is not a cube leaves the pivot as it is.
    if (auto* item = dynamic_cast<TDashboardCube*>(Item))
        olap::LoadCube(Cube1->Control(), {item->CubeFileName(), item->EtlFileName(), item->View()->ToStringList(), GetOlapToolSeconds()});
}

void TCubeFrame::Print()
{
    Cube1->Print(4);
}

void TCubeFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    const QTableWidget* grid = Cube1->Grid();
    // Nothing is drawn before a cube is loaded or into a rectangle without area.
    if (!Cube1->Control().Cube() || Rect.width() <= 0 || Rect.height() <= 0)
        return;
    // The cells as text, at the scale of the view to the rectangle; columns
    // wider than the rectangle altogether are scaled to it.
    int columnsWidth = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        columnsWidth += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    // For example, a 400-pixel view with 800 pixels of visible columns printed into 1600 units
    // gives 1600 / 800 = 2. The 1 keeps the divisor above zero.
    const double scale = double(Rect.width()) / std::max({Cube1->width(), columnsWidth, 1});
    QFont font = PrintFont(grid->font(), grid->logicalDpiY());
    const double smallest = std::max(kSmallestCellPoints, SmallestPrintPoints());
    // The font grows by the same factor and is converted from the grid's DPI to the page's. For
    // example, 9 pt at scale 2, 96 grid DPI and 600 page DPI gives 9 * 2 * 96 / 600 = 2.88 pt,
    // which is raised to smallest if it falls below it.
    font.setPointSizeF(std::max(font.pointSizeF() * scale * grid->logicalDpiX() / std::max(Canvas.device()->logicalDpiX(), 1),
                                smallest));
    const int indent = int(std::lround(3 * scale));

    Canvas.save();
    Canvas.setClipRect(Rect);
    Canvas.setFont(font);
    // lefts[c] is the left edge of column c and lefts[columnCount] the right edge of the last one.
    // Hidden columns add no width, so cells keep lining up across them.
    std::vector<int> lefts(size_t(grid->columnCount()) + 1, Rect.left());
    for (int c = 0; c < grid->columnCount(); ++c)
        lefts[size_t(c) + 1] = lefts[size_t(c)] + int(std::lround((grid->isColumnHidden(c) ? 0 : grid->columnWidth(c)) * scale));
    int top = Rect.top();
    // Rows stop once top passes the rectangle's bottom, and the clip cuts the last partial row.
    for (int r = 0; r < grid->rowCount() && top < Rect.bottom(); ++r) {
        if (grid->isRowHidden(r))
            continue;
        const int height = int(std::lround(grid->rowHeight(r) * scale));
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            if (grid->isColumnHidden(c) || !item)
                continue;
            // The span's end is clamped to the last column edge so a span reaching past the grid
            // stays inside lefts.
            const int span = std::max(grid->columnSpan(r, c), 1);
            const QRect cell(QPoint(lefts[size_t(c)], top),
                             QPoint(lefts[size_t(std::min(c + span, grid->columnCount()))] - 1, top + height - 1));
            const QBrush background = item->background();
            if (background.style() != Qt::NoBrush)
                Canvas.fillRect(cell, background);
            Canvas.setPen(QColor(0xC0, 0xC0, 0xC0));
            Canvas.drawRect(cell);
            Canvas.setPen(Qt::black);
            // Only the horizontal part picks the justification, with right taking precedence over
            // centre. The right flag is passed on as well.
            const Qt::Alignment alignment = Qt::Alignment(item->textAlignment()) & Qt::AlignHorizontal_Mask;
            DrawPrintedCell(Canvas, cell, indent,
                            alignment & Qt::AlignRight    ? taRightJustify
                            : alignment & Qt::AlignHCenter ? taCenter
                                                           : taLeftJustify,
                            alignment & Qt::AlignRight, item->text(), smallest);
        }
        top += height;
    }
    Canvas.restore();
}

} // namespace vornal::desktop
