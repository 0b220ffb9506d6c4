/*
 * Tests the common TConnection behaviour through TConnectionFake: the driver registry, reading and
 * writing a driver in project text, copying settings and OpenQuery's single-statement check. It
 * also covers filters and lookups added to SQL, catalogue caching, generated SQL texts, macro
 * expansion and settings frames. TFakeDatabase plays the project's database component and creates
 * its driver when ConnectionType is set. The fixture defines tables Customers and Orders before
 * each test, and SetLookupRows adds table t where a test needs rows. messageOf and fakeOf turn
 * thrown messages and the created driver into values the checks compare.
 */
#include "FakeConnection.h"

#include "ClassRegistry.h"
#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "ConnectionFrame.h"
#include "FieldKinds.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// A database as the project holds it: setting ConnectionType creates the driver.
class TFakeDatabase : public TComponent {
    VORNAL_CLASS(TFakeDatabase, TComponent)

    explicit TFakeDatabase(TComponent* owner = nullptr) : TComponent(owner) {}

    QString ConnectionType() const { return connectionType_; }
    // Setting the same name again keeps the existing driver and its values. Any other name
    // releases the old driver first and then creates a new one through the registry.
    void SetConnectionType(const QString& className)
    {
        if (className == connectionType_)
            return;
        connectionType_ = className;
        connection_.reset();
        connection_ = CreateConnection(className);
    }
    TConnection* Connection() const { return connection_.get(); }

private:
    QString connectionType_;
    std::unique_ptr<TConnection> connection_;
};

const TClassInfo& TFakeDatabase::StaticClassInfo()
{
    // Connection is published without a setter, so project text reaches the driver's properties
    // through Connection.Xxx lines. projectText puts ConnectionType before them, so the driver
    // exists when they are read.
    static const TClassInfo info = DescribeClass<TFakeDatabase>([](TPropertyBuilder<TFakeDatabase>& p) {
        p.String("ConnectionType", &TFakeDatabase::ConnectionType, &TFakeDatabase::SetConnectionType);
        p.Object("Connection", &TFakeDatabase::Connection);
    });
    return info;
}

// The fake driver over tables Customers (ID, Name) and Orders (ID), and t (N, ID, a, Name) where asked for.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeTables();
        SetFakeTable(QStringLiteral("Customers"), {{{QStringLiteral("ID"), ftInteger}, {QStringLiteral("Name"), ftString}}, {}});
        SetFakeTable(QStringLiteral("Orders"), {{{QStringLiteral("ID"), ftInteger}}, {}});
    }
    // Table t with one row of ID 7 for each value of N.
    static void SetLookupRows(const std::vector<Variant>& values)
    {
        // Every row has ID 7 and a equal to 7, so a lookup keyed on ID 7 meets the rows in the
        // order given.
        FakeTable t;
        t.columns = {{QStringLiteral("N"), ftInteger},
                     {QStringLiteral("ID"), ftInteger},
                     {QStringLiteral("a"), ftInteger},
                     {QStringLiteral("Name"), ftString}};
        for (const Variant& n : values)
            t.rows.append({n, Variant(7), Variant(7), Variant(QStringLiteral("ab"))});
        SetFakeTable(QStringLiteral("t"), t);
    }
};

// Gives the Exception's message, or "<no error>" when the action completes. Exceptions of other
// types pass through.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// An empty passwordLine leaves out the Password line. SavePassword True and the other settings are
// always written.
QStringList projectText(const QString& passwordLine)
{
    QStringList lines{QStringLiteral("object Database1: TFakeDatabase"),
                      QStringLiteral("  ConnectionType = 'TConnectionFake'"),
                      QStringLiteral("  Connection.Host = 'db.local'"),
                      QStringLiteral("  Connection.Port = 3307"),
                      QStringLiteral("  Connection.UserName = 'sa'")};
    if (!passwordLine.isEmpty())
        lines << QStringLiteral("  Connection.Password = ") + passwordLine;
    lines << QStringLiteral("  Connection.SavePassword = True") << QStringLiteral("  Connection.DatabaseName = 'sales'")
          << QStringLiteral("end");
    return lines;
}

