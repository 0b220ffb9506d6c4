// The OLAP tool on good and faulty ETL files: a faulty one gives its message
// and a non-zero exit, and leaves the old cube file as it was.
#include "CubeFile.h"
#include "OlapFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornal::olap {
namespace {

using namespace test;

// Each test gets a fresh temporary folder holding facts.db with the sales facts and a notes table,
// whose text column lets a case feed text into a measure.
class EtlTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test at once if the temporary folder could not be made.
        ASSERT_TRUE(dir_.isValid());
        WriteSalesFacts(dir_.filePath("facts.db"));
        // Row 1 of notes holds 'fine', which is not a number; the text-measure case below expects
        // its message to name row 1.
        ExecSql(dir_.filePath("facts.db"), "CREATE TABLE notes (id INTEGER, note TEXT);"
                                           "INSERT INTO notes VALUES (1, 'fine'), (2, '12');");
    }
    // Absolute path of a file in the temporary folder; the expected messages are built with it
    // because the tool reports the full path of the files it names.
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// The ETL file sits in a subfolder and names both the database and the cube with "../", so this
// passes only if the tool resolves them against the ETL file's folder rather than the working
// directory.
TEST_F(EtlTool, BuildsTheCubeWithPathsFromTheEtlFilesFolder)
{
    QDir(dir_.path()).mkdir("etl");
    WriteText(path("etl/sales.volap"), SalesEtlText("../out.cube").replace("Database=facts.db", "Database=../facts.db"));
    const ToolRun run = RunTool(path("etl/sales.volap"));
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    // A successful run writes nothing at all to standard error.
    EXPECT_TRUE(run.errorOutput.isEmpty());
    // Twelve is the number of rows WriteSalesFacts inserts.
    EXPECT_EQ(ReadCubeFile(path("out.cube")).factCount, 12u);
}

TEST_F(EtlTool, FaultsGiveTheirMessageAndKeepTheOldCube)
{
    const QString good = SalesEtlText();
    struct Case {
        const char* name;
        QString etl;
        QString message;
    };
    // Each case is one edit of the good text. Removing the whole [Source] section still reports
    // Database first. A SELECT followed by a DELETE counts as not a SELECT. In the text case, qty
    // comes from the note column, and the Region dimension is renamed to match the query's
    // lowercase region column.
    const Case cases[] = {
        {"no database", QString(good).replace("Database=facts.db\n", ""), "[Source] Database is missing."},
        {"no SQL", QString(good).remove(QRegularExpression("SQL=[^\n]*\n")), "[Source] SQL is missing."},
        {"no source at all",
         QString(good).remove(QRegularExpression("\\[Source\\][^\\[]*")), "[Source] Database is missing."},
        {"a DELETE", QString(good).replace(QRegularExpression("SQL=[^\n]*"), "SQL=DELETE FROM facts"),
         "[Source] SQL is not a SELECT statement."},
        {"a second statement after the SELECT",
         QString(good).replace("FROM facts\n", "FROM facts; DELETE FROM facts\n"), "[Source] SQL is not a SELECT statement."},
        {"a missing database", QString(good).replace("Database=facts.db", "Database=nowhere.db"),
         "[Source] Database " + path("nowhere.db") + " does not exist."},
        {"an unknown aggregation", QString(good).replace("Mean=amount,Average", "Mean=amount,Median"),
         "[Measures] Mean has the unknown aggregation \"Median\" (Sum, Count, Min, Max or Average)."},
        {"a text measure column",
         QString(good)
             .replace(QRegularExpression("SQL=[^\n]*"), "SQL=SELECT id AS region, note, id AS product, id AS year, id AS amount, note AS qty FROM notes")
             .replace("Region=Region", "Region=region"),
         "[Measures] Quantity column \"qty\" holds text in row 1, not a number."},
        {"a dimension column the query lacks", QString(good).replace("Year=year", "Year=month"),
         "[Dimensions] Year names the column \"month\", which the query does not return."},
        {"a default row that is no dimension", QString(good).replace("Rows=Region", "Rows=Colour"),
         "[Cube] Rows names no dimension \"Colour\"."},
        {"a syntax error", QString(good).replace("FROM facts", "FROM"), "[Source] SQL fails: incomplete input."},
    };
    // The good run must succeed first so that sales.cube exists; its bytes are the reference that
    // every faulty run must leave untouched.
    WriteText(path("good.volap"), good);
    ASSERT_EQ(RunTool(path("good.volap")).exitCode, 0);
    const QByteArray oldCube = ReadBytes(path("sales.cube"));
    ASSERT_FALSE(oldCube.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // If an edit's search text no longer matched, the case would silently rerun the good file;
        // this makes that fail.
        ASSERT_NE(c.etl, good);
        WriteText(path("bad.volap"), c.etl);
        const ToolRun run = RunTool(path("bad.volap"));
        EXPECT_NE(run.exitCode, 0);
        // The whole of standard error must be one line: the ETL path, ": ", the section-prefixed
        // message and a newline.
        EXPECT_EQ(run.errorOutput, path("bad.volap") + ": " + c.message + "\n");
        // A byte-for-byte comparison shows the failed run neither rewrote nor truncated the
        // existing cube.
        EXPECT_EQ(ReadBytes(path("sales.cube")), oldCube);
    }
    // An ETL file that does not exist gives a read message with no section prefix.
    const ToolRun missing = RunTool(path("absent.volap"));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(missing.errorOutput, path("absent.volap") + ": the ETL file cannot be read.\n");
}

} // namespace
} // namespace vornal::olap
