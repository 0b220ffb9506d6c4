/*
 * Runs SQL over tables that providers register: each is first an empty table in a private
 * in-memory database, filled only when a statement first uses it. Prepare checks the first word
 * and lets the Authorizer deny what is not allowed and note the tables used while SQLite compiles.
 * It then loads those tables as a scan virtual table, as a virtual table over shared rows, or as
 * copied rows. Run executes a change inside a savepoint while the update hook records each changed
 * rowid. PostChanges replays the changes onto the providers' data sets and SaveChanges hands them
 * on; a failure rolls back and unloads what was touched. FetchShared lets engines share one
 * query's result.
 */
#include "SqlEngine.h"

#include "SQLiteValues.h"
#include "SharedRows.h"
#include "SharedSlots.h"
#include "StopFlag.h"

#include <sqlite3.h>

#include <algorithm>

namespace vornal {

namespace {

// Every part's rows appended to table of db.
TInsertedRows InsertParts(sqlite3& db, const QString& table, const std::vector<TFieldDef>& fields, ISqlRowParts& parts)
{
    TSQLiteStatement insert(db, SQLiteInsert(table, fields.size()));
    TInsertedRows inserted;
    // InsertNext answers -1 when no part is left; a part of 0 rows lets the loop go on.
    for (qint64 count = 0; (count = parts.InsertNext(insert, fields)) >= 0;) {
        // Rows appended to a table get the rowids after its last.
        if (inserted.count == 0 && count > 0)
            inserted.firstRowid = sqlite3_last_insert_rowid(&db) - count + 1;
        inserted.count += count;
    }
    return inserted;
}

// Prepare keeps this error rather than a refusal noted while compiling.
const QString kOneStatement = QStringLiteral("Only one statement can be run at a time.");
// Virtual-machine steps between two looks at the stop flag.
constexpr int kEngineStopCheckSteps = 1000;
// Longest text or blob a statement may make (or a table value hold).
constexpr int kEngineMaxValueBytes = 100 * 1000 * 1000;

// The first word of a statement, comments and blanks skipped, in capitals.
QString FirstWord(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == u"--") {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (sql.mid(i, 2) == u"/*") {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < n && (sql[end].isLetterOrNumber() || sql[end] == u'_'))
        ++end;
    return end > i ? sql.mid(i, end - i).toUpper() : sql.mid(i, 1);
}

bool IsQueryOrChange(const QString& word)
{
    static const QStringList words{QStringLiteral("SELECT"), QStringLiteral("WITH"),   QStringLiteral("VALUES"),
                                   QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                   QStringLiteral("REPLACE")};
    return words.contains(word);
}

// Functions whose value may differ from one run of a statement to the next.
bool IsUnsteadyFunction(const char* name)
{
    // A statement that calls any of these never shares its result.
    static const QList<QByteArray> names{"random",      "randomblob",   "changes",           "total_changes",
                                         "last_insert_rowid", "date",   "time",              "datetime",
                                         "julianday",   "unixepoch",    "strftime",          "timediff",
                                         "current_date", "current_time", "current_timestamp"};
    const QByteArray function = QByteArray(name).toLower();
    return names.contains(function);
}

// The results that engines share, by statement, values and rows.
TSharedSlots<const TSharedResult> sharedResults;

// A parameter's name, type and value as text for a result's key.
QString ParamKey(const TParam& param)
{
    const Variant& value = param.Value();
    QString text;
    switch (value.type()) {
    // 17 significant digits keep every double apart, and a date likewise as its number. Null and
    // empty give no text, but the type number keeps them apart from an empty string.
    case VarType::Double: text = QString::number(value.toDouble(), 'g', 17); break;
    case VarType::Date: text = QString::number(value.toDateTime(), 'g', 17); break;
    case VarType::Empty:
    case VarType::Null: break;
    default: text = value.toString();
    }
    // Separator characters keep the parts from running together.
    return param.Name().toLower() + QChar(0x1E) + QString::number(int(param.DataType())) + QChar(0x1E) +
           QString::number(int(value.type())) + QChar(0x1E) + text;
}

int EngineStopRequested(void* flag)
{
    // A nonzero answer makes SQLite interrupt the statement.
    return static_cast<StopState*>(flag)->raised() ? 1 : 0;
}

} // namespace

struct TSqlEngine::Table {
    QString name;
    std::shared_ptr<ISqlTableProvider> provider;
    std::vector<TFieldDef> fields;
    // Only an editable table may be changed, and only while writesAllowed_ is set.
    bool editable = false;
    bool loaded = false;
    // Loaded by a query from rows that engines share, or over the provider's
    // scanner: the table is then a virtual table over them.
    std::shared_ptr<TSharedRows> shared;
    QString sharedKey; // the provider's ShareKey when the shared rows were read
    bool scanned = false;
    // Kept while loaded for an editable table, to post changes to.
    std::shared_ptr<TDataSet> data;
    // The loaded rows have the rowids from firstRowid on, in the data set's
    // order; their records are looked up when a statement first changes the
    // table.
    qint64 firstRowid = 0;
    qint64 loadedRows = 0;
    bool recordsMapped = false;
    QHash<qint64, TBookmark> records; // by rowid
};

struct TSqlEngine::Change {
    int operation; // SQLITE_INSERT, SQLITE_UPDATE, SQLITE_DELETE
    Table* table;
    qint64 rowid;
};

// Decides what a user statement may do, and notes the tables it uses. Our
// own statements (loading, savepoints) run with it switched off.
class TSqlEngine::Authorizer {
public:
    explicit Authorizer(TSqlEngine& engine) : engine_(engine) {}