TConnectionFake& fakeOf(const TFakeDatabase& db)
{
    // Throws instead of returning null, so a wrong or missing driver fails the test at the call.
    auto* fake = dynamic_cast<TConnectionFake*>(db.Connection());
    if (!fake)
        throw Exception(QStringLiteral("no fake driver"));
    return *fake;
}

} // namespace

// --- registry ---

TEST_F(ConnectionTest, RegistryCreatesDriversByClassName)
{
    RegisterConnection<TConnectionFake>(); // a second registration changes nothing
    // Registering twice still leaves one entry under the class name.
    EXPECT_EQ(RegisteredConnections().count(QStringLiteral("TConnectionFake")), 1);
    EXPECT_EQ(GetConnectionDriverName(QStringLiteral("TConnectionFake")), QStringLiteral("Fake"));

    // A lower-case name still finds the driver. The fake driver is created with SelectOnly on.
    std::unique_ptr<TConnection> c = CreateConnection(QStringLiteral("tconnectionfake"));
    ASSERT_TRUE(dynamic_cast<TConnectionFake*>(c.get()));
    EXPECT_TRUE(c->SelectOnly);
    EXPECT_EQ(c->ClassName(), QStringLiteral("TConnectionFake"));

    // Neither an unknown name nor a streamable class that is no driver.
    RegisterClass<TFakeDatabase>();
    // TFakeDatabase is a registered class but not a driver, so it is refused with the same
    // EClassNotFound as an unknown name.
    for (const QString& name : {QStringLiteral("TConnectionNone"), QStringLiteral("TFakeDatabase")}) {
        EXPECT_EQ(messageOf([&] { CreateConnection(name); }), QStringLiteral("Class %1 not found").arg(name));
        EXPECT_THROW(CreateConnection(name), EClassNotFound);
    }
}

// --- project text ---

TEST_F(ConnectionTest, DriverIsCreatedFromProjectTextWithItsPassword)
{
    // A non-ASCII character checks that the text comes through enciphering and deciphering intact.
    const QString stored = EncryptString(QStringLiteral("s\u00e9cret"));
    TFakeDatabase db;
    // A reader built without an error handler raises on any reading error.
    TComponentTextReader strict;
    // The enciphered text is wrapped in single quotes to make it a string constant in the project
    // line.
    strict.ReadRoot(db, projectText(u'\'' + stored + u'\''));

    const TConnectionFake& fake = fakeOf(db);
    EXPECT_EQ(fake.Host, QStringLiteral("db.local"));
    EXPECT_EQ(fake.Port, 3307);
    EXPECT_EQ(fake.Password.Plain, QStringLiteral("s\u00e9cret"));
    EXPECT_TRUE(fake.Password.Save);
    EXPECT_EQ(fake.DatabaseName, QStringLiteral("sales"));
}

TEST_F(ConnectionTest, PasswordIsWrittenEncipheredAndOnlyWhileSaved)
{
    TFakeDatabase db;
    db.SetName(QStringLiteral("Database1"));
    db.SetConnectionType(QStringLiteral("TConnectionFake"));
    TConnectionFake& fake = fakeOf(db);
    fake.Password.Plain = QStringLiteral("hunter2");
    fake.Password.Save = true;
    fake.SQL()->SetText(QStringLiteral("SELECT 1"));

    const QStringList saved = WriteComponentText(db);
    const QString text = saved.join(u'\n');
    // The plain password never appears in the saved text.
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Connection.SavePassword = True")));
    EXPECT_FALSE(text.contains(QStringLiteral("Connection.Port"))); // the default
    // Coded is off here, so it is not written.
    EXPECT_FALSE(text.contains(QStringLiteral("Connection.Coded")));
    EXPECT_FALSE(text.contains(QStringLiteral("SELECT 1")));        // SQL is not stored

    TFakeDatabase back;
    // Reading the saved lines back deciphers the password.
    TComponentTextReader().ReadRoot(back, saved);
    EXPECT_EQ(fakeOf(back).Password.Plain, QStringLiteral("hunter2"));

    // Without SavePassword, Password is left out of the text, while SavePassword itself is written
    // as False.
    fake.Password.Save = false;
    const QString unsaved = WriteComponentText(db).join(u'\n');
    EXPECT_FALSE(unsaved.contains(QStringLiteral("Connection.Password")));
    EXPECT_TRUE(unsaved.contains(QStringLiteral("Connection.SavePassword = False")));
}

