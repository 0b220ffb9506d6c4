// Access files through the Excel and Access file driver: two small Jet 4
// files from a public project's test data (tests/data/access, its licence
// beside them), read with libmdb into the local SQL engine.
#include "ConnectionMDBXLS.h"
#include "DriverTestSupport.h"
#include "ErrorOf.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// Each test gets a fresh temporary folder for its copies, and a driver member that the test points
// at one of them before connecting.
class AccessDriverTest : public ::testing::Test {
protected:
    // A copy of the fixture, which stays untouched.
    QString Copy(const QString& name)
    {
        // The copy keeps the fixture's name. A failed copy is only an EXPECT, so the path is still
        // returned and the later Connect reports the missing file.
        const QString target = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(VORNAL_SOURCE_DIR "/datasources/drivers/tests/data/access/") + name, target));
        return target;
    }

    QStringList Rows(const QString& sql)
    {
        // Each row comes back as its fields' AsString texts joined by "|", in the query's row
        // order, with no parameters passed.
        std::unique_ptr<TQueryDataSet> q = driver.OpenQuery(sql, {});
        q->Open();
        QStringList rows;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList values;
            for (int i = 0; i < q->FieldCount(); ++i)
                values << q->Fields()[i]->AsString();
            rows << values.join(u'|');
        }
        return rows;
    }

    // Members are destroyed in reverse order, so driver goes before dir, and with dir the folder
    // and its copies are removed.
    QTemporaryDir dir;
    TConnectionMDBXLS driver;
};

TEST_F(AccessDriverTest, UserTablesWithTypedColumnsAndEveryRow)
{
    driver.SetFileName(Copy("testV2000.mdb"));
    driver.Connect();
    QStringList tables;
    driver.GetTableNames(tables);
    tables.sort();
    // The names are sorted before comparing, so the driver's order does not matter; only the four
    // user tables may appear.
    EXPECT_EQ(tables, QStringList({"Table1", "Table2", "Table3", "Table4"})) << "no MSys tables";

    QStringList fields;
    // The lower-case "table1" still finds Table1's columns.
    driver.GetFieldNames("table1", fields);
    EXPECT_EQ(fields, QStringList({"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    std::unique_ptr<TDataSet> table = driver.CreateTableDataSet("Table1");
    table->Open();
    QList<TFieldType> types;
    QList<int> sizes;
    for (const TFieldDef& def : table->FieldDefs()) {
        types << def.DataType;
        sizes << def.Size;
    }
    EXPECT_EQ(types, QList<TFieldType>({ftString, ftString, ftSmallint, ftSmallint, ftInteger, ftFloat, ftDateTime,
                                        ftCurrency, ftBoolean}));
    // Only the two string columns' sizes are checked: their declared widths of 50 and 100.
    EXPECT_EQ(sizes.mid(0, 2), QList<int>({50, 100}));

    // The dates are formatted as a Variant gives them as text, so the expected rows match whatever
    // form that text takes.
    const auto date = [](int y, int m, int d) { return Variant::fromDateTime(EncodeDate(y, m, d)).toString(); };
    EXPECT_EQ(Rows("SELECT * FROM Table1 ORDER BY E DESC"),
              QStringList({"abcdefg|hijklmnop|2|222|333333333|444.555|" + date(1974, 9, 21) + "|3.5|True",
                           "a|b|0|0|0|0|" + date(1981, 12, 12) + "|0|False"}));
    // Only the 1974 row passes both conditions, and its F of 444.555 times 2 is 889.11.
    EXPECT_EQ(Rows("SELECT A, F * 2 FROM Table1 WHERE E > 1000 AND G < '1980-01-01'"), QStringList{"abcdefg|889.11"});

    fields.clear();
    driver.GetFieldNames("Table2", fields);
    EXPECT_EQ(fields.size(), 89);
    EXPECT_EQ(fields.last(), "column89");
    EXPECT_EQ(Rows("SELECT count(*) FROM Table2"), QStringList{"0"});
}

TEST_F(AccessDriverTest, ASecondFileAndBadFiles)
{
    driver.SetFileName(Copy("delTestV2000.mdb"));
    driver.Connect();
    EXPECT_EQ(Rows("SELECT a, b FROM [Table] ORDER BY a"), QStringList({"v|u", "z|y"}));
    // Changes are refused on these files.
    EXPECT_EQ(ErrorOf([&] { driver.ExecSQL("DELETE FROM [Table]", {}); }), kAdoFilesReadOnly);

    QFile text(dir.filePath("text.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' give a file that exists but is no database; the second name does not
    // exist, and either message is accepted for either file.
    text.write(QByteArray(8192, 'x'));
    text.close();
    for (const QString& name : {dir.filePath("text.mdb"), dir.filePath("missing.mdb")}) {
        driver.SetFileName(name);
        const QString error = ErrorOf([&] { driver.Connect(); });
        EXPECT_TRUE(error == "The file " + name + " is not an Access database."
                    || error == "The file " + name + " does not exist.")
            << error.toStdString();
        EXPECT_FALSE(driver.IsConnected());
    }
}

} // namespace