    // internal lets every action through; recording makes Changed note changes, and is set only
    // while Run executes a statement.
    bool internal = false;
    bool recording = false;
    bool unsteady = false; // the statement calls an unsteady function
    QString word;   // the first word of the statement being prepared
    QString denied; // the message of a refusal, empty while none
    // The tables read or changed, each once, in order of first use.
    std::vector<Table*> used;

    static int Callback(void* self, int action, const char* a, const char* b, const char* database, const char*)
    {
        return static_cast<Authorizer*>(self)->Decide(action, a, b, database);
    }

    static void Changed(void* self, int operation, const char*, const char* table, sqlite3_int64 rowid)
    {
        auto& authorizer = *static_cast<Authorizer*>(self);
        // The hook fires for rows of ordinary tables; only those of registered tables are kept.
        if (!authorizer.recording)
            return;
        if (Table* t = authorizer.engine_.FindTable(QString::fromUtf8(table)))
            authorizer.engine_.changes_.push_back({operation, t, rowid});
    }

private:
    int Decide(int action, const char* a, const char* b, const char* database)
    {
        if (internal)
            return SQLITE_OK;
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE: return SQLITE_OK;
        case SQLITE_FUNCTION:
            // Once set, this stays set for the whole statement.
            unsteady = unsteady || IsUnsteadyFunction(b);
            return IsDeniedFunction(b) ? Deny() : SQLITE_OK;
        // Allowed for a registered table, which is noted as used, or for a recursive query's own
        // rows.
        case SQLITE_READ: return Use(a) || IsRecursiveRead(a, database) ? SQLITE_OK : Deny();
        case SQLITE_INSERT: return ChangeTable(a) ? SQLITE_OK : Deny();
        case SQLITE_UPDATE: {
            Table* table = ChangeTable(a);
            const QString column = QString::fromUtf8(b);
            const bool known = table && std::any_of(table->fields.begin(), table->fields.end(), [&](const TFieldDef& f) {
                                   return f.Name.compare(column, Qt::CaseInsensitive) == 0;
                               });
            return known ? SQLITE_OK : Deny(); // never the rowid, which finds the records
        }
        // Ignoring the delete itself makes SQLite delete row by row, so that
        // each deletion is seen.
        case SQLITE_DELETE: return ChangeTable(a) ? SQLITE_IGNORE : Deny();
        default: return Deny();
        }
    }

