#pragma once
// A small fact table in a SQLite file and the ETL file over it, and a way to
// run the real OLAP tool on an ETL file.
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace vornal::olap::test {

// Runs SQL on a SQLite file (made when missing); fails the test on an error.
void ExecSql(const QString& database, const QString& sql);

// facts(region TEXT, product TEXT, year INTEGER, amount REAL, qty INTEGER):
// twelve rows, some quantities null, one group whose quantities are all null
// and member combinations that never occur.
void WriteSalesFacts(const QString& database);

// The ETL text over facts.db beside it: dimensions Region, Product, Year and
// measures over amount (Sum, Min, Max, Average) and qty (Sum, Count).
QString SalesEtlText(const QString& cubeFile = QStringLiteral("sales.cube"));

void WriteText(const QString& fileName, const QString& text);
QByteArray ReadBytes(const QString& fileName);

struct ToolRun {
    int exitCode = 0;
    QString errorOutput;
};
ToolRun RunTool(const QString& etlFile);

} // namespace vornal::olap::test
