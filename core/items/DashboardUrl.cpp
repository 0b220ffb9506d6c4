/*
 * Publishes the Url kind's one property and copies the URL between items of that kind.
 */
#include "DashboardUrl.h"

namespace vornal {

const TClassInfo& TDashboardUrl::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardUrl>(
        [](TPropertyBuilder<TDashboardUrl>& p) { p.String("Url", &TDashboardUrl::Url, &TDashboardUrl::SetUrl); });
    return info;
}

void TDashboardUrl::AssignSettings(const TDashboardItem* Source)
{
    // A source of another kind leaves the URL unchanged.
    if (auto* source = dynamic_cast<const TDashboardUrl*>(Source))
        url_ = source->url_;
}

} // namespace vornal
