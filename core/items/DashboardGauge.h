#pragma once
// The gauge kind: one to three needles over a scale.
#include "Colors.h"
#include "DashboardDataset.h"

namespace vornal {

class TDashboardGauge : public TDashboardDataset {
    VORNAL_CLASS(TDashboardGauge, TDashboardDataset)

    explicit TDashboardGauge(TComponent* owner = nullptr);

    // The main needle's field; Field2 and Field3 add needles when set.
    const QString& Field() const { return field_; }
    void SetField(const QString& v) { field_ = v; }
    const QString& Field2() const { return field2_; }
    void SetField2(const QString& v) { field2_ = v; }
    const QString& Field3() const { return field3_; }
    void SetField3(const QString& v) { field3_ = v; }
    int Min() const { return min_; }
    void SetMin(int v) { min_ = v; }
    int Max() const { return max_; }
    void SetMax(int v) { max_ = v; }
    TColor Color1() const { return color1_; }
    void SetColor1(TColor v) { color1_ = v; }
    TColor Color2() const { return color2_; }
    void SetColor2(TColor v) { color2_ = v; }
    TColor Color3() const { return color3_; }
    void SetColor3(TColor v) { color3_ = v; }

    static QString KindName() { return QStringLiteral("Gauge"); }
    static QString KindDescription() { return QStringLiteral("Value presented in a gauge."); }
    static int KindImageIndex() { return 2; }

    // The current row's value of Field2 (N = 2), Field3 (N = 3) or Field;
    // raises the data set's field-not-found error for a field it lacks.
    double GetFieldValue(int N) const;

    void AssignSettings(const TDashboardItem* Source) override;
    QString GetJSON() override;

private:
    QString field_;
    QString field2_;
    QString field3_;
    int min_ = 0;
    int max_ = 100;
    TColor color1_ = clRed;
    TColor color2_ = clGreen;
    TColor color3_ = clYellow;
};

} // namespace vornal
