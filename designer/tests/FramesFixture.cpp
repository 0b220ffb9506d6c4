/*
 * Opens dashboards in the desktop main window over a temporary SQLite file, and draws a separate
 * web copy of an item so tests can set the two pictures side by side. SetUpTestSuite registers
 * which web frame class draws each dashboard item class. SetUp writes the shared tables into a
 * fresh database file and shows the main form; Open then writes a project file naming that
 * database and has the form open it. WebTwin clones an item into a standalone web panel sized to a
 * desktop frame and returns the frame's PNG picture, which DifferingPixels compares with a Grabbed
 * widget image.
 */
#include "FramesFixture.h"

#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardDataset.h"
#include "DashboardGauge.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "FakeConnection.h"
#include "WebDashboardBar.h"
#include "WebDashboardCompare4.h"
#include "WebDashboardGauge.h"
#include "WebDashboardHBar.h"
#include "WebDashboardLine.h"
#include "WebDashboardPie.h"
#include "dsMsgBox.h"

#include <QCoreApplication>

namespace vornal::test {

namespace {

// In shares one row dominates two equal ones; in compare, row 2 is all zeros and row 3 has four
// equal values.
const QString kTables = QStringLiteral(R"(
CREATE TABLE sales (region TEXT, amount REAL, units INTEGER);
INSERT INTO sales VALUES ('North', 120.5, 12), ('South', 80.25, 8), ('East', 40, 4), ('West', 10, 1);
CREATE TABLE shares (name TEXT, share REAL);
INSERT INTO shares VALUES ('A', 5), ('B', 5), ('C', 90);
CREATE TABLE trend (name TEXT, x REAL, y REAL);
INSERT INTO trend VALUES ('A', 1, 10), ('B', 2, 30), ('C', 10, 20);
CREATE TABLE compare (id INTEGER, a REAL, b REAL, c REAL, d REAL);
INSERT INTO compare VALUES (1, 30, 10, 20, 0), (2, 0, 0, 0, 0), (3, 5, 5, 5, 5);
)");

} // namespace

WebTwin::WebTwin(const TDashboardItem& Item, QSize FrameSize)
{
    // newComponent builds a new instance of the source item's own runtime class, so the copy has
    // the same type as Item and takes its name, project and settings in the lines below.
    item_.reset(dynamic_cast<TDashboardItem*>(Item.ClassInfo().newComponent(nullptr)));
    item_->SetName(Item.Name());
    item_->SetProject(Item.Project());
    item_->AssignSettings(&Item);
    if (auto* query = dynamic_cast<TDashboardDataset*>(item_.get()))
        query->SetDatabase(static_cast<const TDashboardDataset&>(Item).Database());
    panel_ = std::make_unique<web::TDashboardPanel>();
    panel_->SetName(QStringLiteral("Twin"));
    panel_->SetItem(item_.get());
    // The panel is 2 px wider and 100 px taller than the frame, which is then given exactly
    // FrameSize: a 300x200 frame sits in a 302x300 panel.
    panel_->SetWidth(FrameSize.width() + 2);
    panel_->SetHeight(FrameSize.height() + 100);
    panel_->BuildView();
    // Frame() reads the panel's frame after BuildView and can be null, so bounds and drawing
    // happen only when a frame was built.
    if (web::TWebDashboardFrame* frame = Frame()) {
        frame->setBounds(0, 0, FrameSize.width(), FrameSize.height());
        // ItemChanged comes after setBounds, so the copy is drawn at its final size.
        frame->ItemChanged(item_.get());
    }
}

WebTwin::~WebTwin()
{
    // The panel keeps a raw pointer to item_, so it is released first; this is the same order the
    // reverse declaration order of the members would give.
    panel_.reset();
}

QImage WebTwin::Picture() const
{
    QByteArray png;
    // Only chart and gauge frames yield bytes; for any other frame png stays empty and fromData
    // returns a null QImage.
    if (auto* chart = dynamic_cast<web::TChartFrame*>(Frame()))
        png = chart->IWChart()->pictureBytes();
    else if (auto* gauge = dynamic_cast<web::TGaugeFrame*>(Frame()))
        png = gauge->Gauge()->pictureBytes();
    return QImage::fromData(png, "PNG");
}

void FramesFixture::SetUpTestSuite()
{
    web::RegisterWebDashboardClass<TDashboardGauge, web::TGaugeFrame>();
    web::RegisterWebDashboardClass<TDashboardPie, web::TPieFrame>();
    web::RegisterWebDashboardClass<TDashboardBar, web::TBarFrame>();
    web::RegisterWebDashboardClass<TDashboardHBar, web::THBarFrame>();
    web::RegisterWebDashboardClass<TDashboardLine, web::TLineFrame>();
    web::RegisterWebDashboardClass<TDashboardCompare4, web::TCompare4Frame>();
}

void FramesFixture::SetUp()
{
    // Clears the headless message-box record so each test sees only the boxes it raised itself.
    HeadlessMessageBoxes().clear();
    databaseFile = dir.filePath(QStringLiteral("frames.db"));
    CreateDatabaseFile(databaseFile, kTables);
    // The form gets the scripted dialogs, so file prompts during a test are answered from the
    // fixture and not by a user.
    form = std::make_unique<desktop::TMainForm>(QStringList(), &dialogs);
    form->show();
    QCoreApplication::processEvents();
}

void FramesFixture::TearDown()
{
    form.reset();
    HeadlessMessageBoxes().clear();
}

void FramesFixture::Open(const QList<TestPanel>& Panels, const QStringList& Variables)
{
    const QString file = dir.filePath(QStringLiteral("frames.vdash"));
    WriteBytes(file, DashboardText(QStringLiteral("TConnectionSQLite"),
                                   {QStringLiteral("Connection.DatabaseName = ") + ComponentString(databaseFile)},
                                   Variables, Panels));
    // Every call writes the same frames.vdash path, so a second Open in one test replaces the
    // first project file.
    form->OpenFile(file, false);
    QCoreApplication::processEvents();
}

desktop::TDashboardPanel* FramesFixture::Panel(int Index) const
{
    const auto panels = Dashboard().DesktopPanels();
    // An index past the end gives null, which FrameOf passes on as a null frame.
    return Index < int(panels.size()) ? panels[size_t(Index)] : nullptr;
}

int DifferingPixels(const QImage& a, const QImage& b, int Tolerance)
{
    // Different sizes count every pixel of the first image: a 10x20 image against any other size
    // gives 200.
    if (a.size() != b.size())
        return a.width() * a.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            // A pixel counts once if any of its three channels differs by more than Tolerance;
            // alpha is dropped by the RGB32 conversion. With Tolerance 2, (10,10,10) against
            // (12,13,10) counts, because green differs by 3.
            count += std::abs(qRed(p) - qRed(q)) > Tolerance || std::abs(qGreen(p) - qGreen(q)) > Tolerance ||
                     std::abs(qBlue(p) - qBlue(q)) > Tolerance;
        }
    return count;
}

QImage Grabbed(QWidget* widget)
{
    // RGB32 matches the format DifferingPixels converts to, so grabbed images compare directly
    // with web pictures.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace vornal::test
