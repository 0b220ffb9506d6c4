#pragma once
// A dashboard project for the benchmarks that open a grid item on a SQLite file.
#include "ConnectionSQLite.h"
#include "DashboardGrid.h"
#include "DashboardHeadless.h"
#include "DashboardItemKinds.h"
#include "DashboardProject.h"
#include "RegConnections.h"

namespace vornal::bench {

// The database "Sales" on the file and a grid item over it, as a dashboard has them.
struct SqliteGridDashboard {
    TComponent owner; // owns the item; freed after the project
    TDashboardProject project;
    TDashboardGrid* item = nullptr;

    // The connection types and item kinds a project is read with; once, before the first dashboard.
    static void RegisterClasses()
    {
        RegisterConnections();
        RegisterDashboardItemKinds();
        headless::RegisterHeadlessDashboardClasses();
    }

    SqliteGridDashboard(const QString& fileName, const QString& caption, const QString& sql)
    {
        TDashboardDatabase* database = project.Databases()->Add();
        database->SetDatabaseName("Sales");
        database->SetConnectionType("TConnectionSQLite");
        static_cast<TConnectionSQLite*>(database->Connection())->DatabaseName = fileName;
        database->Connect();
        item = new TDashboardGrid(&owner);
        item->SetCaption(caption);
        item->SetDatabase("Sales");
        item->SQL()->SetText(sql);
        item->SetProject(&project);
    }
};

} // namespace vornal::bench
