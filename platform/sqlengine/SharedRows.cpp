/*
 * Keeps rows that engines share in an in-memory SQLite database of their own, and lets each engine
 * read them as a read-only virtual table. SharedRows builds a TSharedRows once per key: the
 * caller's fill writes an empty resizable memdb in one transaction, Seal takes the database's
 * block in place, and the rows are registered under a new id. Connect looks the id up in byId,
 * which holds weak pointers only, and opens a reader over that block. Each SharedTab keeps the
 * rows alive, and their destructor drops the id. The rest of the file declares columns, builds
 * inserts and binds data-set rows to them.
 */
#include "SharedRows.h"

#include "ColumnStore.h"
#include "Field.h"
#include "SQLiteStatement.h"
#include "SQLiteValues.h"
#include "SharedSlots.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <bit>

#include <map>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vornal {

namespace {

// Engines reading one key wait for each other; the rows live as long as an engine holds them.
TSharedSlots<TSharedRows> rowsByKey;
// Guards byId, which engines on any thread reach.
std::mutex cacheLock;
std::map<quint64, std::weak_ptr<TSharedRows>> byId;
// Starts at 1 and only grows, so the id of rows that are gone finds nothing instead of newer rows.
std::atomic<quint64> nextId = 1;

std::shared_ptr<TSharedRows> RowsOfId(quint64 id)
{
    std::lock_guard lock(cacheLock);
    const auto it = byId.find(id);
    // Null for an unknown id and for rows whose last holder has let go.
    return it == byId.end() ? nullptr : it->second.lock();
}

// --- the virtual table over shared rows: read-only, scanned in rowid order ---

struct SharedTab : sqlite3_vtab {
    std::shared_ptr<TSharedRows> rows;
    sqlite3* reader = nullptr; // this engine's own connection to the rows
};

struct SharedCursor : sqlite3_vtab_cursor {
    sqlite3_stmt* stmt = nullptr;
    // The result of the last step; it is DONE until Filter runs, so the cursor reads as being at
    // its end.
    int rc = SQLITE_DONE;
};

int Connect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out, char** error)
{
    // argv[3] is the first module argument, the id; text that is no number parses as 0, which is
    // never issued.
    const std::shared_ptr<TSharedRows> rows = argc > 3 ? RowsOfId(QByteArray(argv[3]).toULongLong()) : nullptr;
    if (!rows) {
        *error = sqlite3_mprintf("the shared rows of this table are gone");
        return SQLITE_ERROR;
    }
    const QByteArray schema = (QStringLiteral("CREATE TABLE x(") + rows->Columns() + u')').toUtf8();
    if (const int rc = sqlite3_declare_vtab(db, schema.constData()); rc != SQLITE_OK)
        return rc;
    // Marked innocuous, which SQLite requires of virtual tables used where the schema is not
    // trusted; the engine's connection turns that trust off.
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    auto* table = new SharedTab();
    table->rows = rows;
    try {
        table->reader = rows->OpenReader();
    } catch (const Exception& e) {
        // Freed here, since SQLite takes no table from a failed Connect.
        delete table;
        *error = sqlite3_mprintf("%s", e.message().toUtf8().constData());
        return SQLITE_ERROR;
    }
    *out = table;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table)
{
    auto* shared = static_cast<SharedTab*>(table);
    // close_v2 lets the reader wait for statements still open; freeing the table may release the
    // last hold on the rows.
    sqlite3_close_v2(shared->reader);
    delete shared;
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab* table, sqlite3_index_info* info)
{
    // No constraint is claimed, so SQLite checks every WHERE term itself over a full scan; the
    // cost of rows + 1 stays above zero for an empty table.
    const qint64 rows = static_cast<SharedTab*>(table)->rows->RowCount();
    info->estimatedRows = rows;
    info->estimatedCost = double(rows) + 1;
    return SQLITE_OK;
}