    // A recursive query's own rows are read without a database; the only
    // other tables are SQLite's own (which a count also reads without one).
    static bool IsRecursiveRead(const char* name, const char* database)
    {
        return !database && !QByteArray(name).toLower().startsWith("sqlite_");
    }

    // Functions that reach the file system or the library's memory.
    static bool IsDeniedFunction(const char* name)
    {
        const QByteArray function(name);
        return function.compare("load_extension", Qt::CaseInsensitive) == 0
            || function.compare("fts3_tokenizer", Qt::CaseInsensitive) == 0;
    }

    Table* Use(const char* name)
    {
        Table* table = engine_.FindTable(QString::fromUtf8(name));
        if (table && std::find(used.begin(), used.end(), table) == used.end())
            used.push_back(table);
        return table;
    }

    Table* ChangeTable(const char* name)
    {
        Table* table = engine_.FindTable(QString::fromUtf8(name));
        // Only an editable table qualifies, and only while writesAllowed_ is set.
        return table && table->editable && engine_.writesAllowed_ ? Use(name) : nullptr;
    }

    int Deny()
    {
        // The first refusal's message stands; SQLITE_DENY makes the prepare fail.
        if (denied.isEmpty())
            denied = QStringLiteral("Statement not allowed: ") + word;
        return SQLITE_DENY;
    }

    TSqlEngine& engine_;
};

// Runs the engine's own statements with the authorizer switched off.
class TEngineInternalScope {
public:
    // Restores the earlier value, so a nested scope leaves internal on until the outer one ends.
    explicit TEngineInternalScope(bool& internal) : internal_(internal), was_(internal) { internal_ = true; }
    ~TEngineInternalScope() { internal_ = was_; }
    TEngineInternalScope(const TEngineInternalScope&) = delete;
    TEngineInternalScope& operator=(const TEngineInternalScope&) = delete;

private:
    bool& internal_;
    bool was_;
};

TSqlEngine::TSqlEngine() : authorizer_(std::make_unique<Authorizer>(*this)) {}

TSqlEngine::~TSqlEngine()
{
    // Closes the database after dropping the tables.
    Reset();
}

sqlite3& TSqlEngine::Database()
{
    if (db_)
        return *db_;
    // Opened lazily on first use, with extensions, triggers, views and the FTS3 tokenizer off, no
    // attached databases and value sizes capped.
    sqlite3* db = OpenMemoryDatabase(SQLITE_OPEN_NOMUTEX);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kEngineMaxValueBytes);
    // Sorts and temporary results stay in memory too.
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    RegisterSharedRowsModule(*db);
    // The scan module finds a table's fields and provider by name; an unknown name gets an empty
    // source.
    RegisterScanModule(*db, [this](const QString& name) {
        const Table* table = FindTable(name);
        return table ? TScanSource{table->fields, table->provider} : TScanSource();
    });
    // Both callbacks get the authorizer, which lives as long as the engine.
    sqlite3_set_authorizer(db, &Authorizer::Callback, authorizer_.get());
    sqlite3_update_hook(db, &Authorizer::Changed, authorizer_.get());
    // The stop flag comes from the thread that first uses the engine, and is checked every 1000
    // virtual-machine steps.
    if (const StopFlag stop = CurrentStopFlag()) {
        stop_ = stop;
        sqlite3_progress_handler(db, kEngineStopCheckSteps, EngineStopRequested, stop_.get());
    }
    db_ = db;
    return *db_;
}

void TSqlEngine::Internal(const QString& sql)
{
    TEngineInternalScope scope(authorizer_->internal);
    TSQLiteStatement(Database(), sql).Execute(TParams());
}