TEST_F(ConnectionTest, UndecipherablePasswordStaysEmptyWhenReadLeniently)
{
    // Enciphered with a second argument other than the default, so deciphering it here fails, as
    // malformed base64 does.
    const QString foreign = EncryptString(QStringLiteral("pw"), QStringLiteral("OTHR"));
    for (const QString& bad : {u'\'' + foreign + u'\'', QStringLiteral("'not base64!'")}) {
        TFakeDatabase lenient;
        // The handler returns true for every error, which lets reading continue; the errors are
        // still collected in Errors().
        TComponentTextReader reader([](const QString&) { return true; });
        reader.ReadRoot(lenient, projectText(bad));
        EXPECT_EQ(fakeOf(lenient).Password.Plain, QString());
        EXPECT_EQ(fakeOf(lenient).DatabaseName, QStringLiteral("sales")); // reading went on
        // Exactly one error, the password line; the other lines read normally.
        ASSERT_EQ(reader.Errors().size(), 1);

        TFakeDatabase strict;
        EXPECT_THROW(TComponentTextReader().ReadRoot(strict, projectText(bad)), EReadError);
    }
}

TEST_F(ConnectionTest, AssignCopiesEverySettingOfTheSameDriverClass)
{
    TConnectionFake from;
    from.Host = QStringLiteral("h");
    from.Port = 1;
    from.Password = {QStringLiteral("pw"), false};
    from.SetCoded(true);
    from.SQL()->SetText(QStringLiteral("SELECT 1"));
    TConnectionFake to;
    to.Assign(&from);
    EXPECT_EQ(to.Host, QStringLiteral("h"));
    EXPECT_EQ(to.Port, 1);
    EXPECT_EQ(to.Password.Plain, QStringLiteral("pw"));
    EXPECT_FALSE(to.Password.Save);
    EXPECT_TRUE(to.Coded());
    // SetText and then Text ends the single line with CR LF, and the copy shows the same.
    EXPECT_EQ(to.SQL()->Text(), QStringLiteral("SELECT 1\r\n"));

    TFakeDatabase other;
    // A component of another class cannot be assigned and raises EConvertError.
    EXPECT_THROW(to.Assign(&other), EConvertError);
}

TEST_F(ConnectionTest, CodedTextIsEncipheredOnlyWhileCoded)
{
    TConnectionFake c;
    // Without Coded, the stored text is the plain text unchanged.
    EXPECT_EQ(c.StoredText(QStringLiteral("Data Source=x")), QStringLiteral("Data Source=x"));
    c.SetCoded(true);
    const QString stored = c.StoredText(QStringLiteral("Data Source=x"));
    EXPECT_NE(stored, QStringLiteral("Data Source=x"));
    EXPECT_EQ(c.PlainText(stored), QStringLiteral("Data Source=x"));
    // Any non-empty password masks to eight asterisks, whatever its length; an empty one stays
    // empty.
    EXPECT_EQ(TConnection::MaskedPassword(QStringLiteral("pw")), QStringLiteral("********"));
    EXPECT_EQ(TConnection::MaskedPassword(QString()), QString());
}

// --- the statement check ---

