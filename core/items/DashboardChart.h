#pragma once
// Base of the bar, horizontal-bar and line kinds, and of their series.
#include "Colors.h"
#include "DashboardDataset.h"
#include "DashboardEnums.h"

#include <vector>

namespace vornal {

class TDashboardChart;

// One series of a chart item. The fields are shared; each series class
// publishes the ones its chart uses.
class TDashboardChartSeries : public TComponent {
    VORNAL_CLASS(TDashboardChartSeries, TComponent)

    explicit TDashboardChartSeries(TComponent* owner = nullptr);
    ~TDashboardChartSeries() override;

    // The value field.
    const QString& YValues() const { return yValues_; }
    void SetYValues(const QString& v) { yValues_ = v; }
    // The x-value field.
    const QString& XValues() const { return xValues_; }
    void SetXValues(const QString& v) { xValues_ = v; }
    // A label field, used instead of XValues when set.
    const QString& XLabels() const { return xLabels_; }
    void SetXLabels(const QString& v) { xLabels_ = v; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& v) { title_ = v; }
    // A fixed colour; clNone: the chart's automatic colour.
    TColor Color() const { return color_; }
    void SetColor(TColor v) { color_ = v; }

    TDashboardChart* Chart() const { return chart_; }

    // Copies the settings of another series; anything else cannot be assigned.
    void Assign(const TPersistent* source) override;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    // Read inside a chart: appends itself to that chart's series (once).
    void SetParentComponent(TComponent* parent) override;

private:
    friend class TDashboardChart;
    QString yValues_;
    QString xValues_;
    QString xLabels_;
    QString title_;
    TColor color_ = clNone;
    TDashboardChart* chart_ = nullptr;
};

class TDashboardChart : public TDashboardDataset {
    VORNAL_CLASS(TDashboardChart, TDashboardDataset)

    explicit TDashboardChart(TComponent* owner = nullptr);
    ~TDashboardChart() override;

    bool Legend() const { return legend_; }
    void SetLegend(bool v) { legend_ = v; }
    TLegendTextStyle LegendTextStyle() const { return legendTextStyle_; }
    void SetLegendTextStyle(TLegendTextStyle v) { legendTextStyle_ = v; }
    const QString& XLabel() const { return xLabel_; }
    void SetXLabel(const QString& v) { xLabel_ = v; }
    const QString& YLabel() const { return yLabel_; }
    void SetYLabel(const QString& v) { yLabel_ = v; }
    bool View3D() const { return view3D_; }
    void SetView3D(bool v) { view3D_ = v; }
    // Angle of the bottom-axis labels.
    int LabelsAngle() const { return labelsAngle_; }
    void SetLabelsAngle(int v) { labelsAngle_ = v; }

    // In display order; written as the chart's children.
    const std::vector<TDashboardChartSeries*>& Series() const { return series_; }
    // A series of the kind's class with that owner, not yet in Series.
    virtual TDashboardChartSeries* CreateSeries(TComponent* Owner) = 0;
    // One JSON object per series, separated by ",".
    virtual QString GetSeriesJSON();
    // Appends the series (once); it leaves the list when it is freed.
    void AddSeries(TDashboardChartSeries* series);
    void RemoveSeries(TDashboardChartSeries* series);
    // Frees every series.
    void ClearSeries();

    // The chart settings and copies of the source's series.
    void AssignSettings(const TDashboardItem* Source) override;
    void GetChildren(const TGetChildProc& proc, const TComponent* root) const override;

protected:
    // {"type": kind,"series":[...],"data":[rows]}
    QString ChartJSON(const QString& kindName);

private:
    bool legend_ = false;
    TLegendTextStyle legendTextStyle_ = ltsPlain;
    QString xLabel_;
    QString yLabel_;
    bool view3D_ = false;
    int labelsAngle_ = 0;
    std::vector<TDashboardChartSeries*> series_;
};

} // namespace vornal
