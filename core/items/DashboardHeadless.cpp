/*
 * Describes the viewless root and panel classes, which add no properties, and registers both for
 * streaming.
 */
#include "DashboardHeadless.h"

#include "ClassRegistry.h"

namespace vornal::headless {

const TClassInfo& TDashboard::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboard>();
    return info;
}

const TClassInfo& TDashboardPanel::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardPanel>();
    return info;
}

void RegisterHeadlessDashboardClasses()
{
    RegisterClass<TDashboard>();
    RegisterClass<TDashboardPanel>();
}

} // namespace vornal::headless
