#pragma once
// The main window showing a dashboard over a small SQLite file, opened from a
// project file as the user opens it; and the web frame of a copy of an item,
// drawn at a given size, to set beside the desktop's picture.
#include "DashboardCanvas.h"
#include "DashboardPanel.h"
#include "DesignerTestSupport.h"
#include "FMain.h"
#include "ProjectText.h"
#include "WebDashboardFrame.h"
#include "WebDashboards.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::test {

// A copy of the item shown by its web frame in a web panel of its own.
class WebTwin {
public:
    // The frame takes that size and draws the copy.
    WebTwin(const TDashboardItem& Item, QSize FrameSize);
    ~WebTwin();

    web::TWebDashboardFrame* Frame() const { return panel_->frame(); }
    // The chart's or the gauge's picture.
    QImage Picture() const;

private:
    std::unique_ptr<TDashboardItem> item_;
    std::unique_ptr<web::TDashboardPanel> panel_;
};

// Tables: sales (region, amount, units; 4 rows), shares (name, share: 5, 5,
// 90), trend (name, x, y: A 1 10, B 2 30, C 10 20) and compare (id, a, b, c,
// d: 1 30 10 20 0, 2 all 0, 3 5 5 5 5).
class FramesFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens a dashboard of these panels over the database "Sales".
    void Open(const QList<TestPanel>& Panels, const QStringList& Variables = {});
    desktop::TDashboard& Dashboard() const { return *form->Dashboard(); }
    desktop::TDashboardPanel* Panel(int Index) const;
    template <class TFrame>
    TFrame* FrameOf(int Index) const
    {
        desktop::TDashboardPanel* panel = Panel(Index);
        return panel ? dynamic_cast<TFrame*>(panel->Frame()) : nullptr;
    }

    QTemporaryDir dir;
    QString databaseFile;
    TScriptedFileDialogs dialogs;
    std::unique_ptr<desktop::TMainForm> form;
};

// Pixels of the two images whose colours differ by more than Tolerance in a
// channel; every pixel when the sizes differ.
int DifferingPixels(const QImage& a, const QImage& b, int Tolerance = 0);

// The widget as it shows on the screen.
QImage Grabbed(QWidget* widget);

} // namespace vornal::test