TEST_F(ConnectionTest, OpenQueryAcceptsOneNonChangingStatement)
{
    const QString onlySelect = QStringLiteral("Only SELECT can be used in OpenQuery");
    const QString oneStatement = QStringLiteral("Only one statement can be used in OpenQuery");
    // refusal refers to the two locals above, which outlive the array.
    const struct {
        const char* sql;
        const QString& refusal;
    } refused[] = {
        {"DELETE FROM t", onlySelect},
        {"  \r\n update t SET a = 1", onlySelect},
        {"\tInsert INTO t VALUES (1)", onlySelect},
        {"/* tidy */ DELETE FROM t", onlySelect},
        {"-- tidy\nDELETE FROM t", onlySelect},
        {"SELECT * FROM t; DELETE FROM t", oneStatement},
        {"SELECT * FROM t;\nDROP TABLE t", oneStatement},
        {"EXEC p; DELETE FROM t", oneStatement},
    };
    // Leading white space and comments are passed over before the first word is judged, and
    // DELETE, UPDATE and INSERT are refused in any letter case. A semicolon followed by another
    // statement is refused even after a SELECT.
    TConnectionFake c;
    c.Connect();
    for (const auto& r : refused)
        EXPECT_EQ(messageOf([&] { c.OpenQuery(QString::fromUtf8(r.sql), {}); }), r.refusal) << r.sql;

    // Accepted: a semicolon inside quotes or at the very end, words that only begin like a
    // changing keyword, and DROP, EXEC and WITH, which this check lets through as single
    // statements.
    const char* accepted[] = {
        "SELECT * FROM t",
        "  \r\n\tselect * from t",
        "/* note */ SELECT 1",
        "SELECT 'DELETE; x' FROM t;",
        "SELECT * FROM updates",
        "UPDATES_VIEW",
        "DROP TABLE t",
        "EXEC report_proc",
        "WITH d AS (SELECT 1) SELECT * FROM d",
    };
    for (const char* sql : accepted)
        EXPECT_EQ(messageOf([&] { c.OpenQuery(QString::fromUtf8(sql), {}); }), QStringLiteral("<no error>")) << sql;

    // The driver's dialect decides where a quoted text ends.
    struct TBackslashDriver : TConnectionFake {
        SqlLexicalRules GetSQLLexicalRules() const override
        {
            SqlLexicalRules rules;
            rules.backslashEscapes = true;
            return rules;
        }
    } backslash;
    backslash.Connect();
    const QString escaped = QStringLiteral("SELECT 'a\\'; DELETE FROM t'");
    EXPECT_NO_THROW(backslash.OpenQuery(escaped, {}));
    EXPECT_EQ(messageOf([&] { c.OpenQuery(escaped, {}); }), oneStatement);
}

TEST_F(ConnectionTest, OpenQueryReturnsTheClosedQueryWithItsParameters)
{
    TConnectionFake c;
    c.Connect();
    // Parameter names match ignoring case, so A binds :a. A value for a name the SQL lacks is
    // dropped, and :b stays null.
    std::unique_ptr<TQueryDataSet> q =
        c.OpenQuery(QStringLiteral("SELECT * FROM t WHERE a = :a AND b = :b"),
                    {{QStringLiteral("A"), Variant(5)}, {QStringLiteral("missing"), Variant(1)}});
    // OpenQuery returns the query closed, with its parameters set but not run.
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->ParamByName(QStringLiteral("a")).Value(), Variant(5));
    EXPECT_TRUE(q->ParamByName(QStringLiteral("b")).IsNull());
    EXPECT_EQ(q->Params().Count(), 2);
}

TEST_F(ConnectionTest, GetSQLParamsListsEveryReferenceInOrder)
{
    TConnectionFake c;
    TVornalParams params;
    // ':x' inside quotes is no parameter. :a is listed once per reference, in text order.
    c.GetSQLParams(QStringLiteral("SELECT ':x' FROM t WHERE a = :a AND b = :b OR a > :a"), params);
    QStringList names;
    for (const auto& p : params) {
        names << p.Name;
        // Only names are collected; every value stays empty.
        EXPECT_TRUE(p.Value.isEmpty());
    }
    EXPECT_EQ(names, (QStringList{"a", "b", "a"}));
}

// --- filters ---

TEST_F(ConnectionTest, FilterConditionAndItsParameters)
{
    // The entry Other uses operator 5, outside the filter operators, and adds nothing to the
    // condition.
    const TFilterEntries filter{
        {QStringLiteral("Name"), fltEqual, ftString, Variant(QStringLiteral("ab*")), {}},
        {QStringLiteral("Date"), fltBetween, ftDate, Variant(1.0), Variant(2.0)},
        {QStringLiteral("Code"), fltLike, ftString, Variant(QStringLiteral("x*y")), {}},
        {QStringLiteral("Qty"), fltLike, ftInteger, Variant(3), {}},
        {QStringLiteral("Flag"), fltEqual, ftBoolean, Variant(true), {}},
        {QStringLiteral("Other"), 5, ftString, Variant(QStringLiteral("z")), {}},
    };
    // Each parameter is named Flt plus the field name; BETWEEN takes a From and a To parameter.
    EXPECT_EQ(TConnection::BuildFilterCondition(filter),
              QStringLiteral("Name = :FltName AND Date BETWEEN :FltDateFrom AND :FltDateTo AND Code LIKE :FltCode"
                             " AND Qty LIKE :FltQty AND Flag = :FltFlag"));
    EXPECT_EQ(TConnection::BuildFilterCondition({}), QString());

    QHash<QString, Variant> bound;
    for (const auto& p : TConnection::FilterParams(filter))
        bound.insert(p.Name, p.Value);
    // Equal turns * into %, so ab* becomes ab%. Like also appends a %, so x*y becomes x%y%.
    const QHash<QString, Variant> expected{
        {QStringLiteral("FltName"), Variant(QStringLiteral("ab%"))},
        {QStringLiteral("FltDateFrom"), Variant(1.0)},
        {QStringLiteral("FltDateTo"), Variant(2.0)},
        {QStringLiteral("FltCode"), Variant(QStringLiteral("x%y%"))},
    };
    EXPECT_EQ(bound, expected); // like on a number and Booleans bind nothing
    EXPECT_EQ(TConnection::ToLikePattern(QStringLiteral("Sm*th*")), QStringLiteral("Sm%th%"));
}

