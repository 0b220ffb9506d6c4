#pragma once
// Scenarios the MySQL, PostgreSQL and Firebird drivers run alike against their
// servers. Each works on the fixture's table of people: rows 1 (Ann), 2 (Bob)
// and 3, keyed by id, with a name and a timestamp "seen". Field names are
// found whatever their case.
#include "ServerDriverTest.h"

#include "DateTime.h"
#include "ErrorOf.h"

#include <functional>

namespace vornal::test {

inline int RowCount(TConnection& driver, const QString& table)
{
    return OpenedQuery(driver, "SELECT count(*) AS n FROM " + table)->FieldByName("n").AsInteger();
}

// The same double without a tolerance, else within it.
inline void ExpectSameTime(TDateTime actual, TDateTime expected, double tolerance)
{
    if (tolerance == 0)
        EXPECT_DOUBLE_EQ(actual, expected);
    else
        EXPECT_NEAR(actual, expected, tolerance);
}

using TColumnTypes = std::vector<std::pair<const char*, TFieldType>>;

// The fields of query have these types; the name holds 40 characters.
inline void ExpectColumnTypes(TDataSet& query, const TColumnTypes& types)
{
    for (const auto& [name, type] : types)
        EXPECT_EQ(query.FieldByName(name).DataType(), type) << name;
    EXPECT_EQ(query.FieldByName("name").Size(), 40);
}

// Row 1, the first: born 2020-01-15, seen at 08:30:00.250 that day, at
// (timeColumn) 08:30, active, photo 00 FF 10, amount 10.25 and note n1.
inline void ExpectTheFirstRowsValues(TDataSet& query, const QString& timeColumn = QStringLiteral("at"),
                                     double tolerance = 0)
{
    const TDateTime day = EncodeDate(2020, 1, 15);
    query.First();
    EXPECT_EQ(query.FieldByName("born").AsDateTime(), day);
    ExpectSameTime(query.FieldByName("seen").AsDateTime(), ComposeDateTime(day, EncodeTime(8, 30, 0, 250)), tolerance);
    ExpectSameTime(query.FieldByName(timeColumn).AsDateTime(), EncodeTime(8, 30, 0, 0), tolerance);
    EXPECT_TRUE(query.FieldByName("active").AsBoolean());
    EXPECT_EQ(query.FieldByName("photo").AsString().toLatin1(), QByteArray("\x00\xFF\x10", 3));
    EXPECT_DOUBLE_EQ(query.FieldByName("amount").AsFloat(), 10.25);
    EXPECT_EQ(query.FieldByName("note").AsString(), "n1");
}

// In the current row every column of types but id and name is null.
inline void ExpectNullButIdAndName(TDataSet& query, const TColumnTypes& types)
{
    for (const auto& [name, type] : types) {
        const QString column(name);
        if (column.compare("id", Qt::CaseInsensitive) != 0 && column.compare("name", Qt::CaseInsensitive) != 0) {
            EXPECT_TRUE(query.FieldByName(column).IsNull()) << name;
        }
    }
}

// Connected, with these description lines and location; no line shows the
// password. Disconnected afterwards.
template <class Driver>
void ExpectConnectedAndDescribed(Driver& driver, const QStringList& description, const QString& location)
{
    EXPECT_TRUE(driver.IsConnected());
    QStringList lines;
    driver.GetDescription(lines);
    EXPECT_EQ(lines, description);
    EXPECT_FALSE(lines.join("\n").contains(driver.Password.Plain));
    EXPECT_EQ(driver.GetLocationText(), location);
    driver.Disconnect();
    EXPECT_FALSE(driver.IsConnected());
}

// c, set up for the server, prompts at each connect when its password is not
// saved: asked with the stored, unexpanded user name, the answer is used
// without changing the settings; a cancel aborts.
template <class Driver, class Server>
void ExpectAnUnsavedPasswordIsAskedForAtEveryConnect(Driver& c, const Server& server)
{
    c.UserName = "%User%";
    c.Password = {"stale", false};
    c.OnExpandMacros = [&](TConnection*, QString& text) { text.replace("%User%", "nobody"); };

    TScriptedLoginPrompt prompt;
    TInstalledLoginPrompt installed(prompt);
    prompt.answer = std::pair(server.user, server.password);
    c.Connect();
    EXPECT_TRUE(c.IsConnected());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].database, server.database);
    EXPECT_EQ(prompt.calls[0].userName, "%User%") << "the stored user name, unexpanded";
    EXPECT_EQ(prompt.calls[0].password, "");
    EXPECT_TRUE(prompt.calls[0].userNameEnabled);
    EXPECT_TRUE(prompt.calls[0].passwordEnabled);
    EXPECT_EQ(c.UserName, "%User%") << "the settings do not change";
    EXPECT_EQ(c.Password.Plain, "stale");

    prompt.answer.reset(); // cancelled
    EXPECT_THROW(c.Connect(), EAbort);
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(prompt.calls.size(), 2u);
}

