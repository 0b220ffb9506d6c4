/*
 * The preview window: a toolbar, two rulers in panels, a scroll area holding the page paint box,
 * and a painted status line. It shows one page at a time. goToPage sets the current page,
 * PreparePage has the engine prepare it, UpdateNavigation refreshes the buttons and page text, and
 * LayoutPage sizes the paint box through PreviewBoxSize and places the rulers. Zoom mode and
 * percent live on the TdsPrintPreview, so each zoom step starts from the last one. sending_ blocks
 * commands, keys and closing while a job is sent. Layout waits for the first show, after which
 * every resize lays the page out again.
 */
#include "dsPrintPreviewForm.h"

#include "ActionGuard.h"
#include "dsCtrls.h"
#include "dsPrinter.h"
#include "dsRuler.h"
#include "dsTranslate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vornal {

namespace {

// Thickness of the horizontal ruler panel with rulers on and off; the vertical panel uses 41 when
// shown.
constexpr int kRulerPanelShown = 38;
constexpr int kRulerPanelHidden = 5;

// Rounds half away from zero: 2.5 gives 3, and -2.5 gives -3.
int roundedDiv(double a)
{
    return int(std::lround(a));
}

} // namespace

void TPaintBox::paintEvent(QPaintEvent*)
{
    // LayoutPage clears OnPaint while resizing, so nothing is painted during that step.
    if (!OnPaint)
        return;
    QPainter p(this);
    OnPaint(p);
}

void TPaintBox::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}

// PageUnits count 254 per inch, so natural is the page width in pixels at 100 %. Example: A4 2100
// by 2970 at 96 ppi gives natural 794; whole page in an 800 by 600 client gives height 595, width
// round(595 × 2100 / 2970) = 421, zoom round(421 / 794 × 100) = 53.
TPreviewBox PreviewBoxSize(TZoom Zoom, int ZoomPercent, QSize Client, QSize PageUnits, int Ppi)
{
    const double w = PageUnits.width();
    const double h = PageUnits.height();
    TPreviewBox box;
    box.ZoomPercent = ZoomPercent;
    // An empty or negative page size gives a 0 by 0 box with the zoom passed in.
    if (w <= 0 || h <= 0)
        return box;
    const int natural = roundedDiv(w / 254 * Ppi);
    const auto zoomOf = [natural](int boxWidth) {
        return natural > 0 ? roundedDiv(double(boxWidth) / natural * 100) : 0;
    };
    switch (Zoom) {
    case tzWholePage:
        box.Height = Client.height() - 5;
        box.Width = roundedDiv(box.Height * w / h);
        // A page too wide for the client is fitted to the width less 2 %, e.g. 980 for a 1000 px
        // client, and the height follows the page's ratio.
        if (box.Width > Client.width()) {
            box.Width = Client.width() - Client.width() / 50;
            box.Height = roundedDiv(box.Width * h / w);
        }
        box.ZoomPercent = zoomOf(box.Width);
        break;
    case tzPageWidth:
        // Width is computed again from the rounded height, so both sides keep the page's ratio.
        box.Height = roundedDiv((Client.width() - 30) * h / w);
        box.Width = roundedDiv(box.Height * w / h);
        box.ZoomPercent = zoomOf(box.Width);
        break;
    case tzZoomPercent:
        // Example: A4 at 96 ppi and 125 % gives round(2100 / 254 × 96 × 1.25) = 992 px wide.
        box.Width = roundedDiv(w / 254 * Ppi * ZoomPercent / 100);
        box.Height = roundedDiv(box.Width * h / w);
        break;
    }
    // A client smaller than the subtracted margins would give negative sizes; they become 0.
    box.Width = std::max(box.Width, 0);
    box.Height = std::max(box.Height, 0);
    return box;
}

