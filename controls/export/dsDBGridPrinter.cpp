#include "dsDBGridPrinter.h"

#include "Exception.h"
#include "GridPrintCell.h"

#include <QFontMetrics>
#include <QImage>
#include <cmath>

namespace vornal {

namespace {

bool isMemoField(const TField& field)
{
    const TFieldType type = field.DataType();
    return type == ftMemo || type == ftWideMemo || type == ftFmtMemo;
}

bool isPictureField(const TField& field)
{
    return field.DataType() == ftGraphic || field.DataType() == ftTypedBinary;
}

// Controls disabled while the grid prints, enabled again however it ends.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~TControlsDisabled() { dataSet_.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet& dataSet_;
};

} // namespace

TdsDBGridPrinter::TdsDBGridPrinter(std::unique_ptr<IPrinterDevice> Device) : TdsPrinter(std::move(Device)) {}

// Text sets wider on paper than on the screen: columns keep the screen's
// proportions grown by that difference, and each at least its bold title
// with the gap on both sides, so that what the screen shows whole prints whole.
void TdsDBGridPrinter::measureColumns()
{
    const QSize dpi(std::max(Resolution().width(), 1), std::max(Resolution().height(), 1));
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(std::lround(dpi.width() / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(dpi.height() / 0.0254)));
    QFont font = PrintFont(grid_->font(), ScreenResolution().height());
    const QString sample = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789");
    const double onPaper = QFontMetricsF(font, &device).horizontalAdvance(sample) / dpi.width();
    const double onScreen =
        QFontMetricsF(grid_->font(), grid_).horizontalAdvance(sample) / std::max(ScreenResolution().width(), 1);
    textGrowth_ = onScreen > 0 ? std::max(onPaper / onScreen, 1.0) : 1.0;
    const double gaps = 2 * std::max(QFontMetricsF(font, &device).horizontalAdvance(u'i'), 1.0) + 1;
    font.setBold(true);
    const QFontMetricsF bold(font, &device);
    titleUnits_.clear();
    for (const TColumnEh& column : grid_->Columns())
        titleUnits_.push_back(int(std::ceil((bold.horizontalAdvance(column.TitleCaption) + gaps) / dpi.width() * 254)));
}

int TdsDBGridPrinter::columnWidthUnits(int column) const
{
    const int pixels = grid_->ColumnScreenWidth(column);
    const int pixelsPerInch = std::max(ScreenResolution().width(), 1);
    int units = int(std::lround(double(pixels) / pixelsPerInch * 254 * textGrowth_));
    if (std::size_t(column) < titleUnits_.size())
        units = std::max(units, titleUnits_[std::size_t(column)]);
    if (FontWidth() != 0)
        units = units * FontWidth() / 100;
    return units;
}

// Places the visible columns left to right, a new page across whenever the
// next one would pass the printable width; a column wider than a whole page
// takes the page it starts on (and is clipped there). True when they take
// no more than PagesAcross pages.
bool TdsDBGridPrinter::layOut()
{
    layout_.clear();
    const int printable = PageSettings().GetPrintableWidth();
    const int left = PageSettings().Margins().Left();
    int sum = 0;
    int pages = 1;
    const int columns = int(grid_->Columns().size());
    for (int i = 0; i < columns; ++i) {
        if (!grid_->Columns()[std::size_t(i)].Visible)
            continue;
        const int width = columnWidthUnits(i);
        if (printable < sum + width && sum > 0) {
            ++pages;
            sum = 0;
        }
        layout_.push_back(TColumnPlace{i, pages - 1, sum + left, width});
        sum += width;
    }
    return pages <= pagesAcross_;
}

void TdsDBGridPrinter::PrepareLayout()
{
    if (!grid_)
        throw Exception(QStringLiteral("DBGrid not assigned."));
    TdsPageSettings& settings = PageSettings();
    measureColumns();
    // Portrait, then landscape, then the same with one more page across.
    for (pagesAcross_ = 1;; ++pagesAcross_) {
        settings.SetOrientation(poPortrait);
        if (layOut())
            break;
        settings.SetOrientation(poLandscape);
        if (layOut())
            break;
    }
    y_ = settings.Margins().Top();
}

void TdsDBGridPrinter::selectPage(int page)
{
    if (page < CanvasCount())
        SetCanvasIndex(page);
}

void TdsDBGridPrinter::printColumnTitles(int rowHeight)
{
    while (CanvasCount() < pagesAcross_)
        AddAdjacentPage();
    for (const TColumnPlace& place : layout_) {
        selectPage(place.Page);
        TdsMetafileCanvas& canvas = GetCanvas();
        const QFont normal = canvas.font();
        QFont bold = normal;
        bold.setBold(true);
        canvas.setFont(bold);
        const TColumnEh& column = grid_->Columns()[std::size_t(place.Column)];
        DrawPrintedCell(canvas, cellBox(place, rowHeight, 1), gap_, column.Alignment, false, column.TitleCaption);
        canvas.setFont(normal);
        const int lineY = UnitsToPixelsY(y_) + UnitsToPixelsY(rowHeight);
        canvas.drawLine(UnitsToPixelsX(place.Left), lineY, UnitsToPixelsX(place.Left + place.Width), lineY);
    }
    y_ += 2 * rowHeight;
}