TSqlEngine::Table* TSqlEngine::FindTable(const QString& name)
{
    // Names match regardless of case, since the map is keyed in lower case.
    return byName_.value(name.toLower());
}

void TSqlEngine::RegisterTable(const QString& name, std::shared_ptr<ISqlTableProvider> provider)
{
    if (byName_.contains(name.toLower()))
        throw Exception(QStringLiteral("Table %1 is registered already.").arg(name));
    auto table = std::make_unique<Table>();
    table->name = name;
    table->fields = provider->Fields();
    table->editable = provider->Editable();
    table->provider = std::move(provider);
    // Checked before CreateTable; the table joins byName_ only after its CREATE succeeded, so a
    // failure registers nothing.
    if (table->fields.empty())
        throw Exception(QStringLiteral("Table %1 has no columns.").arg(name));
    CreateTable(*table);
    byName_.insert(name.toLower(), table.get());
    tables_.push_back(std::move(table));
}

bool TSqlEngine::HasTable(const QString& name) const
{
    return byName_.contains(name.toLower());
}

QStringList TSqlEngine::TableNames() const
{
    QStringList names;
    for (const auto& table : tables_)
        names << table->name;
    return names;
}

QStringList TSqlEngine::FieldNames(const QString& name) const
{
    QStringList names;
    if (const Table* table = byName_.value(name.toLower()))
        for (const TFieldDef& field : table->fields)
            names << field.Name;
    return names;
}

void TSqlEngine::Reset()
{
    // The name map is cleared first, since it points into tables_.
    byName_.clear();
    tables_.clear();
    changes_.clear();
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
    stop_.reset();
}

qint64 ISqlRowParts::InsertNext(TSQLiteStatement& insert, const std::vector<TFieldDef>& fields)
{
    TDataSet* part = Next();
    // -1 ends InsertParts' loop; a part of 0 rows gives 0.
    return part ? InsertRows(insert, fields, *part).count : -1;
}

void TSqlEngine::CreateTable(const Table& table)
{
    Internal(QStringLiteral("CREATE TABLE ") + QuoteSQLiteName(table.name) + u'(' + SQLiteColumns(table.fields) + u')');
}

void TSqlEngine::Load(Table& table, bool query)
{
    // Queries over a provider with a scanner read it in place: the plain table gives way to a
    // vornal_scan virtual table, which finds the provider through the lookup set up in Database.
    if (query && table.provider->Scanner()) {
        Internal(QStringLiteral("DROP TABLE ") + QuoteSQLiteName(table.name));
        Internal(QStringLiteral("CREATE VIRTUAL TABLE ") + QuoteSQLiteName(table.name) +
                 QStringLiteral(" USING vornal_scan"));
        table.scanned = true;
        table.loaded = true;
        return;
    }
    // Only queries share rows; a provider with no share key loads its own copy.
    const QString key = query ? table.provider->ShareKey() : QString();
    if (!key.isEmpty()) {
        ISqlTableProvider& provider = *table.provider;
        const bool editable = table.editable;
        const std::vector<TFieldDef>& fields = table.fields;
        // Captures by reference, which holds because SharedRows calls fill before it returns. Row
        // parts serve non-editable tables only, since an editable one needs its data set.
        const auto fill = [&provider, editable, &fields](sqlite3& db, const QString& name) {
            if (std::unique_ptr<ISqlRowParts> parts = editable ? nullptr : provider.RowParts())
                return InsertParts(db, name, fields, *parts).count;
            const std::shared_ptr<TDataSet> data = provider.DataSet();
            if (!data)
                throw Exception(QStringLiteral("The table has no data."));
            if (!data->Active())
                data->Open();
            return InsertRows(db, name, fields, *data).count;
        };
        table.shared = SharedRows(key, table.fields, fill, [&provider] { return provider.ReadProblems(); });
        table.sharedKey = key;
        // The provider's own rows are not needed any more.
        provider.DiscardChanges();
        Internal(QStringLiteral("DROP TABLE ") + QuoteSQLiteName(table.name));
        // The argument is the rows' id, which the module's Connect looks up.
        Internal(QStringLiteral("CREATE VIRTUAL TABLE ") + QuoteSQLiteName(table.name) +
                 QStringLiteral(" USING vornal_shared(%1)").arg(table.shared->Id()));
        table.loaded = true;
        return;
    }
    // A changeable table is loaded from its data set, which is kept for posting changes.
    std::unique_ptr<ISqlRowParts> parts = table.editable ? nullptr : table.provider->RowParts();
    std::shared_ptr<TDataSet> data;
    if (!parts) {
        data = table.provider->DataSet();
        if (!data)
            throw Exception(QStringLiteral("Table %1 has no data.").arg(table.name));
        if (!data->Active())
            data->Open();
    }
    // The inserts prepared below pass the authorizer too; the scope lets them through.
    TEngineInternalScope scope(authorizer_->internal);
    Internal(QStringLiteral("SAVEPOINT engine_load"));
    try {
        const TInsertedRows inserted = parts ? InsertParts(Database(), table.name, table.fields, *parts)
                                             : InsertRows(Database(), table.name, table.fields, *data);
        table.firstRowid = inserted.firstRowid;
        table.loadedRows = inserted.count;
    } catch (...) {
        Internal(QStringLiteral("ROLLBACK TO engine_load"));
        Internal(QStringLiteral("RELEASE engine_load"));
        table.loadedRows = 0;
        throw;
    }
    Internal(QStringLiteral("RELEASE engine_load"));
    table.loaded = true;
    if (table.editable)
        table.data = std::move(data);
}