// Needs an engine already set: the title reads its Title.
TPrintPreviewForm::TPrintPreviewForm(TdsPrintPreview& Preview) : QWidget(nullptr, Qt::Window), preview_(Preview)
{
    setObjectName(QStringLiteral("PrintPreviewForm"));
    // Closing deletes the window, which ends ShowPreview's modal loop and clears the preview's
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(808, 601);
    setMinimumSize(550, 450);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    setFont(arial);
    setWindowTitle(TranslateString(QStringLiteral("Preview")) + QStringLiteral(" ") + QStringLiteral(" (") +
                   preview_.Printer()->Title + QStringLiteral(")"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createToolBar();
    layout->addWidget(ToolBar1);
    createRulers();
    layout->addWidget(pHorz);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(pVert);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Keeps the holder at the size LayoutPage gives it, so the scroll bars follow the page size.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    auto* sheetHolder = new QWidget;
    PaintBox1 = new TPaintBox(sheetHolder);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    // Tracking sends moves without a pressed button, so the ruler hairlines follow the mouse.
    PaintBox1->setMouseTracking(true);
    PaintBox1->OnMouseDown = [this](QMouseEvent* e) { pageMouseDown(e); };
    PaintBox1->OnMouseMove = [this](QMouseEvent* e) { pageMouseMove(e); };
    ScrollBox1->setWidget(sheetHolder);
    // Filtering both the area and its viewport catches keys and the wheel before the scroll area
    // handles them.
    ScrollBox1->installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);
    middle->addWidget(ScrollBox1, 1);
    layout->addLayout(middle, 1);
    StatusBar1 = new TPaintBox(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(22);
    StatusBar1->OnPaint = [this](QPainter& p) { paintStatus(p); };
    layout->addWidget(StatusBar1);
    // The rulers are shifted by the scroll values, so they follow the page when it scrolls.
    connect(ScrollBox1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRulers(); });
    connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRulers(); });

    connectCommands();
    setHints();

    // Every new window opens at whole-page zoom, whatever zoom was used last.
    preview_.Zoom = tzWholePage;
    bRulers->setChecked(preview_.ShowRulers);
    bGrid->setChecked(preview_.ShowGrid);
    bEmail->setEnabled(preview_.EmailEnabled);
    const int panel = preview_.ShowRulers ? kRulerPanelShown : kRulerPanelHidden;
    pHorz->setFixedHeight(panel);
    // The vertical panel is 41 wide when shown, 3 px more than the horizontal panel is high.
    pVert->setFixedWidth(preview_.ShowRulers ? 41 : kRulerPanelHidden);
    HRuler->setVisible(preview_.ShowRulers);
    VRuler->setVisible(preview_.ShowRulers);
    lblUnits->setVisible(preview_.ShowRulers);
    TranslateForm(this);
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

QToolButton* TPrintPreviewForm::addButton(const char* name, const QString& Text)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(32);
    button->setMinimumWidth(32);
    button->setText(Text);
    ToolBar1->addWidget(button);
    return button;
}

void TPrintPreviewForm::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bZoomIn = addButton("bZoomIn", QStringLiteral("+"));
    bZoomOut = addButton("bZoomOut", QStringLiteral("\u2212"));
    bPageWidth = addButton("bPageWidth", QStringLiteral("\u2194"));
    bWholePage = addButton("bWholePage", QStringLiteral("\u25AF"));
    ToolBar1->addSeparator();
    bFirst = addButton("bFirst", QStringLiteral("|\u25C0"));
    bPrior = addButton("bPrior", QStringLiteral("\u25C0"));
    bNext = addButton("bNext", QStringLiteral("\u25B6"));
    bLast = addButton("bLast", QStringLiteral("\u25B6|"));
    ToolBar1->addSeparator();
    bRulers = addButton("bRulers", QStringLiteral("mm"));
    bGrid = addButton("bGrid", QStringLiteral("#"));
    bMargins = addButton("bMargins", QStringLiteral("\u2B1A"));
    for (QToolButton* toggle : {bRulers, bGrid, bMargins})
        toggle->setCheckable(true);
    ToolBar1->addSeparator();
    bPrint = addButton("bPrint", QStringLiteral("Print"));
    ToolBar1->addSeparator();
    bPdf = addButton("bPdf", QStringLiteral("PDF"));
    bJpg = addButton("bJpg", QStringLiteral("JPG"));
    bEmail = addButton("bEmail", QStringLiteral("@"));
    PopupEmail = new QMenu(this);
    PopupEmail->setObjectName(QStringLiteral("PopupEmail"));
    mnuPDFEmail = PopupEmail->addAction(QStringLiteral("Attach as PDF"));
    mnuPDFEmail->setObjectName(QStringLiteral("mnuPDFEmail"));
    mnuJPGEmail = PopupEmail->addAction(QStringLiteral("Attach as JPG"));
    mnuJPGEmail->setObjectName(QStringLiteral("mnuJPGEmail"));
    bEmail->setMenu(PopupEmail);
    bEmail->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addSeparator();
    bClose = addButton("bClose", QStringLiteral("Close"));
    // Held down, the page turns after 500 ms and then every 100 ms.
    for (QToolButton* turn : {bPrior, bNext}) {
        turn->setAutoRepeat(true);
        turn->setAutoRepeatDelay(500);
        turn->setAutoRepeatInterval(100);
    }
}

