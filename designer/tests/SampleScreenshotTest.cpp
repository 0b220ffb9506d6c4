// The sample sales overview opened in the designer as a user opens it, and a
// screenshot of the window written into the build folder.
#include "DashboardCanvas.h"
#include "DashboardPanel.h"
#include "DesignerTestSupport.h"
#include "FMain.h"
#include "FrmDashboard.h"
#include "TestFolders.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace vornal {
namespace {

// The form gets the sample path in its start-up list, as if it had been named on the command line.
TEST(SampleScreenshot, TheSalesOverviewShowsItsChartsGaugeComparisonAndFilter)
{
    test::TestFolders folders;
    // The settings point at the samples folder that the build copies into its binary directory.
    folders.WriteSettings(QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/"));
    test::TScriptedFileDialogs dialogs;
    desktop::TMainForm form(QStringList{QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/SalesOverview.vdash")},
                            &dialogs);
    form.show();
    // Running pending events lets the shown form finish laying out its panels before they are
    // checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.StartedWithFile());

    int drawn = 0;
    for (desktop::TDashboardPanel* panel : form.Dashboard()->DesktopPanels()) {
        SCOPED_TRACE(panel->Item()->Name().toStdString());
        EXPECT_EQ(panel->ErrorLabel(), nullptr);
        // A panel without a frame adds nothing, so drawn counts only the panels that built one.
        drawn += panel->Frame() != nullptr;
    }
    EXPECT_EQ(drawn, 6) << "text, gauge, line, bar, comparison and filter";

    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Pixels with saturation above 150 of 255 come from the charts' colours, not from the window's
    // greys.
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            coloured += QColor(shot.pixel(x, y)).hsvSaturation() > 150;
    EXPECT_GT(coloured, 2000);
    EXPECT_TRUE(shot.save(QStringLiteral(VORNAL_BINARY_DIR "/designer-screenshot.png")));
}

} // namespace
} // namespace vornal
