#pragma once
// The filter kind: its frame shows an editor for every variable with Prompt set.
#include "DashboardItem.h"

namespace vornal {

class TDashboardFilter : public TDashboardItem {
    VORNAL_CLASS(TDashboardFilter, TDashboardItem)

    explicit TDashboardFilter(TComponent* owner = nullptr) : TDashboardItem(owner) {}

    static QString KindName() { return QStringLiteral("Filter"); }
    static QString KindDescription() { return QStringLiteral("Filter fields will be shown on this dashboard"); }
    static int KindImageIndex() { return 8; }

    void Open() override {}
    void Close() override {}
    bool AffectsFilters() const override { return true; }
    QString GetJSON() override { AbstractError(); }
};

} // namespace vornal
