/*
 * Binds a grid item's data set to the data grid and applies the item's column settings,
 * alternating row colours and an optional colour field; then it prints or exports that grid.
 * ItemChanged must run first, since PrintTo, Print and Export read the data set and columns the
 * grid then holds. PrintTo draws its own table from the data set's rows by position, while Print
 * hands the grid itself to the grid printer. The menu's Export opens the export dialog on the same
 * grid.
 */
#include "FrmGrid.h"

#include "ActionGuard.h"
#include "DashboardGrid.h"
#include "DataSetRows.h"
#include "FExport.h"
#include "FieldKinds.h"
#include "FramePrint.h"
#include "GridPrintCell.h"
#include "ItemColors.h"
#include "QueryDataSet.h"
#include "dsDBGridPrinter.h"

#include <QFontDatabase>
#include <QMenu>
#include <QPainter>

#include <optional>

namespace vornal::desktop {

namespace {

constexpr int kGridFontPixels = 13;
constexpr int kGridTitlePixels = 11;
// Lower bound for the printed font; PrintTo uses the larger of this and SmallestPrintPoints().
constexpr double kSmallestPrintPoints = 3;
const QColor kPrintHeaderColor(0xC0, 0xC0, 0xC0);

QFont GridFont(int pixels)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    return font;
}

// The set width is the column's least: the grid widens it to its values.
void ApplyColumnSetting(TColumnEh& column, const TGridColumn& setting, TDataSet& data)
{
    // A negative set width becomes 0, which FitColumnsToContent later widens to the values.
    column.Width = std::max(setting.Width(), 0);
    column.Alignment = setting.Alignment();
    column.TitleCaption = setting.Caption();
    column.Visible = setting.Visible();
    // clNone leaves the grid's own colour in place.
    if (setting.Color() != clNone)
        column.Color = ItemColor(setting.Color());
    if (setting.TitleColor() != clNone)
        column.TitleColor = ItemColor(setting.TitleColor());
    // Only numeric and date-time fields take the format; a field of another kind, or no field of
    // that name, is left as it is.
    TField* field = data.FindField(column.FieldName);
    if (auto* number = dynamic_cast<TNumericField*>(field))
        number->SetDisplayFormat(setting.Format());
    else if (auto* date = dynamic_cast<TDateTimeField*>(field))
        date->SetDisplayFormat(setting.Format());
}

// The row colour a colour field's value gives; none for 0 or a value that is
// no number.
QColor RowColorOf(const Variant& value)
{
    if (value.isNullOrEmpty())
        return {};
    try {
        // A value toInt cannot read lands in the catch; 0 also gives an invalid colour, so both
        // mean no row colour.
        const int color = value.toInt();
        return color ? ItemColor(TColor(color)) : QColor();
    } catch (const Exception&) {
        return {};
    }
}

// Rows of the data set by position, fetching further batches as needed,
// without moving its cursor; false past the last row or when reading fails.
bool ReadPrintRow(TDataSet& data, int row, std::vector<Variant>& values)
{
    try {
        // Fetches batches until the row is among those fetched or none remain; e.g. with 100 rows
        // fetched, asking for row 100 fetches at least once more, or answers false when nothing
        // can be fetched.
        while (row >= data.FetchedViewCount() && data.CanFetchMore())
            data.FetchMore();
        if (row >= data.FetchedViewCount())
            return false;
        data.ReadViewRow(row, values);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

QString PrintCellText(const TField* field, const std::vector<Variant>& values)
{
    // Blank for a column without a field, or when the field's index lies outside the row read.
    if (!field || field->Index() < 0 || field->Index() >= int(values.size()))
        return {};
    try {
        return GridCellText(*field, values[size_t(field->Index())]);
    } catch (const Exception&) {
        return {}; // a value the field's format cannot show
    }
}

} // namespace

TGridFrame::TGridFrame(QWidget* parent) : TDashboardFrame(parent)
{
    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFont(GridFont(kGridFontPixels));
    DBGridEh1->SetTitleFont(GridFont(kGridTitlePixels));
    SetView(DBGridEh1);
}

void TGridFrame::ItemChanged(TDashboardItem* Item)
{
    auto* item = dynamic_cast<TDashboardGrid*>(Item);
    if (!item)
        return;
    DataSetTableModel* model = DBGridEh1->Model();
    // The old hook is dropped first, so that an item without a colour field, or whose data set
    // does not open, is not painted with the previous item's field index.
    model->SetRowColorHook(nullptr);
    TDataSet* data = OpenRows(item->DataSet());
    DBGridEh1->SetDataSet(data);
    if (!data)
        return;
    // Columns are rebuilt from the data set before the settings are matched to them by field name;
    // a column no setting names keeps its defaults.
    DBGridEh1->RebuildColumns();
    model->SetRowColors(ItemColor(item->EvenColor()), ItemColor(item->OddColor()));

    const TGridColumns* settings = item->Columns();
    for (TColumnEh& column : DBGridEh1->Columns())
        if (const TGridColumn* setting = settings->FindColumn(column.FieldName))
            ApplyColumnSetting(column, *setting, *data);
    // Fitting follows the settings, so each set width is only widened by the values, not replaced.
    DBGridEh1->FitColumnsToContent();
    DBGridEh1->ColumnsChanged();

    if (item->ColorField().isEmpty())
        return;
    // Found once here, so that nothing raises while cells are painted.
    const TField& colorField = data->FieldByName(item->ColorField());
    // An index into the row values handed to the hook; a row with fewer values gets no colour.
    const size_t index = size_t(colorField.Index());
    model->SetRowColorHook([index](const std::vector<Variant>& values) {
        return index < values.size() ? RowColorOf(values[index]) : QColor();
    });
}

void TGridFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    TDataSet* data = DBGridEh1->DataSet();
    // Nothing is printed without an open data set or into an empty rectangle.
    if (!data || !data->Active() || Rect.width() <= 0 || Rect.height() <= 0)
        return;
    Canvas.save();
    Canvas.setPen(Qt::black);

    // Every visible column is printed: a grid whose columns pass its width
    // on the screen is scaled to the width of the rectangle.
    const std::vector<TColumnEh>& gridColumns = DBGridEh1->Columns();
    int columnsWidth = 0;
    for (int i = 0; i < int(gridColumns.size()); ++i)
        if (gridColumns[size_t(i)].Visible)
            columnsWidth += DBGridEh1->columnWidth(i);
    const double width = Rect.width();
    const int gridWidth = std::max({DBGridEh1->width(), columnsWidth, 1});
    // E.g. a grid 800 wide whose visible columns total 1000, printed into a rectangle 500 wide:
    // gridWidth is 1000, scale 0.5, and a column 200 wide prints 100 wide.
    const double scale = width / gridWidth;

    // Shrink the font until "Sample Text" takes no larger share of the
    // rectangle than of the grid on screen.
    const QString sampleText = QStringLiteral("Sample Text");
    // How many sample widths fit across the screen grid; e.g. 1000 / 100 gives 10, and the loop
    // below shrinks the font until at least 10 fit across the rectangle on the device.
    const double ratio = gridWidth / std::max(QFontMetricsF(DBGridEh1->font()).horizontalAdvance(sampleText), 1.0);
    // In points, so that the text keeps its size on a device of any resolution.
    QFont font = PrintFont(DBGridEh1->font(), DBGridEh1->logicalDpiY());
    double points = font.pointSizeF();
    auto sample = [&] { return std::max(QFontMetricsF(font, Canvas.device()).horizontalAdvance(sampleText), 1.0); };
    const double smallest = std::max(kSmallestPrintPoints, SmallestPrintPoints());
    while (width / sample() < ratio && points > smallest) {
        // Steps of half a point, the last one clamped to the floor exactly, so the loop ends at or
        // above it.
        points = std::max(points - 0.5, smallest);
        font.setPointSizeF(points);
    }
    Canvas.setFont(font);
    const QFontMetrics metrics(font, Canvas.device());
    const int indent = metrics.horizontalAdvance(u'i');
    const int textHeight = metrics.height();
    // Rows are a quarter taller than the text, e.g. 16 high text gives 20 high rows; indent is one
    // 'i' wide.
    const int rowHeight = textHeight + textHeight / 4;

    struct PrintColumn {
        const TColumnEh* column;
        int width;
    };
    std::vector<PrintColumn> columns;
    for (int i = 0; i < int(gridColumns.size()); ++i)
        if (gridColumns[size_t(i)].Visible)
            columns.push_back({&gridColumns[size_t(i)], int(DBGridEh1->columnWidth(i) * scale)});

    const int left = Rect.x();
    const int rightEdge = Rect.x() + Rect.width();
    const int top = Rect.y();
    const int bottom = Rect.y() + Rect.height();
    // The silver band spans the whole rectangle, including any width the columns leave free.
    Canvas.fillRect(QRect(left, top, Rect.width(), rowHeight), kPrintHeaderColor);
    Canvas.drawLine(left, top + rowHeight, rightEdge, top + rowHeight);
    int x = left;
    for (const PrintColumn& c : columns) {
        if (x >= rightEdge)
            break;
        // A column is clipped at the right edge, and those past it are skipped; a divider is drawn
        // only where a column ends before the edge, and it runs to the rectangle's bottom even
        // below the last row.
        const int columnRight = std::min(x + c.width, rightEdge);
        if (columnRight < rightEdge)
            Canvas.drawLine(columnRight, top, columnRight, bottom);
        // A column without a title caption shows its field name.
        const QString title = c.column->TitleCaption.isEmpty() ? c.column->FieldName : c.column->TitleCaption;
        DrawPrintedCell(Canvas, QRect(x, top, columnRight - x, rowHeight), indent, c.column->Alignment, false, title);
        x += c.width;
    }

    std::vector<Variant> values;
    // Rows are read by position from 0 and drawn while the next row starts above the bottom and
    // can be read; the last row drawn may reach past the bottom.
    for (int row = 0, y = top + rowHeight; y < bottom && ReadPrintRow(*data, row, values); ++row, y += rowHeight) {
        x = left;
        for (const PrintColumn& c : columns) {
            if (x >= rightEdge)
                break;
            const int columnRight = std::min(x + c.width, rightEdge);
            const QRect cell(x, y, columnRight - x, rowHeight);
            const TField* field = c.column->Field();
            // The cell's font may shrink no lower than the larger of kSmallestCellPoints and the
            // floor used for the title font.
            DrawPrintedCell(Canvas, cell, indent, c.column->Alignment, field && IsNumericType(field->DataType()),
                            PrintCellText(field, values), std::max(kSmallestCellPoints, smallest));
            Canvas.drawLine(x, y + rowHeight, columnRight, y + rowHeight);
            x += c.width;
        }
    }
    Canvas.restore();
}

void TGridFrame::Print()
{
    // Held in an optional so the wait cursor ends once the pages are recorded and before the
    // preview is shown.
    std::optional<TWaitCursor> wait(std::in_place);
    TdsDBGridPrinter printer(NewPrinterDevice());
    RecordPrint(printer);
    wait.reset();
    ShowPrintPreview(printer, false);
}

void TGridFrame::RecordPrint(TdsDBGridPrinter& Printer)
{
    // Fixed margins, the bottom one twice the others.
    TdsMargins& margins = Printer.PageSettings().Margins();
    margins.SetLeft(100);
    margins.SetTop(100);
    margins.SetRight(100);
    margins.SetBottom(200);
    Printer.Title = ItemPrintTitle(Item());
    Printer.SetDBGrid(DBGridEh1);
    Printer.Print();
}

void TGridFrame::AddMenuItems(QMenu* Menu)
{
    Menu->addSeparator();
    QAction* entry = Menu->addAction(QStringLiteral("E&xport"));
    // Export is run through RunGuarded rather than straight from the signal.
    connect(entry, &QAction::triggered, this, [this] { RunGuarded([this] { Export(); }); });
}

void TGridFrame::Export()
{
    // ExportFileDialogs is passed as it stands, null included; the form runs modally through exec.
    TExportForm form(nullptr, ExportFileDialogs);
    form.Grid = DBGridEh1;
    form.exec();
}

} // namespace vornal::desktop
