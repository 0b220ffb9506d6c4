/*
 * Declares the pie kind: a dataset item whose slices take their sizes from the Values field and
 * their names from the Labels field, with legend, 3D and slice-label settings.
 */
#pragma once
// The pie chart kind.
#include "DashboardDataset.h"
#include "DashboardEnums.h"

namespace vornal {

// It takes its query and rows from TDashboardDataset; the pie adds only display settings.
class TDashboardPie : public TDashboardDataset {
    VORNAL_CLASS(TDashboardPie, TDashboardDataset)

    explicit TDashboardPie(TComponent* owner = nullptr);

    // The value field and the label field.
    const QString& Values() const { return values_; }
    void SetValues(const QString& v) { values_ = v; }
    const QString& Labels() const { return labels_; }
    void SetLabels(const QString& v) { labels_ = v; }
    // Whether a legend is shown; off by default.
    bool Legend() const { return legend_; }
    void SetLegend(bool v) { legend_ = v; }
    // The legend text style, ltsPlain by default.
    TLegendTextStyle LegendTextStyle() const { return legendTextStyle_; }
    void SetLegendTextStyle(TLegendTextStyle v) { legendTextStyle_ = v; }
    // Pulls the largest slice out.
    bool ExplodeBiggest() const { return explodeBiggest_; }
    void SetExplodeBiggest(bool v) { explodeBiggest_ = v; }
    // Draws the pie in three dimensions; off by default.
    bool View3D() const { return view3D_; }
    void SetView3D(bool v) { view3D_ = v; }
    // Above 0: slices smaller than this percentage of the total show no value label.
    double HidePercent() const { return hidePercent_; }
    void SetHidePercent(double v) { hidePercent_ = v; }

    static QString KindName() { return QStringLiteral("Pie"); }
    static QString KindDescription() { return QStringLiteral("Make a pie chart with data from SQL server"); }
    static int KindImageIndex() { return 1; }

    void AssignSettings(const TDashboardItem* Source) override;
    QString GetJSON() override;

private:
    QString values_;
    QString labels_;
    bool legend_ = false;
    TLegendTextStyle legendTextStyle_ = ltsPlain;
    bool explodeBiggest_ = false;
    bool view3D_ = false;
    // The default of 0 leaves every slice's value label in place.
    double hidePercent_ = 0;
};

} // namespace vornal