void TPrintPreviewForm::createRulers()
{
    pHorz = new TdsPanel(this);
    pHorz->setObjectName(QStringLiteral("pHorz"));
    pHorz->SetBevelOuter(bvNone);
    pHorz->setFixedHeight(kRulerPanelShown);
    HRuler = new TdsRuler(pHorz);
    HRuler->setObjectName(QStringLiteral("HRuler"));
    pCorner = new TdsPanel(pHorz);
    pCorner->setObjectName(QStringLiteral("pCorner"));
    pCorner->SetBevelOuter(bvNone);
    // The corner panel covers the top-left square where the two rulers meet; placeRulers raises it
    // again after moving them.
    pCorner->setGeometry(0, 0, kRulerPanelShown, kRulerPanelShown);
    lblUnits = new QLabel(QStringLiteral("mm"), pCorner);
    lblUnits->setObjectName(QStringLiteral("lblUnits"));
    lblUnits->setAlignment(Qt::AlignCenter);
    lblUnits->setGeometry(0, 0, kRulerPanelShown, kRulerPanelShown);
    pVert = new TdsPanel(this);
    pVert->setObjectName(QStringLiteral("pVert"));
    pVert->SetBevelOuter(bvNone);
    pVert->setFixedWidth(41);
    VRuler = new TdsRuler(pVert);
    VRuler->setObjectName(QStringLiteral("VRuler"));
    VRuler->SetRulerType(rtVert);
    QFont rulerFont(QStringLiteral("Arial"));
    rulerFont.setPixelSize(10);
    for (TdsRuler* ruler : {HRuler, VRuler}) {
        ruler->SetBevelInner(bvNone);
        ruler->SetBevelOuter(bvNone);
        ruler->SetRulerAlignment(raRightDown);
        ruler->SetRulerStart(0);
        ruler->SetRulerStartMargin(0);
        ruler->SetRulerEndMargin(0);
        ruler->SetShowPositionHint(false);
        ruler->SetDrawPositionHair(true);
        ruler->SetHairColor(clRed);
        ruler->setFont(rulerFont);
    }
    // A4 in millimetres until LayoutPage sets the shown page's size.
    HRuler->SetRulerEnd(210);
    VRuler->SetRulerEnd(297);
    pCorner->raise();
}

void TPrintPreviewForm::setHints()
{
    const auto hint = [](QToolButton* b, const char* text, const char* key = nullptr) {
        b->setToolTip(TranslateString(QString::fromLatin1(text)) + (key ? QString::fromLatin1(key) : QString()));
    };
    hint(bZoomIn, "Zoom in", " (+)");
    hint(bZoomOut, "Zoom out", " (-)");
    hint(bPageWidth, "Page width", " (Ctrl+W)");
    hint(bWholePage, "Whole page", " (Ctrl+H)");
    hint(bClose, "Close", " (Esc)");
    hint(bPdf, "Export to PDF", " (Ctrl+E)");
    bPdf->setVisible(true);
    bPdf->setEnabled(true);
    hint(bJpg, "Export to JPG");
    hint(bPrint, "Print", " (Ctrl+P)");
    hint(bFirst, "First", " (Home)");
    hint(bPrior, "Prior", " (PageUp)");
    hint(bNext, "Next", " (PageDown)");
    hint(bLast, "Last", " (End)");
    hint(bRulers, preview_.ShowRulers ? "Hide ruler" : "Show ruler");
    hint(bGrid, preview_.ShowGrid ? "Hide grid" : "Show grid");
    hint(bMargins, "Show margins");
    hint(bEmail, "Send by email");
}

