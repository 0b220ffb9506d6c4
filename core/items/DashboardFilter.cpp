/*
 * Describes the filter kind for streaming; it adds no properties of its own.
 */
#include "DashboardFilter.h"

namespace vornal {

const TClassInfo& TDashboardFilter::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardFilter>();
    return info;
}

} // namespace vornal