TEST_F(ConnectionTest, ReopenQueryAppendsTheConditionAndBindsItsValues)
{
    TConnectionFake c;
    c.Connect();
    SetLookupRows({Variant(1)});
    const TFilterEntries filter{{QStringLiteral("Name"), fltEqual, ftString, Variant(QStringLiteral("ab*")), {}}};
    // The condition goes in with WHERE, or with AND when the text already has a where, in any
    // case. A trailing semicolon and spaces are cut off, and a trailing comment keeps its line
    // end, so the condition starts on a new line.
    const struct {
        const char* sql;
        const char* reopened;
    } cases[] = {
        {"SELECT * FROM t", "SELECT * FROM t\r\n WHERE \r\n(Name = :FltName)"},
        {"SELECT * FROM t where a = :a", "SELECT * FROM t where a = :a\r\n AND \r\n(Name = :FltName)"},
        {"SELECT * FROM t;  ", "SELECT * FROM t\r\n WHERE \r\n(Name = :FltName)"},
        {"SELECT * FROM t -- all\r\n", "SELECT * FROM t -- all\r\n WHERE \r\n(Name = :FltName)"},
    };
    for (const auto& k : cases) {
        std::unique_ptr<TQueryDataSet> q = c.OpenQuery(QString::fromUtf8(k.sql), {});
        // The given parameter a is bound along with FltName.
        c.ReopenQuery(*q, QString::fromUtf8(k.sql), {{QStringLiteral("a"), Variant(7)}}, filter);
        EXPECT_TRUE(q->Active());
        EXPECT_EQ(c.LastSQL, QString::fromUtf8(k.reopened)) << k.sql;
        EXPECT_EQ(c.LastBound.value(QStringLiteral("FltName")), Variant(QStringLiteral("ab%")));
    }

    std::unique_ptr<TQueryDataSet> q = c.OpenQuery(QStringLiteral("SELECT * FROM t"), {});
    // An empty filter runs the SQL unchanged.
    c.ReopenQuery(*q, QStringLiteral("SELECT * FROM t"), {}, {});
    EXPECT_EQ(c.LastSQL, QStringLiteral("SELECT * FROM t"));
    // The single-statement check applies to reopening too.
    EXPECT_THROW(c.ReopenQuery(*q, QStringLiteral("SELECT 1; DELETE FROM t"), {}, filter), Exception);
}

TEST_F(ConnectionTest, LookupValueReadsTheFirstRowOfTheKeyedQuery)
{
    TConnectionFake c;
    c.Connect();
    SetLookupRows({Variant(42), Variant(43)});
    const TVornalParams key{{QStringLiteral("ID"), Variant(7)}};
    // The result field n matches column N ignoring case, and the first row's value, 42, is
    // returned.
    EXPECT_EQ(c.LookupValue(QStringLiteral("SELECT N FROM t"), QStringLiteral("ID"), QStringLiteral("n"), key),
              Variant(42));
    EXPECT_EQ(c.LastSQL, QStringLiteral("SELECT N FROM t\r\nWHERE ID = :ID"));
    EXPECT_EQ(c.LastBound.value(QStringLiteral("ID")), Variant(7));
    // An unknown result field raises EDatabaseError.
    EXPECT_THROW(c.LookupValue(QStringLiteral("SELECT N FROM t"), QStringLiteral("ID"), QStringLiteral("X"), key),
                 EDatabaseError);
    // No rows and a null first value both give null.
    for (const auto& rows : {std::vector<Variant>{}, std::vector<Variant>{Variant::null()}}) {
        SetLookupRows(rows);
        EXPECT_TRUE(c.LookupValue(QStringLiteral("SELECT N FROM t"), QStringLiteral("ID"), QStringLiteral("N"), key)
                        .isNull());
    }
}