void TPrintPreviewForm::connectCommands()
{
    // Every click goes through command, so it is skipped while a job is sent.
    const auto on = [this](QToolButton* b, std::function<void()> action) {
        connect(b, &QToolButton::clicked, this, [this, action = std::move(action)] { command(action); });
    };
    on(bZoomIn, [this] { zoomBy(1); });
    on(bZoomOut, [this] { zoomBy(-1); });
    on(bPageWidth, [this] { setZoom(tzPageWidth); });
    on(bWholePage, [this] { setZoom(tzWholePage); });
    on(bFirst, [this] { goToPage(1); });
    on(bPrior, [this] {
        if (bPrior->isEnabled())
            goToPage(preview_.CurrentPreviewPage - 1);
    });
    on(bNext, [this] {
        if (bNext->isEnabled())
            goToPage(preview_.CurrentPreviewPage + 1);
    });
    on(bLast, [this] { goToPage(PageCount()); });
    on(bRulers, [this] { toggleRulers(); });
    on(bGrid, [this] { toggleGrid(); });
    on(bMargins, [this] { toggleMargins(); });
    on(bPrint, [this] { print(); });
    on(bPdf, [this] { exportPdf(false); });
    on(bJpg, [this] { exportJpg(false); });
    // A plain click on the email button attaches a PDF; its menu offers PDF or JPG.
    on(bEmail, [this] { exportPdf(true); });
    connect(mnuPDFEmail, &QAction::triggered, this, [this] { command([this] { exportPdf(true); }); });
    connect(mnuJPGEmail, &QAction::triggered, this, [this] { command([this] { exportJpg(true); }); });
    // Goes through closeEvent, which refuses to close while sending.
    connect(bClose, &QToolButton::clicked, this, &QWidget::close);
}

void TPrintPreviewForm::command(const std::function<void()>& action)
{
    if (!sending_)
        desktop::RunGuarded(action);
}

int TPrintPreviewForm::PageCount() const
{
    return preview_.Printer() ? preview_.Printer()->PageCount() : 0;
}

QSize TPrintPreviewForm::pageUnits() const
{
    TdsPrinter* printer = preview_.Printer();
    const int page = preview_.CurrentPreviewPage;
    // A page outside the document falls back to the page settings; without an engine the empty
    // size makes PreviewBoxSize return 0 by 0.
    if (!printer || page < 1 || page > printer->PageCount())
        return printer ? QSize(printer->PageSettings().GetPageWidth(), printer->PageSettings().GetPageHeight())
                       : QSize();
    const TdsPage& shown = printer->Pages()[page - 1];
    return QSize(shown.PageWidth(), shown.PageHeight());
}

int TPrintPreviewForm::screenPpi() const
{
    return preview_.ScreenPixelsPerInch > 0 ? preview_.ScreenPixelsPerInch : logicalDpiX();
}

void TPrintPreviewForm::PreparePage()
{
    // Cleared first, so a page that fails to prepare leaves nothing stale on screen.
    prepared_.reset();
    sheet_ = QImage();
    PaintBox1->update();
    TdsPrinter& printer = *preview_.Printer();
    // Example: page 9 of 5 becomes 5; a document with no pages shows page 1.
    preview_.CurrentPreviewPage = std::clamp(preview_.CurrentPreviewPage, 1, std::max(printer.PageCount(), 1));
    printer.PrintBackground = true;
    prepared_ = printer.PreparePage(nullptr, preview_.CurrentPreviewPage);
}

void TPrintPreviewForm::UpdateNavigation()
{
    const int page = preview_.CurrentPreviewPage;
    bFirst->setEnabled(page > 1);
    bPrior->setEnabled(page > 1);
    // With no pages PageCount is 0, so Next and Last stay disabled.
    bNext->setEnabled(page < PageCount());
    bLast->setEnabled(page < PageCount());
    pageText_ = TranslateString(QStringLiteral("Page")) + u' ' + QString::number(page) + u' ' +
                TranslateString(QStringLiteral("of")) + u' ' + QString::number(PageCount());
    StatusBar1->update();
}

void TPrintPreviewForm::goToPage(int Page)
{
    preview_.CurrentPreviewPage = Page;
    // The page text and buttons follow even when the page fails to prepare.
    struct Refresh {
        TPrintPreviewForm* form;
        // Runs when goToPage leaves, even by an exception from PreparePage, which still reaches
        // the caller.
        ~Refresh()
        {
            form->UpdateNavigation();
            form->LayoutPage();
        }
    } refresh{this};
    PreparePage();
}

void TPrintPreviewForm::setZoom(TZoom Zoom)
{
    preview_.Zoom = Zoom;
    LayoutPage();
}

