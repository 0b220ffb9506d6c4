#pragma once
// Fixture of the model tests: a server folder with a small sales database,
// a project whose database "Sales" is connected to it, and the log.
#include "DashboardGrid.h"
#include "DashboardLog.h"
#include "DashboardProject.h"
#include "ErrorOf.h"
#include "FakeConnection.h"
#include "TestFolders.h"
#include "ExprTestSupport.h"
#include "QueryDataSet.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vornal {

using namespace vornal::test;

inline const char* kSalesScript = R"(
CREATE TABLE sales (id INTEGER, region TEXT, year INTEGER, amount REAL);
INSERT INTO sales VALUES (1, 'North', 2023, 10.5), (2, 'South', 2024, 20.25), (3, 'North', 2024, 30);
CREATE TABLE names (name TEXT);
INSERT INTO names VALUES ('kept');
)";

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterModelForTests();
        CreateDatabaseFile(folders.ServerFolder() + "sales.db", kSalesScript);
        LogSink = &log;
    }
    void TearDown() override { LogSink = nullptr; }

    // A database of the project on the sales file, written with the macro.
    TDashboardDatabase* AddSales(TDashboardProject& p, const QString& name = "Sales")
    {
        TDashboardDatabase* database = p.Databases()->Add();
        database->SetDatabaseName(name);
        database->SetConnectionType("TConnectionFake");
        Fake(database)->SetFileName("%DashboardsFolder%sales.db");
        return database;
    }
    static TConnectionFake* Fake(TDashboardDatabase* database)
    {
        return static_cast<TConnectionFake*>(database->Connection());
    }
    TDashboardVariable* AddVariable(const QString& name, TVariableType type, const QString& defaultExpr = {})
    {
        TDashboardVariable* variable = project.Variables()->Add();
        variable->SetVarName(name);
        variable->SetVarType(type);
        variable->SetDefaultExpr(defaultExpr);
        variable->SetExpression(name);
        return variable;
    }
    // A query item of the project on "Sales".
    template <class T = TDashboardGrid>
    T* AddItem(const QString& sql, const QString& caption = "Item")
    {
        auto* item = new T(&owner);
        item->SetCaption(caption);
        item->SetDatabase("Sales");
        item->SQL()->SetText(sql);
        item->SetProject(&project);
        return item;
    }
    // The values of one column over all rows.
    static QStringList Column(TDataSet& data, const QString& field)
    {
        QStringList values;
        for (data.First(); !data.Eof(); data.Next())
            values << data.FieldByName(field).AsString();
        return values;
    }

    TestFolders folders;
    TStringList log;
    TComponent owner; // owns the items; declared before the project, so freed after it
    TDashboardProject project;
};

} // namespace vornal