TEST_F(ConnectionTest, LookupSQLAddsTheKeyCondition)
{
    // Without an upper-case WHERE, the key condition starts one; with it, the condition joins by
    // AND.
    EXPECT_EQ(TConnection::LookupSQL(QStringLiteral("SELECT * FROM t"), QStringLiteral("ID")),
              QStringLiteral("SELECT * FROM t\r\nWHERE ID = :ID"));
    EXPECT_EQ(TConnection::LookupSQL(QStringLiteral("SELECT * FROM t WHERE a = 1"), QStringLiteral("ID")),
              QStringLiteral("SELECT * FROM t WHERE a = 1\r\nAND ID = :ID"));
    // Only the upper-case word counts.
    EXPECT_EQ(TConnection::LookupSQL(QStringLiteral("SELECT * FROM t where a = 1"), QStringLiteral("ID")),
              QStringLiteral("SELECT * FROM t where a = 1\r\nWHERE ID = :ID"));
}

// --- catalogue and SQL texts ---

TEST_F(ConnectionTest, TableAndFieldListsAreAskedOnce)
{
    TConnectionFake c;
    c.Connect();
    // The table list and the Customers field list are each fetched once; the repeated, differently
    // cased name is served from the cache.
    EXPECT_EQ(c.GetTableList(), (QStringList{"Customers", "Orders"}));
    EXPECT_EQ(c.GetFieldList(QStringLiteral("customers")), (QStringList{"ID", "Name"}));
    EXPECT_EQ(c.GetFieldList(QStringLiteral("Customers")), (QStringList{"ID", "Name"}));
    EXPECT_EQ(c.GetFieldList(QStringLiteral("Missing")), QStringList());
    EXPECT_EQ(c.TableCalls, 1);
    // Missing is not in the table list, so it gives an empty list without reaching the driver.
    EXPECT_EQ(c.FieldCalls, 1);
}

TEST_F(ConnectionTest, FieldSQLTypes)
{
    // String kinds are given size 40, and the BCD kinds have no mapping and give UNKNOWN. Each
    // result ends with a comma, which GetCreateTableSQL below drops after the last field.
    const struct {
        TFieldType type;
        const char* sql;
    } cases[] = {
        {ftString, "F VARCHAR(40),"},     {ftFixedChar, "F VARCHAR(40),"}, {ftSmallint, "F SMALLINT,"},
        {ftWord, "F SMALLINT,"},          {ftInteger, "F INT,"},           {ftBoolean, "F BIT,"},
        {ftFloat, "F FLOAT,"},            {ftCurrency, "F MONEY,"},        {ftDate, "F DATETIME,"},
        {ftTime, "F DATETIME,"},          {ftDateTime, "F DATETIME,"},     {ftTimeStamp, "F DATETIME,"},
        {ftAutoInc, "F INTEGER IDENTITY,"}, {ftBlob, "F BINARY,"},        {ftMemo, "F TEXT,"},
        {ftFmtMemo, "F TEXT,"},           {ftWideString, "F NVARCHAR(40),"}, {ftLargeint, "F INTEGER,"},
        {ftGuid, "F UNIQUEIDENTIFIER,"},  {ftWideMemo, "F NTEXT,"},        {ftBCD, "F UNKNOWN,"},
        {ftFMTBcd, "F UNKNOWN,"},
    };
    TConnectionFake c;
    for (const auto& k : cases) {
        std::unique_ptr<TField> field = CreateField(k.type);
        field->SetFieldName(QStringLiteral("F"));
        if (k.type == ftString || k.type == ftFixedChar || k.type == ftWideString)
            field->SetSize(40);
        EXPECT_EQ(c.GetFieldSQLType(*field), QString::fromUtf8(k.sql)) << FieldTypeName(k.type).toStdString();
    }
}