void TSqlEngine::Unload(Table& table)
{
    // A virtual table gives way to an empty plain one, and a plain table is emptied. The record
    // map is cleared too, since the next load gives new rowids.
    if (table.shared || table.scanned) {
        Internal(QStringLiteral("DROP TABLE ") + QuoteSQLiteName(table.name));
        CreateTable(table);
        table.shared.reset();
        table.scanned = false;
    } else {
        Internal(QStringLiteral("DELETE FROM ") + QuoteSQLiteName(table.name));
    }
    table.loaded = false;
    table.loadedRows = 0;
    table.recordsMapped = false;
    table.records.clear();
    table.data.reset();
    table.provider->DiscardChanges();
}

std::unique_ptr<TSQLiteStatement> TSqlEngine::Prepare(const QString& sql, bool query)
{
    Authorizer& authorizer = *authorizer_;
    authorizer.word = FirstWord(sql);
    if (!authorizer.word.isEmpty() && authorizer.word != u";" && !IsQueryOrChange(authorizer.word))
        throw Exception(QStringLiteral("Statement not allowed: ") + authorizer.word);
    authorizer.denied.clear();
    authorizer.used.clear();
    authorizer.unsteady = false;
    // A change works on the engine's own tables: shared and scanned rows are read into them again.
    if (!query)
        for (const auto& table : tables_)
            if (table->shared || table->scanned)
                Unload(*table);
    std::unique_ptr<TSQLiteStatement> statement;
    try {
        // Compiling runs the authorizer, which fills used.
        statement = std::make_unique<TSQLiteStatement>(Database(), sql);
    } catch (const Exception& e) {
        // SQLite's error on a refused action is replaced by the refusal's message, except when the
        // text held more than one statement.
        if (!authorizer.denied.isEmpty() && e.message() != kOneStatement)
            throw Exception(authorizer.denied);
        throw;
    }
    // The first word alone is not enough: "WITH x AS (...) DELETE ..." starts like a query and is
    // refused here.
    if (query && !sqlite3_stmt_readonly(statement->Handle()))
        throw Exception(QStringLiteral("Statement not allowed: ") + authorizer.word);
    const std::vector<Table*> used = authorizer.used;
    QStringList problems;
    for (Table* table : used) {
        // Shared rows of a file that changed since: this engine moves to the
        // new rows, and the old ones go with the last engine that held them.
        if (table->shared && query && table->provider->ShareKey() != table->sharedKey)
            Unload(*table);
        // Tables are loaded after compiling, since only then are the used tables known. A query
        // loads through shared rows or the scanner where it can; a change loads into the plain
        // table.
        if (!table->loaded)
            Load(*table, query);
        const QString text = table->shared ? table->shared->ReadProblems() : table->provider->ReadProblems();
        // Each distinct text is kept once, and they are joined by line breaks.
        if (!text.isEmpty() && !problems.contains(text))
            problems << text;
    }
    readProblems_ = problems.join(u'\n');
    return statement;
}

