/*
 * Test helpers that create the SQLite facts, write the ETL text and run the built tool as a child
 * process. A test writes its folder with WriteSalesFacts and WriteText, runs RunTool on the ETL
 * file, then reads the results back with ReadBytes. Failures inside the helpers are reported as
 * gtest failures of the calling test.
 */
#include "OlapFixture.h"
#include "TestPaths.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vornal::olap::test {

// An ASSERT here returns from this helper only; the calling test goes on unless it checks for the
// fatal failure.
void ExecSql(const QString& database, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs each statement in sql in turn, stops at the first error and allocates that
    // error's text into error.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    // The message is copied before it is freed, and the database is closed before the final
    // assertion, so a failing statement still releases both.
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

void WriteSalesFacts(const QString& database)
{
    // Rows 3, 6 and 8 have a NULL qty, and East/Cocoa's only row is one of them, so that group has
    // no quantity at all.
    ExecSql(database, QStringLiteral(
        "CREATE TABLE facts (region TEXT, product TEXT, year INTEGER, amount REAL, qty INTEGER);"
        "INSERT INTO facts VALUES"
        " ('North', 'Tea', 2023, 10.5, 1), ('North', 'Tea', 2024, 20.0, 2),"
        " ('North', 'Coffee', 2023, 7.25, NULL), ('North', 'Coffee', 2024, 3.0, 4),"
        " ('South', 'Tea', 2023, 12.0, 3), ('South', 'Coffee', 2023, 8.0, NULL),"
        " ('South', 'Cocoa', 2024, 15.5, 5), ('East', 'Cocoa', 2023, 4.75, NULL),"
        " ('East', 'Tea', 2024, 9.0, 6), ('East', 'Tea', 2024, 1.0, 2),"
        " ('West', 'Coffee', 2022, 30.0, 10), ('West', 'Cocoa', 2024, -2.5, 1);"));
}

QString SalesEtlText(const QString& cubeFile)
{
    return QStringLiteral("; the test cube\n"
                          "[Cube]\nName=Sales\nFile=%1\nRows=Region\nColumns=Year\n"
                          "[Source]\nDatabase=facts.db\n"
                          "SQL=SELECT region AS Region, product, year, amount, qty FROM facts\n"
                          "[Dimensions]\nRegion=Region\nProduct=product\nYear=year\n"
                          "[Measures]\nAmount=amount,Sum\nLowest=amount,Min\nHighest=amount,Max\n"
                          "Mean=amount,Average\nQuantity=qty,Sum\nOrders=qty,Count\n")
        .arg(cubeFile);
}

void WriteText(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    // Truncate lets the same file be rewritten with shorter text without a tail of the longer one
    // left behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    // A missing or unreadable file gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ToolRun RunTool(const QString& etlFile)
{
    QProcess tool;
    tool.start(QStringLiteral(VORNAL_OLAP_TOOL_PATH), {etlFile});
    // Waits at most 60 seconds; on a timeout the failure is recorded but whatever was gathered is
    // still returned.
    EXPECT_TRUE(tool.waitForFinished(60000));
    // A crash maps to -1 so it never reads as success; standard error is decoded from the local
    // 8-bit encoding, as the tool writes it.
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromLocal8Bit(tool.readAllStandardError())};
}

} // namespace vornal::olap::test
