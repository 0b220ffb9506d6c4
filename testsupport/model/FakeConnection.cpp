/*
 * Runs the fake driver's queries on SQLite, either on a named database file or on one in-memory
 * table set shared by the whole process, and turns their results into field definitions and
 * buffered rows. Statement is the path every query takes: it rewrites :name parameters to
 * positional marks, binds their values and steps through the rows, throwing the database's message
 * on failure. The table set's mutex guards both the connection that keeps the in-memory database
 * alive and the query log. Call ResetFakeTables or SetFakeTable before a connection to the set
 * runs a query, so the shared database exists and is filled.
 */
#include "FakeConnection.h"

#include "DashboardHeadless.h"
#include "DashboardItemKinds.h"
#include "QueryDataSet.h"

#include <sqlite3.h>

#include <mutex>

namespace vornal::test {

namespace {

// Throws with the message of the latest error on that handle; it never returns.
[[noreturn]] void Fail(sqlite3* db)
{
    throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Declared types are checked first, and "INT" before the float words, so "BIGINT" gives ftInteger,
// "DOUBLE PRECISION" gives ftFloat and "VARCHAR(20)" gives ftString. Only a column with no
// declared type, such as an expression, falls back to the storage class of the current row's
// value.
TFieldType TypeOf(sqlite3_stmt* statement, int column)
{
    const char* declared = sqlite3_column_decltype(statement, column);
    const QString type = QString::fromLatin1(declared ? declared : "").toUpper();
    if (type.contains(u"INT"))
        return ftInteger;
    if (type.contains(u"REAL") || type.contains(u"FLOA") || type.contains(u"DOUB"))
        return ftFloat;
    if (!type.isEmpty())
        return ftString;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return ftInteger;
    case SQLITE_FLOAT:
        return ftFloat;
    default:
        return ftString;
    }
}

// Runs the text with its :name parameters bound by name.
class Statement {
public:
    // Each :name becomes a "?" and its name is kept in order, so a repeated name fills every slot
    // it takes. For example "a = :x OR b = :x" becomes "a = ? OR b = ?" with names {x, x}, and
    // both slots get x's value.
    Statement(sqlite3* db, const QString& sql, const TParams& params) : db_(db)
    {
        QString text;
        qsizetype copied = 0;
        std::vector<QString> names;
        for (const TSqlParamRef& ref : FindSqlParams(sql)) {
            text += QStringView(sql).mid(copied, ref.position - copied);
            text += u'?';
            copied = ref.position + ref.length;
            names.push_back(ref.name);
        }
        // This copies the text after the last parameter, or the whole text when there are none.
        text += QStringView(sql).mid(copied);
        const QByteArray utf8 = text.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement_, &tail) != SQLITE_OK)
            Fail(db);
        // SQLite numbers the marks from 1, hence i + 1. A name with no matching parameter binds
        // NULL, as does a null or empty value.
        for (size_t i = 0; i < names.size(); ++i) {
            const TParam* param = params.FindParam(names[i]);
            const Variant value = param ? param->Value() : Variant::null();
            const int index = int(i) + 1;
            if (value.isNullOrEmpty())
                sqlite3_bind_null(statement_, index);
            else if (value.type() == VarType::Integer || value.type() == VarType::Boolean)
                sqlite3_bind_int64(statement_, index, value.toInt64());
            else if (value.type() == VarType::Double)
                sqlite3_bind_double(statement_, index, value.toDouble());
            else
                sqlite3_bind_text(statement_, index, value.toString(FormatSettings::invariant()).toUtf8().constData(),
                                  -1, SQLITE_TRANSIENT);
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }

    // True while a row is available. False once the statement is done, which for INSERT or DDL is
    // after the first call. Any other result code throws.
    bool Step()
    {
        const int rc = sqlite3_step(statement_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail(db_);
        return rc == SQLITE_ROW;
    }
    sqlite3_stmt* Handle() const { return statement_; }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Follows the storage class of the value in the current row, not the declared type. Text and blobs
// both come back as strings.
Variant ColumnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return Variant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return Variant::null();
    default:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column))));
    }
}

// The table set: an in-memory database that lives as long as the process
// keeps this connection to it, and the log of the queries run.
struct TableSet {
    std::mutex mutex;
    // A shared-cache in-memory database vanishes when its last connection closes. This handle
    // stays open so the tables outlive each TConnectionFake.
    sqlite3* keeper = nullptr;
    QStringList log;
};