// The column's box at the print position, Rows text rows high; an over-wide
// column ends at the right margin.
QRect TdsDBGridPrinter::cellBox(const TColumnPlace& place, int rowHeight, int rows)
{
    const int printableRight = PageSettings().GetPageWidth() - PageSettings().Margins().Right();
    return QRect(QPoint(UnitsToPixelsX(place.Left), UnitsToPixelsY(y_)),
                 QPoint(UnitsToPixelsX(std::min(place.Left + place.Width, printableRight)),
                        UnitsToPixelsY(y_ + rowHeight * rows)));
}

void TdsDBGridPrinter::printRecord(const std::vector<Variant>& values, int rowHeight)
{
    for (const TColumnPlace& place : layout_) {
        const TField* field = grid_->Columns()[std::size_t(place.Column)].Field();
        if (!field || std::size_t(field->Index()) >= values.size())
            continue;
        const Variant& value = values[std::size_t(field->Index())];
        selectPage(place.Page);
        TdsMetafileCanvas& canvas = GetCanvas();
        const int x = UnitsToPixelsX(place.Left);
        const int y = UnitsToPixelsY(y_);
        if (isMemoField(*field)) {
            const QRect box = cellBox(place, rowHeight, MaxMemoRows).adjusted(gap_, 0, -gap_, 0);
            const int flags = Qt::AlignLeft | Qt::AlignTop | (WordWrapMemos ? Qt::TextWordWrap : 0);
            canvas.save();
            canvas.setClipRect(box);
            canvas.drawText(box, flags, GridCellText(*field, value));
            canvas.restore();
        } else if (isPictureField(*field)) {
            // A value that is no picture leaves the cell empty.
            const QImage picture = value.isString() ? QImage::fromData(value.toString().toLatin1()) : QImage();
            if (!picture.isNull())
                canvas.drawImage(QRect(QPoint(x, y), QPoint(UnitsToPixelsX(place.Left + rowHeight),
                                                              UnitsToPixelsY(y_ + rowHeight))),
                                 picture);
        } else {
            QString text;
            try {
                text = GridCellText(*field, value);
            } catch (const Exception&) {
                continue; // a value the field's format cannot show
            }
            const TColumnEh& column = grid_->Columns()[std::size_t(place.Column)];
            DrawPrintedCell(canvas, cellBox(place, rowHeight, 1), gap_, column.Alignment,
                            IsNumericType(field->DataType()), text);
        }
    }
}

void TdsDBGridPrinter::PrintGrid()
{
    if (!grid_)
        throw Exception(QStringLiteral("DBGrid not assigned."));
    TDataSet* dataSet = grid_->DataSet();
    if (!dataSet)
        throw Exception(QStringLiteral("DBGrid has no data set."));
    TControlsDisabled disabled(*dataSet);

    SetFont(PrintFont(grid_->font(), ScreenResolution().height()));
    const int textHeight = QFontMetrics(GetCanvas().font(), GetCanvas().device()).height();
    const int rowHeight = PixelsToUnitsY(textHeight + textHeight / 4);
    // A cell's text keeps the width of an "i" from its column's edges.
    gap_ = std::max(QFontMetrics(GetCanvas().font(), GetCanvas().device()).horizontalAdvance(u'i'), 1);
    const TdsPageSettings& settings = PageSettings();

    if (!Title.isEmpty()) {
        selectPage(0);
        GetCanvas().TextOut(UnitsToPixelsX(settings.Margins().Left()), UnitsToPixelsY(y_), Title);
        y_ += 2 * rowHeight;
    }
    printColumnTitles(rowHeight);

    bool hasMemo = false;
    for (const TColumnPlace& place : layout_) {
        const TField* field = grid_->Columns()[std::size_t(place.Column)].Field();
        hasMemo = hasMemo || (field && isMemoField(*field));
    }
    const int recordHeight = rowHeight * (hasMemo ? std::max(MaxMemoRows, 1) : 1);

    std::vector<Variant> values;
    bool pageHasRecords = false;
    const int count = dataSet->ViewCount();
    for (int i = 0; i < count; ++i) {
        // A record that would pass the bottom margin starts a new page,
        // unless the page has no record yet.
        if (pageHasRecords && settings.GetPageHeight() - settings.Margins().Bottom() < y_ + recordHeight) {
            NewPage();
            y_ = settings.Margins().Top();
            printColumnTitles(rowHeight);
            pageHasRecords = false;
        }
        dataSet->ReadViewRow(i, values);
        printRecord(values, rowHeight);
        pageHasRecords = true;
        if (OnPrintRecord)
            OnPrintRecord(*this);
        y_ += recordHeight;
    }
    layout_.clear();
}

void TdsDBGridPrinter::Print()
{
    PrepareLayout();
    BeginDoc();
    try {
        PrintGrid();
    } catch (...) {
        EndDoc();
        throw;
    }
    EndDoc();
}

} // namespace vornal