int Open(sqlite3_vtab* table, sqlite3_vtab_cursor** out)
{
    auto* cursor = new SharedCursor();
    // The rowid comes first, so table column n is statement column n + 1.
    const int rc = sqlite3_prepare_v2(static_cast<SharedTab*>(table)->reader, "SELECT rowid, * FROM t", -1,
                                      &cursor->stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(cursor->stmt);
        delete cursor;
        return rc;
    }
    *out = cursor;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor)
{
    auto* c = static_cast<SharedCursor*>(cursor);
    sqlite3_finalize(c->stmt);
    delete c;
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor)
{
    auto* c = static_cast<SharedCursor*>(cursor);
    c->rc = sqlite3_step(c->stmt);
    // A row and the end both count as success; Eof tells them apart through rc.
    return c->rc == SQLITE_ROW || c->rc == SQLITE_DONE ? SQLITE_OK : c->rc;
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**)
{
    // Every scan restarts from the first row; the arguments are ignored, as BestIndex set none.
    sqlite3_reset(static_cast<SharedCursor*>(cursor)->stmt);
    return Next(cursor);
}

int Eof(sqlite3_vtab_cursor* cursor)
{
    return static_cast<SharedCursor*>(cursor)->rc != SQLITE_ROW;
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    sqlite3_result_value(context, sqlite3_column_value(static_cast<SharedCursor*>(cursor)->stmt, column + 1));
    return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = sqlite3_column_int64(static_cast<SharedCursor*>(cursor)->stmt, 0);
    return SQLITE_OK;
}

const sqlite3_module& SharedModule()
{
    static const sqlite3_module module = [] {
        // xCreate equals xConnect and xDestroy equals xDisconnect, since the table keeps nothing
        // of its own to make or drop; with no xUpdate, writes fail.
        sqlite3_module m{};
        m.xCreate = Connect;
        m.xConnect = Connect;
        m.xBestIndex = BestIndex;
        m.xDisconnect = Disconnect;
        m.xDestroy = Disconnect;
        m.xOpen = Open;
        m.xClose = Close;
        m.xFilter = Filter;
        m.xNext = Next;
        m.xEof = Eof;
        m.xColumn = Column;
        m.xRowid = Rowid;
        return m;
    }();
    return module;
}

} // namespace

TSharedRows::TSharedRows(quint64 id, const std::vector<TFieldDef>& fields) : id_(id), columns_(SQLiteColumns(fields))
{
    // The database is opened empty, then deserialize swaps in a resizable block that SQLite frees
    // with db_, so that Seal can take it without a copy.
    db_ = OpenMemoryDatabase(SQLITE_OPEN_NOMUTEX);
    // Its pages in one block of memory (memdb), bounded by nothing but the
    // machine's memory (and MaxResultMB on results).
    if (sqlite3_deserialize(db_, "main", nullptr, 0, 0, SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE)
        != SQLITE_OK) {
        sqlite3_close(db_);
        throw Exception(QStringLiteral("The shared rows cannot be kept in memory."));
    }
    // Lifts memdb's default maximum size.
    sqlite3_int64 limit = sqlite3_int64(1) << 50;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_SIZE_LIMIT, &limit);
    // There is no rollback journal: a fill that throws destroys the whole rows, so nothing needs
    // rolling back.
    sqlite3_exec(db_, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    TSQLiteStatement(*db_, QStringLiteral("CREATE TABLE t(") + columns_ + u')').Execute(TParams());
}

void TSharedRows::Seal()
{
    // NOCOPY gives the block itself, still owned by db_, and null when the database is not one
    // contiguous block. Nothing may write through db_ after this, since readers map the block.
    image_ = sqlite3_serialize(db_, "main", &imageSize_, SQLITE_SERIALIZE_NOCOPY);
    if (!image_)
        throw Exception(QStringLiteral("The shared rows cannot be kept in memory."));
}

