#pragma once
// The desktop frame of a grid item: the item's data set in a read-only data
// grid below the description, with the item's column settings, alternating
// row colours and an optional per-row colour from a field.
#include "DBGridEh.h"
#include "FrmDashboard.h"

namespace vornal {
class TdsDBGridPrinter;
}

namespace vornal::desktop {

class IFileDialogs;

class TGridFrame : public TDashboardFrame, public IFrameMenuProvider {
    Q_OBJECT
public:
    explicit TGridFrame(QWidget* parent = nullptr);

    // Binds the grid to the item's data set and applies the column settings.
    // A colour field the data set lacks is ignored and its error raised once
    // everything else is shown.
    void ItemChanged(TDashboardItem* Item) override;
    // The grid as a table: the font shrunk until the text takes no more of
    // the rectangle's width than on screen, a silver title band with the
    // field names, then rows until a row starts below the rectangle. The
    // data set's current record stays.
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;
    // The grid alone through the grid printer, shown in the preview.
    void Print() override;
    // What Print records.
    void RecordPrint(TdsDBGridPrinter& Printer);
    // "Export": the grid export dialog for the grid.
    void AddMenuItems(QMenu* Menu) override;
    void Export();

    TDBGridEh* DBGridEh1 = nullptr;
    // The export's file chooser (not owned); the desktop's when null.
    IFileDialogs* ExportFileDialogs = nullptr;
};

} // namespace vornal::desktop