// OpenQuery refuses a change and a second statement by their text; ExecSQL
// leaves two statements to the server, which runs neither. Returns the
// server's error for them.
inline QString ExpectOnlyOneStatementRuns(TConnection& driver, const QString& table,
                                          const QString& selectOne = QStringLiteral("SELECT 1"))
{
    EXPECT_EQ(ErrorOf([&] { driver.OpenQuery("\t\r\nupdate " + table + " set name = 'x'", {}); }),
              "Only SELECT can be used in OpenQuery");
    EXPECT_EQ(ErrorOf([&] { driver.OpenQuery(selectOne + "; DELETE FROM " + table, {}); }),
              "Only one statement can be used in OpenQuery");
    const QString message = ErrorOf([&] { driver.ExecSQL("DELETE FROM " + table + "; DELETE FROM " + table, {}); });
    EXPECT_EQ(RowCount(driver, table), 3);
    return message;
}

// ExecSQL and ExecQuery return the rows they changed: an update of textColumn
// in rows 1 and 2, then a delete of row 3, which leaves two rows.
inline void ExpectStatementsReportTheirAffectedRows(TConnection& driver, const QString& table,
                                                    const QString& textColumn)
{
    EXPECT_EQ(driver.ExecSQL("UPDATE " + table + " SET " + textColumn + " = :n WHERE id <= :id",
                             {{"n", Variant("x")}, {"id", Variant(2)}}),
              2);
    driver.SelectOnly = false;
    std::unique_ptr<TQueryDataSet> remove = driver.OpenQuery("DELETE FROM " + table + " WHERE id = :id", {});
    EXPECT_EQ(driver.ExecQuery(*remove, {{"id", Variant(3)}}), 1);
    EXPECT_EQ(RowCount(driver, table), 2);
}

// A rolled back delete of every row leaves the rows rows; a committed delete
// of row lastId stays.
inline void ExpectRollbackUndoesAndCommitKeeps(TConnection& driver, const QString& table, int rows, int lastId)
{
    EXPECT_FALSE(driver.InTransaction());
    driver.StartTransaction();
    EXPECT_TRUE(driver.InTransaction());
    ExecRetryingConflicts(driver, "DELETE FROM " + table);
    EXPECT_EQ(RowCount(driver, table), 0) << "the queries run in the same transaction";
    driver.Rollback();
    EXPECT_FALSE(driver.InTransaction());
    EXPECT_EQ(RowCount(driver, table), rows);
    driver.StartTransaction();
    ExecRetryingConflicts(driver, "DELETE FROM " + table + " WHERE id = " + QString::number(lastId));
    driver.Commit();
    EXPECT_EQ(RowCount(driver, table), rows - 1);
}

// A query made before its driver disconnected reports it, and opens on the
// driver's next connection.
inline void ExpectAQueryFollowsItsDriversConnection(TConnection& driver, const QString& table)
{
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT * FROM " + table, {});
    driver.Disconnect();
    EXPECT_EQ(ErrorOf([&] { query->Open(); }), "Not connected.");
    driver.Connect();
    query->Open();
    EXPECT_EQ(query->RecordCount(), 3) << "the query follows its driver's new connection";
}

// The changes of the table's data set data, opened here: row 2 renamed Bobby
// and seen at 2001-02-03 04:05:06 (with alsoEdit's changes), row 10 appended
// with newName, row 3 deleted; read back by a query, seen within tolerance
// days, or as the same double without one.
inline void ExpectATableDataSetWritesEachChangeThrough(TConnection& driver, const QString& table, TDataSet& data,
                                                       const QString& newName,
                                                       const std::function<void(TDataSet&)>& alsoEdit = {},
                                                       double tolerance = 0)
{
    const TDateTime seen = ComposeDateTime(EncodeDate(2001, 2, 3), EncodeTime(4, 5, 6, 0));
    data.Open();
    ASSERT_TRUE(data.Locate("id", Variant(2)));
    data.Edit();
    data.FieldByName("name").SetAsString("Bobby");
    data.FieldByName("seen").SetAsDateTime(seen);
    if (alsoEdit)
        alsoEdit(data);
    data.Post();
    data.Append();
    data.FieldByName("id").SetAsInteger(10);
    data.FieldByName("name").SetAsString(newName);
    data.Post();
    ASSERT_TRUE(data.Locate("id", Variant(3)));
    data.Delete();

    auto check = OpenedQuery(driver, "SELECT id, name, seen FROM " + table + " ORDER BY id");
    EXPECT_EQ(Column(*check, "name"), (QStringList{"Ann", "Bobby", newName}));
    ASSERT_TRUE(check->Locate("id", Variant(2)));
    ExpectSameTime(check->FieldByName("seen").AsDateTime(), seen, tolerance);
}

// After the changes above: a post to row 1, deleted meanwhile, is refused;
// an import with OVERWRITE replaces row 2's name and adds row 7.
inline void ExpectAStalePostRefusedAndAnImportOverwrites(TConnection& driver, const QString& table, TDataSet& data,
                                                         const QString& newName)
{
    ExecRetryingConflicts(driver, "DELETE FROM " + table + " WHERE id = 1");
    ASSERT_TRUE(data.Locate("id", Variant(1)));
    data.Edit();
    data.FieldByName("name").SetAsString("Annie");
    EXPECT_EQ(ErrorOf([&] { data.Post(); }), "Record not found or changed by another user");
    data.Cancel();

    const auto source = KeyLabelSource({{2, "Robert"}, {7, "Gus"}});
    source->First();
    EXPECT_EQ(driver.ImportTable(*source, table, "id, name", "id", "OVERWRITE"), 2);
    EXPECT_EQ(Column(*OpenedQuery(driver, "SELECT name FROM " + table + " ORDER BY id"), "name"),
              (QStringList{"Robert", "Gus", newName}));
}

} // namespace vornal::test