sqlite3* TSharedRows::OpenReader() const
{
    sqlite3* reader = OpenMemoryDatabase(SQLITE_OPEN_NOMUTEX);
    // Size and capacity are equal and there is no FREEONCLOSE, so the reader can neither grow nor
    // free the block, which must outlive it; each SharedTab holds the rows for this.
    if (sqlite3_deserialize(reader, "main", image_, imageSize_, imageSize_, SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        sqlite3_close(reader);
        throw Exception(QStringLiteral("The shared rows cannot be read."));
    }
    // Pages straight from the block, not copied into a cache of the reader's.
    const QByteArray mmap = "PRAGMA mmap_size = " + QByteArray::number(imageSize_);
    sqlite3_exec(reader, mmap.constData(), nullptr, nullptr, nullptr);
    return reader;
}

TSharedRows::~TSharedRows()
{
    // Frees the block; no reader is open by now, since every SharedTab holds a shared pointer to
    // these rows.
    sqlite3_close_v2(db_);
    {
        std::lock_guard lock(cacheLock);
        byId.erase(id_);
    }
#ifdef __GLIBC__
    // The table's pages were many small blocks: give the freed ones back.
    malloc_trim(0);
#endif
}

std::shared_ptr<TSharedRows> SharedRows(const QString& key, const std::vector<TFieldDef>& fields,
                                        const std::function<qint64(sqlite3&, const QString&)>& fill,
                                        const std::function<QString()>& problems)
{
    // The maker runs under the key's slot lock, so a second engine waits instead of filling again.
    return rowsByKey.Get(key, [&] {
        const quint64 id = nextId++;
        auto rows = std::make_shared<TSharedRows>(id, fields);
        // One transaction spans the whole fill, so the inserts are not each committed on their
        // own.
        TSQLiteStatement(rows->Database(), QStringLiteral("BEGIN")).Execute(TParams());
        rows->rows_ = fill(rows->Database(), QStringLiteral("t"));
        TSQLiteStatement(rows->Database(), QStringLiteral("COMMIT")).Execute(TParams());
        // Sealed before the id is registered, so Connect never opens a reader on rows still being
        // written.
        rows->Seal();
        rows->problems_ = problems();
        std::lock_guard lock(cacheLock);
        byId[id] = rows;
        return rows;
    });
}

sqlite3* OpenMemoryDatabase(int threading)
{
    sqlite3* db = nullptr;
    // A failed open may still give a handle that carries the message, hence errmsg before close.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | threading,
                        nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw Exception(message);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return db;
}

void RegisterSharedRowsModule(sqlite3& db)
{
    // No client data and no destructor are passed, since the module is a static.
    sqlite3_create_module_v2(&db, "vornal_shared", &SharedModule(), nullptr, nullptr);
}

QString SQLiteColumns(const std::vector<TFieldDef>& fields)
{
    QStringList columns;
    for (const TFieldDef& field : fields) {
        const QString declaration = SQLiteDeclaration(field.DataType, field.Size, field.Precision);
        // A type that SQLiteDeclaration cannot name leaves the quoted name alone, giving a column
        // with no declared type.
        columns << (declaration.isEmpty() ? QuoteSQLiteName(field.Name)
                                          : QuoteSQLiteName(field.Name) + u' ' + declaration);
    }
    return columns.join(QStringLiteral(", "));
}

namespace {

// Binds the current record's value of a field to an insert, straight from the
// data set's store where it keeps the value as Value() gives it.
class TColumnBinder {
public:
    // plain_ is decided once: only a field that is stored as Value() gives it, and is not binary,
    // is read straight from the store.
    TColumnBinder(TSQLiteStatement& insert, int index, TField* field, TFieldType type)
        : insert_(insert), index_(index), field_(field), type_(type),
          plain_(field && field->PlainStored() && !IsBinaryType(type))
    {
    }

    void Bind()
    {
        int row = 0;
        int column = 0;
        // StoredCell fills row and column. With no store, or no field (which binds null), the
        // value goes through a Variant.
        const TColumnStore* store = plain_ ? field_->DataSet()->StoredCell(*field_, row, column) : nullptr;
        if (!store) {
            insert_.BindValue(index_, field_ ? field_->Value() : Variant::null(), type_);
            return;
        }
        sqlite3_stmt* stmt = insert_.Handle();
        const TColumnStore::Cell cell = store->CellAt(row, column);
        int rc = SQLITE_OK;
        switch (cell.kind) {
        case TColumnStore::Cell::Null: rc = sqlite3_bind_null(stmt, index_); break;
        case TColumnStore::Cell::Integer: rc = sqlite3_bind_int64(stmt, index_, qint64(cell.word)); break;
        case TColumnStore::Cell::Double: rc = sqlite3_bind_double(stmt, index_, std::bit_cast<double>(cell.word)); break;
        case TColumnStore::Cell::Boolean: rc = sqlite3_bind_int(stmt, index_, cell.word ? 1 : 0); break;
        case TColumnStore::Cell::Date: {
            // SQLITE_TRANSIENT makes SQLite copy the text, which lives on the stack only until
            // this case ends.
            char text[kSQLiteDateTimeChars];
            const int length = SQLiteDateTimeChars(std::bit_cast<TDateTime>(cell.word), type_, text);
            rc = sqlite3_bind_text(stmt, index_, text, length, SQLITE_TRANSIENT);
            break;
        }
        case TColumnStore::Cell::Text: {
            std::string_view latin1;
            if (store->CellLatin1(column, cell.word, latin1) &&
                std::all_of(latin1.begin(), latin1.end(), [](char c) { return uchar(c) < 0x80; })) {
                // ASCII is UTF-8 already; the store holds it until the insert has run.
                rc = sqlite3_bind_text64(stmt, index_, latin1.data(), latin1.size(), SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            // Kept in a member of this binder so that it outlives the step; each column has its
            // own buffer.
            utf8_ = store->CellText(column, cell.word).toUtf8();
            rc = sqlite3_bind_text64(stmt, index_, utf8_.constData(), sqlite3_uint64(utf8_.size()), SQLITE_STATIC,
                                     SQLITE_UTF8);
            break;
        }
        case TColumnStore::Cell::Other: insert_.BindValue(index_, field_->Value(), type_); break;
        }
        if (rc != SQLITE_OK)
            insert_.Fail();
    }

private:
    TSQLiteStatement& insert_;
    int index_;
    TField* field_;
    TFieldType type_;
    bool plain_;
    QByteArray utf8_; // the bound text that needed converting
};

} // namespace

QString SQLiteInsert(const QString& table, size_t columns)
{
    QStringList marks;
    for (size_t c = 0; c < columns; ++c)
        marks << QStringLiteral("?");
    // For table t and 3 columns this gives INSERT INTO t VALUES (?,?,?), with the name quoted.
    return QStringLiteral("INSERT INTO ") + QuoteSQLiteName(table) + QStringLiteral(" VALUES (") + marks.join(u',') + u')';
}

TInsertedRows InsertRows(sqlite3& db, const QString& table, const std::vector<TFieldDef>& fields, TDataSet& data)
{
    TSQLiteStatement insert(db, SQLiteInsert(table, fields.size()));
    return InsertRows(insert, fields, data);
}

TInsertedRows InsertRows(TSQLiteStatement& insert, const std::vector<TFieldDef>& fields, TDataSet& data)
{
    std::vector<TColumnBinder> columns;
    columns.reserve(fields.size());
    for (size_t c = 0; c < fields.size(); ++c)
        columns.emplace_back(insert, int(c) + 1, data.FindField(fields[c].Name), fields[c].DataType);
    data.DisableControls();
    struct Enable {
        TDataSet& d;
        ~Enable() { d.EnableControls(); }
    } enable{data};
    TInsertedRows inserted;
    for (data.First(); !data.Eof(); data.Next()) {
        // Every value is bound again for each row.
        for (TColumnBinder& column : columns)
            column.Bind();
        insert.Step();
        // Reset makes the insert runnable again; bindings stay, but each row binds anew.
        sqlite3_reset(insert.Handle());
        // The post-increment makes this true on the first row only; an empty data set leaves
        // firstRowid 0.
        if (inserted.count++ == 0)
            inserted.firstRowid = sqlite3_last_insert_rowid(sqlite3_db_handle(insert.Handle()));
    }
    return inserted;
}

} // namespace vornal