TableSet& tableSet()
{
    static TableSet set;
    return set;
}

// Every connection opened with this URI and SQLITE_OPEN_URI reaches the same named in-memory
// database in this process.
const char* const kTableSetUri = "file:vornal_fake_tables?mode=memory&cache=shared";

sqlite3* OpenTableSet()
{
    sqlite3* db = nullptr;
    // SQLite can hand back a handle even when opening fails. The message is read from it first,
    // and then the handle is closed.
    if (sqlite3_open_v2(kTableSetUri, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw Exception(message);
    }
    return db;
}

// Runs a script of one or more statements separated by semicolons. SQLite allocates the error
// text, so it is copied before it is freed and thrown.
void Run(sqlite3* db, const QString& script)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throw Exception(message);
}

// Doubles the embedded quotes, so my"t becomes "my""t".
QString Quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

class FakeRowSource : public TRowSource {
public:
    FakeRowSource(TConnectionFake& owner, sqlite3* db, bool describes) : owner_(owner), db_(db), describes_(describes)
    {
    }

    bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs) override
    {
        // With describing off, the caller learns the columns only from Fetch, like engines that
        // know them only after running.
        if (!describes_)
            return false;
        Statement statement(db_, sql, params);
        for (int i = 0; i < sqlite3_column_count(statement.Handle()); ++i)
            defs.Add(QString::fromUtf8(sqlite3_column_name(statement.Handle(), i)), TypeOf(statement.Handle(), i),
                     TypeOf(statement.Handle(), i) == ftString ? 100 : 0);
        return true;
    }

    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override
    {
        // These values are recorded before the query runs, so a failing query still leaves its
        // text and parameters for the test to inspect.
        owner_.LastSQL = sql;
        owner_.LastBound.clear();
        for (const auto& p : params)
            owner_.LastBound.insert(p->Name(), p->Value());
        {
            std::lock_guard lock(tableSet().mutex);
            tableSet().log << sql;
        }
        Statement statement(db_, sql, params);
        // Stepping before the columns are defined lets columns without a declared type take the
        // type of the first row's value.
        bool row = statement.Step();
        const int columns = sqlite3_column_count(statement.Handle());
        for (int i = 0; i < columns; ++i)
            defs.Add(QString::fromUtf8(sqlite3_column_name(statement.Handle(), i)), TypeOf(statement.Handle(), i),
                     TypeOf(statement.Handle(), i) == ftString ? 100 : 0);
        for (; row; row = statement.Step()) {
            rows.AppendRow();
            for (int i = 0; i < columns; ++i)
                rows.SetValue(i, ColumnValue(statement.Handle(), i));
        }
    }

private:
    // The query keeps these references, so it must not be used after its connection disconnects or
    // is destroyed.
    TConnectionFake& owner_;
    sqlite3* db_;
    bool describes_;
};

} // namespace

const TClassInfo& TConnectionFake::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionFake>([](TPropertyBuilder<TConnectionFake>& p) {
        p.String("FileName", &TConnectionFake::FileName, &TConnectionFake::SetFileName);
        // Both defaults match the field initializers in the header.
        p.Boolean("Describes", &TConnectionFake::Describes, &TConnectionFake::SetDescribes).Default(true);
        p.String("Host", &TConnectionFake::Host);
        p.Integer("Port", &TConnectionFake::Port).Default(3306);
        p.String("UserName", &TConnectionFake::UserName);
        PublishPassword(p, &TConnectionFake::Password);
        p.String("DatabaseName", &TConnectionFake::DatabaseName);
    });
    return info;
}

TConnectionFake::TConnectionFake() = default;

TConnectionFake::~TConnectionFake()
{
    // Closes the handle.
    Disconnect();
}

void TConnectionFake::GetDescription(QStringList& lines)
{
    lines << GetLocationText();
}

QString TConnectionFake::GetLocationText()
{
    return fileName_.isEmpty() ? QStringLiteral("Fake tables") : fileName_;
}

void TConnectionFake::Connect()
{
    // Closing first lets Connect be called again without leaking the previous handle.
    Disconnect();
    if (fileName_.isEmpty()) {
        db_ = OpenTableSet();
        return;
    }
    ExpandedFileName = ExpandMacros(fileName_);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ExpandedFileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString message = QStringLiteral("Cannot open %1").arg(ExpandedFileName);
        sqlite3_close(db);
        throw Exception(message);
    }
    db_ = db;
}