qint64 TSqlEngine::Run(TSQLiteStatement& statement, const TParams& params)
{
    // A read-only statement needs no savepoint, recording or posting.
    if (sqlite3_stmt_readonly(statement.Handle()))
        return statement.Execute(params);
    // The savepoint spans the statement, the posting and every SaveChanges, so a throw in any of
    // them undoes the SQLite side.
    Internal(QStringLiteral("SAVEPOINT engine_write"));
    changes_.clear();
    try {
        authorizer_->recording = true;
        const qint64 count = statement.Execute(params);
        authorizer_->recording = false;
        PostChanges();
        // Each changed table saves once: an UPDATE of 3 rows of one table gives 3 changes and one
        // SaveChanges.
        std::vector<Table*> changed;
        for (const Change& change : changes_)
            if (std::find(changed.begin(), changed.end(), change.table) == changed.end())
                changed.push_back(change.table);
        for (Table* table : changed)
            table->provider->SaveChanges(*table->data);
        Internal(QStringLiteral("RELEASE engine_write"));
        changes_.clear();
        return count;
    } catch (...) {
        authorizer_->recording = false;
        statement.Reset();
        Internal(QStringLiteral("ROLLBACK TO engine_write"));
        Internal(QStringLiteral("RELEASE engine_write"));
        // A data set may hold part of the changes: its table is read again
        // on its next use.
        for (const Change& change : changes_)
            if (change.table->loaded)
                Unload(*change.table);
        changes_.clear();
        throw;
    }
}

// For firstRowid 1 and 3 loaded rows, the first three records get rowids 1, 2 and 3; records past
// loadedRows are not mapped.
void TSqlEngine::MapRecords(Table& table)
{
    TDataSet& data = *table.data;
    data.DisableControls();
    struct Enable {
        TDataSet& d;
        ~Enable() { d.EnableControls(); }
    } enable{data};
    qint64 rowid = table.firstRowid;
    for (data.First(); !data.Eof() && rowid < table.firstRowid + table.loadedRows; data.Next())
        table.records.insert(rowid++, data.GetBookmark());
    table.recordsMapped = true;
}

void TSqlEngine::PostChanges()
{
    // Every table is mapped before any posting, since deleting or appending records would shift
    // the order that the rowids follow.
    for (const Change& change : changes_)
        if (!change.table->recordsMapped)
            MapRecords(*change.table);
    for (const Change& change : changes_) {
        Table& table = *change.table;
        TDataSet& data = *table.data;
        // A deletion needs no values: the record is found by the bookmark of its rowid.
        if (change.operation == SQLITE_DELETE) {
            data.GotoBookmark(table.records.value(change.rowid));
            data.Delete();
            table.records.remove(change.rowid);
            continue;
        }
        // Set inside the loop, so the read-back below passes the authorizer.
        TEngineInternalScope scope(authorizer_->internal);
        // Inserted and updated rows are read back from SQLite by rowid, with their values as the
        // statement left them.
        TSQLiteStatement row(Database(), QStringLiteral("SELECT * FROM ") + QuoteSQLiteName(table.name)
                                             + QStringLiteral(" WHERE rowid = ?"));
        row.BindValue(1, Variant(change.rowid), ftLargeint);
        if (!row.Step())
            continue; // gone again within the statement
        if (change.operation == SQLITE_INSERT) {
            data.Append();
        } else {
            data.GotoBookmark(table.records.value(change.rowid));
            data.Edit();
        }
        // Columns follow the fields in order, since the table was created from them; a field
        // missing from the data set is skipped.
        for (size_t c = 0; c < table.fields.size(); ++c)
            if (TField* field = data.FindField(table.fields[c].Name))
                field->SetValue(row.ColumnValue(int(c), table.fields[c].DataType));
        data.Post();
        // An inserted record is mapped, so a later change of its rowid in the same statement finds
        // it.
        if (change.operation == SQLITE_INSERT)
            table.records.insert(change.rowid, data.GetBookmark());
    }
}

