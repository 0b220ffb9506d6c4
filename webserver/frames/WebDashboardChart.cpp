#include "WebDashboardChart.h"

#include "ChartBuilder.h"
#include "ChartPainter.h"

namespace vornal::web {

TChartFrame::TChartFrame(IWebFramePanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    setBorderWidth(0);
    chart_ = add<Image>();
}

void TChartFrame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    chart_->setName(name() + QStringLiteral("IWChart"));
    chart_->setBounds(0, 0, width(), height());
}

void TChartFrame::ShowChart(ChartItemSettings Settings, TDataSet* Data)
{
    // The web keeps the bottom axis labels level; a line's labels put its
    // points in their slots.
    Settings.labelsAngle = 0;
    Settings.lineXAlways = false;
    ChartDescription chart = BuildChartDescription(Settings, Data);
    const QSize size(width(), height());
    if (last_.Same(chart, size))
        return;
    chart_->setPicture(renderChartPng(chart, size));
    last_.Remember(std::move(chart), size);
}

} // namespace vornal::web