void TConnectionFake::Disconnect()
{
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

void TConnectionFake::GetTableNames(QStringList& list)
{
    // The counter lets tests check how often the table list is read.
    ++TableCalls;
    Statement statement(db_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), TParams());
    while (statement.Step())
        list << ColumnValue(statement.Handle(), 0).toString();
}

void TConnectionFake::GetFieldNames(const QString& tableName, QStringList& list)
{
    ++FieldCalls;
    // No columns for a missing table.
    Statement statement(db_, QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(tableName)), TParams());
    // Column 1 of table_info holds the column's name.
    while (statement.Step())
        list << ColumnValue(statement.Handle(), 1).toString();
}

void TConnectionFake::AssignParams(TQueryDataSet& query, const TVornalParams& params) const
{
    // The method is const, so the cast is needed to record the parameters for the tests before
    // handing them on.
    const_cast<TConnectionFake*>(this)->LastParams = params;
    TConnection::AssignParams(query, params);
}

int TConnectionFake::ExecSQL(const QString& sql, const TVornalParams& params)
{
    TParams bound;
    // The parameters are copied into TParams so that Statement binds them by name as queries do.
    for (const TVornalParam& p : params)
        bound.Add(p.Name).SetValue(p.Value);
    Statement statement(db_, sql, bound);
    statement.Step();
    // Returns the rows changed by the latest insert, update or delete on this handle.
    return sqlite3_changes(db_);
}

std::unique_ptr<TQueryDataSet> TConnectionFake::NewQuery()
{
    if (!db_)
        throw Exception(QStringLiteral("Not connected"));
    return std::make_unique<TQueryDataSet>(std::make_shared<FakeRowSource>(*this, db_, describes_));
}

void ResetFakeTables()
{
    RegisterConnection<TConnectionFake>();
    TableSet& set = tableSet();
    std::lock_guard lock(set.mutex);
    if (!set.keeper)
        set.keeper = OpenTableSet();
    QStringList tables;
    {
        // The names are collected in their own scope, so the reading statement is finalized before
        // any DROP runs on the same connection.
        Statement statement(set.keeper, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), TParams());
        while (statement.Step())
            tables << ColumnValue(statement.Handle(), 0).toString();
    }
    for (const QString& table : tables)
        Run(set.keeper, QStringLiteral("DROP TABLE %1").arg(Quoted(table)));
    set.log.clear();
}

void SetFakeTable(const QString& name, const FakeTable& table)
{
    TableSet& set = tableSet();
    std::lock_guard lock(set.mutex);
    if (!set.keeper)
        set.keeper = OpenTableSet();
    QStringList columns;
    QStringList marks;
    // Two columns (id ftInteger, name ftString) give ("id" INTEGER,"name" TEXT) and the marks
    // :p0,:p1.
    for (const auto& [column, type] : table.columns) {
        const char* declared = type == ftInteger ? "INTEGER" : type == ftFloat ? "REAL" : "TEXT";
        columns << Quoted(column) + u' ' + QLatin1String(declared);
        marks << u':' + QStringLiteral("p%1").arg(marks.size());
    }
    Run(set.keeper, QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (%2)").arg(Quoted(name), columns.join(u',')));
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(name), marks.join(u','));
    // A row shorter than the columns leaves its missing marks unbound by name, so they become
    // NULL. Values beyond the column count are never used.
    for (const QList<Variant>& row : table.rows) {
        TParams values;
        for (qsizetype i = 0; i < row.size(); ++i)
            values.Add(QStringLiteral("p%1").arg(i)).SetValue(row[i]);
        Statement(set.keeper, insert, values).Step();
    }
}

QStringList TakeQueryLog()
{
    std::lock_guard lock(tableSet().mutex);
    // Hands back the log and leaves it empty, under the same lock that Fetch takes to append.
    return std::exchange(tableSet().log, QStringList());
}

void RegisterModelForTests()
{
    RegisterConnection<TConnectionFake>();
    RegisterDashboardItemKinds();
    headless::RegisterHeadlessDashboardClasses();
}

void CreateDatabaseFile(const QString& fileName, const QString& script)
{
    sqlite3* db = nullptr;
    // CREATE makes a new file when none exists.
    sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is closed whether the script succeeds or throws.
    try {
        Run(db, script);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace vornal::test
