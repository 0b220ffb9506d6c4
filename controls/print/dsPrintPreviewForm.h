#pragma once
// The preview window: a tool bar, rulers in millimetres above and beside the
// page, the page on a white sheet in a scroll box and a status bar. It owns
// the prepared page and deletes itself when closed.
#include "dsPrintPreview.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace vornal {

namespace emf {
class EmfPaintDevice;
}
class TdsPanel;
class TdsRuler;

// A widget painted and answered by its owner.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    std::function<void(QPainter& Canvas)> OnPaint;
    std::function<void(QMouseEvent* Event)> OnMouseDown;
    std::function<void(QMouseEvent* Event)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

struct TPreviewBox {
    int Width = 0;
    int Height = 0;
    int ZoomPercent = 100; // the zoom the box shows
};

// The page box for a zoom: Client is the scroll box's client area, PageUnits
// the page's own size in tenths of a millimetre, Ppi the screen's resolution.
TPreviewBox PreviewBoxSize(TZoom Zoom, int ZoomPercent, QSize Client, QSize PageUnits, int Ppi);

class TPrintPreviewForm : public QWidget {
    Q_OBJECT
public:
    explicit TPrintPreviewForm(TdsPrintPreview& Preview);
    ~TPrintPreviewForm() override;

    // Prepares the page CurrentPreviewPage names (clamped); the sheet stays
    // empty when that fails and the error passes on.
    void PreparePage();
    void UpdateNavigation();
    void LayoutPage();
    // Writes a JPG per chosen page, asking once before replacing any; adds
    // the names written to FileList.
    void ExportJpg(const QString& FileName, const QString& PagesText, QStringList& FileList, int RangeKind);

    int PageCount() const;
    QString PageStatusText() const { return pageText_; }
    QString PaperStatusText() const;
    // The page as the sheet shows it, at the box's size less the shadow.
    QImage SheetImage();
    bool Sending() const { return sending_; }

    QToolBar* ToolBar1;
    QToolButton* bZoomIn;
    QToolButton* bZoomOut;
    QToolButton* bPageWidth;
    QToolButton* bWholePage;
    QToolButton* bFirst;
    QToolButton* bPrior;
    QToolButton* bNext;
    QToolButton* bLast;
    QToolButton* bRulers;
    QToolButton* bGrid;
    QToolButton* bMargins;
    QToolButton* bPrint;
    QToolButton* bPdf;
    QToolButton* bJpg;
    QToolButton* bEmail;
    QToolButton* bClose;
    QMenu* PopupEmail;
    QAction* mnuPDFEmail;
    QAction* mnuJPGEmail;
    TdsPanel* pHorz;
    TdsPanel* pCorner;
    QLabel* lblUnits;
    TdsRuler* HRuler;
    TdsPanel* pVert;
    TdsRuler* VRuler;
    QScrollArea* ScrollBox1;
    TPaintBox* PaintBox1;
    TPaintBox* StatusBar1;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createToolBar();
    void createRulers();
    void setHints();
    QToolButton* addButton(const char* name, const QString& Text);
    void connectCommands();
    // Runs a command behind the error border, unless a job is being sent.
    void command(const std::function<void()>& action);
    bool handleKey(QKeyEvent* event);
    void goToPage(int Page);
    void setZoom(TZoom Zoom);
    void zoomBy(int Direction);
    void placeRulers();
    void toggleRulers();
    void toggleGrid();
    void toggleMargins();
    int screenPpi() const;
    QSize pageUnits() const;

    void paintPage(QPainter& p);
    void drawGrid(QPainter& p, int w, int h);
    void drawMargins(QPainter& p, int w, int h);
    void paintStatus(QPainter& p);
    void pageMouseDown(QMouseEvent* event);
    void pageMouseMove(QMouseEvent* event);

    void print();
    void exportPdf(bool Mail);
    void exportJpg(bool Mail);
    void tell(TPrintType Type, const QString& FileName);

    TdsPrintPreview& preview_;
    std::unique_ptr<emf::EmfPaintDevice> prepared_;
    QImage sheet_;
    int sheetPage_ = 0;
    QString pageText_;
    bool sending_ = false;
    bool laidOut_ = false;
};

} // namespace vornal