void TSqlEngine::Describe(const QString& sql, const TParams& params, TFieldDefs& defs)
{
    // Prepared as a query, so the used tables are loaded and only read-only statements pass.
    Prepare(sql, true)->Describe(params, defs);
}

void TSqlEngine::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    Prepare(sql, true)->Fetch(params, defs, rows);
}

std::shared_ptr<const TSharedResult> TSqlEngine::FetchShared(const QString& sql, const TParams& params,
                                                             TFieldDefs& defs)
{
    std::unique_ptr<TSQLiteStatement> statement = Prepare(sql, true);
    const std::vector<Table*>& used = authorizer_->used;
    // Null when the result cannot be shared: the statement reads no table, calls an unsteady
    // function, or reads a table that is not over shared rows.
    if (used.empty() || authorizer_->unsteady ||
        std::any_of(used.begin(), used.end(), [](const Table* table) { return !table->shared; }))
        return nullptr;
    // Rows read again get a new id, so a result of old rows is never found for new ones.
    QStringList key{sql};
    for (const Table* table : used)
        key << table->name.toLower() + QChar(0x1E) + QString::number(table->shared->Id());
    for (const auto& param : params)
        key << ParamKey(*param);
    // Engines that ask for the same key while it is fetched wait, then get the same result.
    std::shared_ptr<const TSharedResult> result = sharedResults.Get(key.join(QChar(0x1F)), [&] {
        auto made = std::make_shared<TSharedResult>();
        TRowBuffer rows(made->rows, defs);
        statement->Fetch(params, defs, rows);
        made->defs.assign(defs.begin(), defs.end());
        made->bytes = rows.Bytes();
        return std::shared_ptr<const TSharedResult>(std::move(made));
    });
    // Rebuilt from the result, since another engine may have fetched it and left this defs as it
    // was.
    defs.Clear();
    for (const TFieldDef& def : result->defs)
        defs.Add(def.Name, def.DataType) = def;
    return result;
}

qint64 TSqlEngine::Execute(const QString& sql, const TParams& params)
{
    // Prepared as a change, which turns shared and scanned tables back into plain ones.
    std::unique_ptr<TSQLiteStatement> statement = Prepare(sql, false);
    return Run(*statement, params);
}

std::shared_ptr<const TSharedResult> TSqlEngineRowSource::FetchShared(const QString& sql, const TParams& params,
                                                                      TFieldDefs& defs)
{
    // Cleared first, so a throw leaves no problems from an earlier statement.
    readProblems_.clear();
    std::shared_ptr<const TSharedResult> result = engine_->FetchShared(sql, params, defs);
    readProblems_ = engine_->ReadProblems();
    return result;
}

bool TSqlEngineRowSource::Describe(const QString& sql, const TParams& params, TFieldDefs& defs)
{
    engine_->Describe(sql, params, defs);
    // Any failure throws; otherwise the answer is true.
    return true;
}

void TSqlEngineRowSource::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    readProblems_.clear();
    engine_->Fetch(sql, params, defs, rows);
    readProblems_ = engine_->ReadProblems();
}

} // namespace vornal
