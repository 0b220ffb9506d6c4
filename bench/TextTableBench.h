#pragma once
// What the text-file benchmarks share: the sales table of a CSV file for the
// text-file driver, and the sqlite3 shell importing a CSV file, their anchor.
#include "ConnectionTXT.h"

#include <QProcess>

#include <stdexcept>

namespace vornal::bench {

// The driver on folder, with sales.csv there as its table "sales":
// id, region, amount, note, with a header line.
inline void AddSalesTable(TConnectionTXT& driver, const QString& folder)
{
    driver.Database = folder;
    TTxtTable& table = *driver.Tables()->Add();
    table.FileName = QStringLiteral("sales.csv");
    table.Delimiter = u',';
    table.CsvFormat = true;
    table.Options.Include(tfoHeader);
    table.DecimalSeparator = u'.';
    table.Fields()->Add(QStringLiteral("id"), tdtInteger, 10);
    table.Fields()->Add(QStringLiteral("region"), tdtString, 3);
    table.Fields()->Add(QStringLiteral("amount"), tdtFloat, 8);
    table.Fields()->Add(QStringLiteral("note"), tdtString, 30);
}

// The sqlite3 shell importing the file into the in-memory table, then
// running the query; answers what the shell wrote.
inline QByteArray ImportWithShell(const QString& path, const QString& table, const QString& query)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:"), QStringLiteral(".mode csv"),
                                            QStringLiteral(".import ") + path + u' ' + table, query});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        throw std::runtime_error("sqlite3 failed: " + shell.readAllStandardError().toStdString());
    return shell.readAllStandardOutput();
}

} // namespace vornal::bench
