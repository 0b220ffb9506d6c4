#pragma once
// A dashboard over the table "towns" (name) of a database server: a filter of
// the variable Town ('Oslo') and a grid of the towns other than it.
#include "FrameTestSupport.h"

#include "DriverTestSupport.h"

namespace vornal::web::test {

// Creates the table with Oslo and Bergen through the connected driver.
inline void CreateTowns(TConnection& driver)
{
    driver.ExecSQL(QStringLiteral("CREATE TABLE towns (name VARCHAR(20))"), {});
    for (const char* town : {"Oslo", "Bergen"})
        driver.ExecSQL(QStringLiteral("INSERT INTO towns (name) VALUES ('%1')").arg(QLatin1String(town)), {});
}

// The project over the driver's settings; the filter is Dashboard1, the grid Dashboard2.
inline QByteArray TownsDashboard(const TConnection& driver)
{
    const QString grid = QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Towns"),
                                   QStringLiteral("SELECT name FROM towns WHERE name <> :Town"), {});
    const QString filter = QStringLiteral("    object Filter: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n");
    return vornal::test::DashboardText(
        driver.ClassName(), vornal::test::ConnectionLines(driver),
        {Variable(QStringLiteral("Town"), QStringLiteral("vtString"), true, QStringLiteral("'Oslo'"))},
        {{filter, 300, 120}, {grid, 300, 200}});
}

} // namespace vornal::web::test