TEST_F(ConnectionTest, TableStatementTexts)
{
    TConnectionFake c;
    c.Connect();
    TMemDataSet data;
    // A data set without fields cannot make a table.
    EXPECT_EQ(messageOf([&] { c.GetCreateTableSQL(QStringLiteral("t"), data); }), QStringLiteral("No fields"));
    data.AddField(QStringLiteral("Name"), ftString, 40);
    data.AddField(QStringLiteral("Qty"), ftInteger);
    EXPECT_EQ(c.GetCreateTableSQL(QStringLiteral("t"), data),
              QStringLiteral("CREATE TABLE t (\r\nName VARCHAR(40),\r\nQty INT)"));
    // The delete and update texts end with the line WHERE conditions.
    EXPECT_EQ(c.GetDeleteSQL(QStringLiteral("t")), QStringLiteral("DELETE FROM t\r\nWHERE conditions"));
    // The update and insert lists come from the catalogue's Customers columns, not from a data
    // set.
    EXPECT_EQ(c.GetUpdateSQL(QStringLiteral("Customers")),
              QStringLiteral("UPDATE Customers\r\nSET ID=:ID,\r\nName=:Name\r\nWHERE conditions"));
    EXPECT_EQ(c.GetInsertSQL(QStringLiteral("Customers")),
              QStringLiteral("INSERT INTO Customers(\r\nID,\r\nName\r\n)\r\nVALUES (\r\n:ID,\r\n:Name\r\n)"));
    EXPECT_EQ(c.GetDropTableSQL(QStringLiteral("t")), QStringLiteral("DROP TABLE t"));
    EXPECT_EQ(c.GetPreviewSQL(QStringLiteral("t")), QStringLiteral("SELECT * FROM t"));
    // The fake driver cannot import a table.
    EXPECT_EQ(messageOf([&] { c.ImportTable(data, QStringLiteral("t"), {}, {}, {}); }),
              QStringLiteral("Importing not supported."));
}

// --- macros and frames ---

TEST_F(ConnectionTest, ExpandMacrosGoesThroughTheProjectHandler)
{
    TConnectionFake c;
    // Without OnExpandMacros, the text comes back unchanged.
    EXPECT_EQ(c.ExpandMacros(QStringLiteral("%DashboardsFolder%a.db")), QStringLiteral("%DashboardsFolder%a.db"));
    TConnection* sender = nullptr;
    // The handler edits the text in place and receives the connection as its sender.
    c.OnExpandMacros = [&](TConnection* s, QString& text) {
        sender = s;
        text.replace(QStringLiteral("%DashboardsFolder%"), QStringLiteral("/srv/"));
    };
    EXPECT_EQ(c.ExpandMacros(QStringLiteral("%DashboardsFolder%a.db")), QStringLiteral("/srv/a.db"));
    EXPECT_EQ(sender, &c);
}

TEST_F(ConnectionTest, SettingsFramesComeFromTheRegisteredFactory)
{
    struct TFakeFrame : IConnectionFrame {
        QString host;
        void ReadSettings(TConnection& c) const override { dynamic_cast<TConnectionFake&>(c).Host = host; }
        void ShowSettings(const TConnection& c) override { host = dynamic_cast<const TConnectionFake&>(c).Host; }
    };
    TConnectionFake c;
    // No factory is registered for the class yet.
    EXPECT_EQ(messageOf([&] { c.CreateFrame(); }), QStringLiteral("No settings frame for TConnectionFake."));

    TConnection* boundTo = nullptr;
    // The factory receives the connection that asks for the frame.
    RegisterConnectionFrame(QStringLiteral("TConnectionFake"), [&](TConnection& owner) {
        boundTo = &owner;
        return std::make_unique<TFakeFrame>();
    });
    std::unique_ptr<IConnectionFrame> frame = c.CreateFrame();
    EXPECT_EQ(boundTo, &c);
    c.Host = QStringLiteral("one");
    // WriteToFrame shows this driver's Host in the frame, and ReadFromFrame copies it into a
    // second driver, so one frame can carry settings between drivers.
    c.WriteToFrame(*frame);
    TConnectionFake other;
    other.ReadFromFrame(*frame);
    EXPECT_EQ(other.Host, QStringLiteral("one"));
    // The test's factory is replaced with an empty one at the end.
    RegisterConnectionFrame(QStringLiteral("TConnectionFake"), {});
}
