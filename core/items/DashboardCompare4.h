/*
 * Declares the four-value comparison item as a data set item. It holds four field-name strings and
 * two colours, and both colours start at clBlack. The static KindName, KindDescription and
 * KindImageIndex functions describe the kind without needing an instance.
 */
#pragma once
// The four-value comparison kind.
#include "Colors.h"
#include "DashboardDataset.h"

namespace vornal {

class TDashboardCompare4 : public TDashboardDataset {
    VORNAL_CLASS(TDashboardCompare4, TDashboardDataset)

    explicit TDashboardCompare4(TComponent* owner = nullptr);

    // Four fields of the current row, each shown with its name as caption.
    const QString& Field1() const { return field1_; }
    // The setters store the name as given; nothing here checks that the field exists in the query.
    void SetField1(const QString& v) { field1_ = v; }
    const QString& Field2() const { return field2_; }
    void SetField2(const QString& v) { field2_ = v; }
    const QString& Field3() const { return field3_; }
    void SetField3(const QString& v) { field3_ = v; }
    const QString& Field4() const { return field4_; }
    void SetField4(const QString& v) { field4_ = v; }
    TColor Color1() const { return color1_; }
    void SetColor1(TColor v) { color1_ = v; }
    TColor Color2() const { return color2_; }
    void SetColor2(TColor v) { color2_ = v; }

    // The kind name is a fixed string, so it must stay unchanged for the kind to be looked up by
    // this name.
    static QString KindName() { return QStringLiteral("Compare4"); }
    static QString KindDescription() { return QStringLiteral("Compare four values of data from SQL server."); }
    static int KindImageIndex() { return 7; }

    // Copies the fields and colours after the base class has copied the SQL.
    void AssignSettings(const TDashboardItem* Source) override;
    // The kind has no JSON description.
    QString GetJSON() override { AbstractError(); }

private:
    QString field1_;
    QString field2_;
    QString field3_;
    QString field4_;
    TColor color1_ = clBlack;
    TColor color2_ = clBlack;
};

} // namespace vornal