void TPrintPreviewForm::zoomBy(int Direction)
{
    const int p = preview_.ZoomPercent();
    preview_.Zoom = tzZoomPercent;
    // Steps of a quarter: 100 becomes 125 then 156 going in, and 75 then 57 going out; a result of
    // 10 or less or 500 or more is refused, e.g. 400 + 100 leaves 400.
    preview_.SetZoomPercent(Direction > 0 ? p + p / 4 : p - p / 4);
    LayoutPage();
}

void TPrintPreviewForm::LayoutPage()
{
    const TPreviewBox box =
        PreviewBoxSize(preview_.Zoom, preview_.ZoomPercent(), ScrollBox1->maximumViewportSize(), pageUnits(), screenPpi());
    // Whole-page and page-width store the percent they reached, so zooming in or out continues
    // from what is shown.
    if (preview_.Zoom != tzZoomPercent)
        preview_.SetZoomPercent(box.ZoomPercent);
    // Not painted while it changes size.
    PaintBox1->OnPaint = nullptr;
    PaintBox1->resize(box.Width, box.Height);
    // The holder is 10 px wider than the page, which leaves a strip to its right.
    ScrollBox1->widget()->resize(box.Width + 10, box.Height);
    PaintBox1->OnPaint = [this](QPainter& p) { paintPage(p); };
    // Zooming out stops once the page is 300 px high or less.
    bZoomOut->setEnabled(box.Height > 300);
    const QSize units = pageUnits();
    // Units are tenths of a millimetre here, so 2100 sets the ruler end to 210 mm.
    HRuler->SetRulerEnd(roundedDiv(units.width() / 10.0));
    VRuler->SetRulerEnd(roundedDiv(units.height() / 10.0));
    placeRulers();
    PaintBox1->update();
}

void TPrintPreviewForm::placeRulers()
{
    const int w = PaintBox1->width();
    const int h = PaintBox1->height();
    // The horizontal ruler starts after the 38 px corner and moves left as the page scrolls; both
    // rulers are 3 px shorter than the page.
    HRuler->setGeometry(kRulerPanelShown - ScrollBox1->horizontalScrollBar()->value(), 0, std::max(w - 3, 0),
                        pHorz->height());
    VRuler->setGeometry(0, -ScrollBox1->verticalScrollBar()->value(), pVert->width(), std::max(h - 3, 0));
    pCorner->raise();
}

void TPrintPreviewForm::toggleRulers()
{
    preview_.ShowRulers = bRulers->isChecked();
    const int size = preview_.ShowRulers ? kRulerPanelShown : kRulerPanelHidden;
    pHorz->setFixedHeight(size);
    // Unlike the constructor, the vertical panel gets the same thickness as the horizontal one
    // here.
    pVert->setFixedWidth(size);
    HRuler->setVisible(preview_.ShowRulers);
    VRuler->setVisible(preview_.ShowRulers);
    lblUnits->setVisible(preview_.ShowRulers);
    // Applies the new panel sizes now, so LayoutPage reads the viewport size that results from
    // them.
    layout()->activate();
    bRulers->setToolTip(TranslateString(preview_.ShowRulers ? QStringLiteral("Hide ruler") : QStringLiteral("Show ruler")));
    LayoutPage();
}

void TPrintPreviewForm::toggleGrid()
{
    preview_.ShowGrid = bGrid->isChecked();
    bGrid->setToolTip(TranslateString(preview_.ShowGrid ? QStringLiteral("Hide grid") : QStringLiteral("Show grid")));
    PaintBox1->update();
}

void TPrintPreviewForm::toggleMargins()
{
    bMargins->setToolTip(
        TranslateString(bMargins->isChecked() ? QStringLiteral("Hide margins") : QStringLiteral("Show margins")));
    PaintBox1->update();
    StatusBar1->update();
}

void TPrintPreviewForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placing the window and the first layout happen only on the first show.
    if (laidOut_)
        return;
    laidOut_ = true;
    bPrint->setEnabled(preview_.Printer()->PrintersInstalled());
    if (preview_.ShowMaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect place;
        if (preview_.MainWindowGeometry) {
            place = preview_.MainWindowGeometry();
        } else {
            // When several main windows are visible, the last one in the list sets the place.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow*>(top) && top->isVisible())
                    place = top->geometry();
        }
        // With no geometry found the window keeps its size.
        if (place.isValid())
            setGeometry(place);
    }
    LayoutPage();
    ScrollBox1->setFocus();
}

void TPrintPreviewForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (laidOut_)
        LayoutPage();
}

void TPrintPreviewForm::closeEvent(QCloseEvent* event)
{
    if (sending_) {
        // Ignoring the event keeps the window open while a job is sent.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TPrintPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == ScrollBox1 || watched == ScrollBox1->viewport()))
        return handleKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::Wheel && watched == ScrollBox1->viewport()) {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        // Only the direction counts: every wheel event scrolls 10 single steps, and a zero
        // vertical delta scrolls down.
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? -1 : 1;
        bar->setValue(bar->value() + notches * 10 * bar->singleStep());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPrintPreviewForm::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool TPrintPreviewForm::handleKey(QKeyEvent* event)
{
    // Every key is swallowed while a job is sent.
    if (sending_)
        return true;
    const auto clickIf = [](QToolButton* b) {
        if (b->isEnabled())
            b->click();
    };
    const auto scroll = [](QScrollBar* bar, int steps) { bar->setValue(bar->value() + steps * bar->singleStep()); };
    const int key = event->key();
    if (event->modifiers() & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_E: bPdf->click(); break;
        case Qt::Key_H: clickIf(bWholePage); break;
        case Qt::Key_P: clickIf(bPrint); break;
        case Qt::Key_W: clickIf(bPageWidth); break;
        default: break;
        }
        // Every Ctrl combination is consumed, used or not.
        return true;
    }
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_PageUp: clickIf(bPrior); return true;
    case Qt::Key_PageDown: clickIf(bNext); return true;
    case Qt::Key_Home: clickIf(bFirst); return true;
    case Qt::Key_End: clickIf(bLast); return true;
    case Qt::Key_Left: scroll(ScrollBox1->horizontalScrollBar(), -2); return true;
    case Qt::Key_Right: scroll(ScrollBox1->horizontalScrollBar(), 2); return true;
    case Qt::Key_Up: scroll(ScrollBox1->verticalScrollBar(), -2); return true;
    case Qt::Key_Down: scroll(ScrollBox1->verticalScrollBar(), 2); return true;
    case Qt::Key_Plus:
        // Only the keypad plus and minus zoom; the others go on to normal handling.
        if (!keypad)
            return false;
        clickIf(bZoomIn);
        return true;
    case Qt::Key_Minus:
        if (!keypad)
            return false;
        clickIf(bZoomOut);
        return true;
    // False lets keyPressEvent pass the key to QWidget.
    default: return false;
    }
}

void TPrintPreviewForm::pageMouseMove(QMouseEvent* event)
{
    // Positions are paint-box pixels, the same coordinates the rulers cover.
    const QPoint at = event->position().toPoint();
    HRuler->ShowPosition(at.x());
    VRuler->ShowPosition(at.y());
}

void TPrintPreviewForm::pageMouseDown(QMouseEvent* event)
{
    // A right click zooms out one step, a left click hits a special object or zooms in one step,
    // and other buttons do nothing.
    command([this, event] {
        if (event->button() == Qt::RightButton) {
            if (bZoomOut->isEnabled())
                zoomBy(-1);
            return;
        }
        if (event->button() != Qt::LeftButton)
            return;
        const QSize units = pageUnits();
        const int w = std::max(PaintBox1->width(), 1);
        const int h = std::max(PaintBox1->height(), 1);
        // Converts the click from box pixels to page units, e.g. x 200 in a 421 px A4 box gives
        // round(200 × 2100 / 421) = 998.
        const QPoint at(roundedDiv(event->position().x() * units.width() / w),
                        roundedDiv(event->position().y() * units.height() / h));
        TdsPrinter& printer = *preview_.Printer();
        const int page = preview_.CurrentPreviewPage;
        if (page >= 1 && page <= printer.PageCount()) {
            for (const auto& object : printer.Pages()[page - 1].SpecialObjects) {
                // The first object whose rectangle holds the point is clicked, then the same page
                // is prepared and shown again without zooming.
                if (QRect(object->Left, object->Top, object->Width, object->Height).contains(at)) {
                    object->Click();
                    goToPage(preview_.CurrentPreviewPage);
                    return;
                }
            }
        }
        // A left click that hits no object zooms in one step.
        zoomBy(1);
    });
}

} // namespace vornal
