// Reads arbitrary text as a dashboard project file, strictly and leniently;
// only the readers' own exceptions may come out.
#include "DashboardFile.h"
#include "DashboardHeadless.h"
#include "DashboardItemKinds.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        vornal::RegisterDashboardItemKinds();
        vornal::headless::RegisterHeadlessDashboardClasses();
        return true;
    }();
    (void)registered;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    for (const auto mode : {vornal::TProjectReading::Strict, vornal::TProjectReading::Lenient}) {
        vornal::headless::TDashboard root;
        try {
            vornal::ReadDashboard(root, lines, mode);
        } catch (const vornal::Exception&) {
        }
    }
    return 0;
}
