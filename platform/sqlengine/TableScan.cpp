/*
 * Serves a provider's scanner to SQLite as a virtual table module, so a query reads a table's rows
 * where they lie at each run instead of loading them. RegisterScanModule installs the module with
 * a lookup that turns a table name into its source. Connecting declares the source's columns and
 * keeps how each compares. BestIndex offers a binary equality on a text or number column as a
 * lookup. Filter then either rewinds the scan for a full pass or, from a cursor's second lookup on
 * the same column, walks an index's hits. Next, Eof, Column and Rowid read the scan's current row.
 */
#include "TableScan.h"

#include "SQLiteValues.h"
#include "ScanIndex.h"
#include "SharedRows.h"
#include "SqlEngine.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace vornal {

// Empty and Null become SQL NULL and booleans 1 or 0; a date becomes SQLite date-time text for the
// field's type, and a string becomes UTF-8 text.
void TScanValue::Set(const Variant& value, TFieldType type)
{
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null: SetNull(); break;
    case VarType::Boolean: SetInteger(value.toBool() ? 1 : 0); break;
    case VarType::Integer: SetInteger(value.toInt64()); break;
    case VarType::Double: SetReal(value.toDouble()); break;
    case VarType::Date: SetOwnedText(SQLiteDateTimeText(value.toDateTime(), type).toUtf8()); break;
    case VarType::String:
    case VarType::WideString: SetOwnedText(value.toString().toUtf8()); break;
    }
}

namespace {

using TScanFind = std::function<TScanSource(const QString&)>;

// How SQLite compares a column's values (its affinity): as texts, as
// numbers, or neither (no affinity), where no index is used.
enum class Comparison { Text, Number, None };

// Follows SQLite's affinity rules on the declared type, in their order: "INT" anywhere gives a
// number, then CHAR, CLOB or TEXT gives text, an empty declaration or BLOB gives none, and
// anything else a number; e.g. "VARCHAR(20)" compares as text, "DOUBLE" as a number.
Comparison ComparisonOf(const TFieldDef& field)
{
    const QString type = SQLiteDeclaration(field.DataType, field.Size, field.Precision).toUpper();
    if (type.contains(u"INT"))
        return Comparison::Number;
    if (type.contains(u"CHAR") || type.contains(u"CLOB") || type.contains(u"TEXT"))
        return Comparison::Text;
    return type.isEmpty() || type.contains(u"BLOB") ? Comparison::None : Comparison::Number;
}

struct ScanTab : sqlite3_vtab {
    TScanSource source;
    ISqlTableScanner* scanner = nullptr;
    // One entry per declared column, in order, indexed by SQLite's column number in BestIndex and
    // Filter.
    std::vector<Comparison> comparisons;
};

struct ScanCursor : sqlite3_vtab_cursor {
    std::unique_ptr<ISqlTableScan> scan;
    // A column is looked up by a pass over every row the first time, through
    // an index from the second on (a join's inner table).
    std::set<int> passed;
    std::map<int, std::unique_ptr<TScanIndex>> indexes;
    bool lookup = false;
    // During a lookup, the row numbers to Seek and the position of the next one to visit.
    std::span<const qint64> hits;
    size_t next = 0;
    bool eof = true;
    // Reused for every column read, which is why ScanColumn hands its text to SQLite as transient.
    TScanValue value;
};

int ScanFail(sqlite3_vtab* table, const char* message)
{
    // Frees any earlier message, since SQLite owns zErrMsg through sqlite3_free; the result is
    // always SQLITE_ERROR.
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s", message);
    return SQLITE_ERROR;
}

// Runs work, turning an exception into SQLite's error with its message.
template <typename Work>
int ScanGuarded(sqlite3_vtab* table, Work&& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        return ScanFail(table, error.what());
    }
}

int ScanConnect(sqlite3* db, void* find, int argc, const char* const* argv, sqlite3_vtab** out, char** error)
{
    // argv[2] is the virtual table's own name; without it, or without a scanner from the source's
    // provider, connecting fails.
    TScanSource source = argc > 2 ? (*static_cast<TScanFind*>(find))(QString::fromUtf8(argv[2])) : TScanSource();
    ISqlTableScanner* scanner = source.provider ? source.provider->Scanner() : nullptr;
    if (!scanner) {
        *error = sqlite3_mprintf("the rows of this table cannot be scanned");
        return SQLITE_ERROR;
    }
    const QByteArray schema = (QStringLiteral("CREATE TABLE x(") + SQLiteColumns(source.fields) + u')').toUtf8();
    if (const int rc = sqlite3_declare_vtab(db, schema.constData()); rc != SQLITE_OK)
        return rc;
    // Marks the table innocuous, so views and triggers may still use it while the schema is
    // untrusted.
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    // Owned by SQLite from here on and deleted in ScanDisconnect.
    auto* table = new ScanTab();
    for (const TFieldDef& field : source.fields)
        table->comparisons.push_back(ComparisonOf(field));
    table->source = std::move(source);
    table->scanner = scanner;
    *out = table;
    return SQLITE_OK;
}

int ScanDisconnect(sqlite3_vtab* table)
{
    delete static_cast<ScanTab*>(table);
    return SQLITE_OK;
}

// An equality on a column that compares as text or number, in binary
// collation, is looked up (idxNum is the column + 1); SQLite checks every
// row given again, so a lookup may give more.
int ScanBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    auto* table = static_cast<ScanTab*>(vtab);
    return ScanGuarded(vtab, [&] {
        // At least 1 row keeps log2 defined; e.g. 1024 rows cost 11 for a lookup giving at most 10
        // rows, against 1024 for a full pass.
        const double rows = double(std::max<qint64>(table->scanner->EstimatedRows(), 1));
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto& constraint = info->aConstraint[i];
            if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ || constraint.iColumn < 0
                || table->comparisons[size_t(constraint.iColumn)] == Comparison::None
                || std::strcmp(sqlite3_vtab_collation(info, i), "BINARY") != 0)
                continue;
            // The constraint's value reaches Filter as argv[0]; only the first usable equality is
            // taken, and omit stays unset so SQLite still checks each row.
            info->aConstraintUsage[i].argvIndex = 1;
            info->idxNum = constraint.iColumn + 1;
            info->estimatedCost = std::log2(rows) + 1;
            info->estimatedRows = std::min<sqlite3_int64>(qint64(rows), 10);
            return SQLITE_OK;
        }
        // idxNum 0 tells Filter to pass over every row.
        info->idxNum = 0;
        info->estimatedCost = rows;
        info->estimatedRows = qint64(rows);
        return SQLITE_OK;
    });
}

int ScanOpen(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out)
{
    return ScanGuarded(vtab, [&] {
        auto cursor = std::make_unique<ScanCursor>();
        // A throwing Open fails the statement with its message through ScanGuarded.
        cursor->scan = static_cast<ScanTab*>(vtab)->scanner->Open();
        *out = cursor.release();
        return SQLITE_OK;
    });
}

int ScanClose(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<ScanCursor*>(cursor);
    return SQLITE_OK;
}

int ScanNext(sqlite3_vtab_cursor* cursor)
{
    auto* c = static_cast<ScanCursor*>(cursor);
    return ScanGuarded(c->pVtab, [c] {
        // A full pass advances the scan; a lookup seeks the next hit's row and ends after the last
        // one.
        if (!c->lookup) {
            c->eof = !c->scan->Next();
        } else if (c->next < c->hits.size()) {
            c->scan->Seek(c->hits[c->next++]);
            c->eof = false;
        } else {
            c->eof = true;
        }
        return SQLITE_OK;
    });
}

int ScanFilter(sqlite3_vtab_cursor* cursor, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* c = static_cast<ScanCursor*>(cursor);
    const int column = idxNum - 1;
    return ScanGuarded(c->pVtab, [&] {
        c->lookup = false;
        // insert gives true the first time a column is filtered, so that pass reads every row;
        // from the second filter on, an index is built once per cursor and reused.
        if (column >= 0 && argc == 1 && !c->passed.insert(column).second) {
            auto& index = c->indexes[column];
            if (!index) {
                const bool text = static_cast<ScanTab*>(c->pVtab)->comparisons[size_t(column)] == Comparison::Text;
                index = std::make_unique<TScanIndex>(*c->scan, column, text);
            }
            c->lookup = index->Find(argv[0], c->hits);
            c->next = 0;
        }
        // When Find gives false, the cursor falls back to a full pass.
        if (!c->lookup)
            c->scan->Rewind();
        return SQLITE_OK;
    }) == SQLITE_OK ? ScanNext(cursor) : SQLITE_ERROR;
}

int ScanEof(sqlite3_vtab_cursor* cursor)
{
    return static_cast<ScanCursor*>(cursor)->eof;
}

int ScanColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column)
{
    auto* c = static_cast<ScanCursor*>(cursor);
    try {
        TScanValue& value = c->value;
        c->scan->Column(column, value);
        switch (value.kind()) {
        case TScanValue::Null: sqlite3_result_null(context); break;
        case TScanValue::Integer: sqlite3_result_int64(context, value.integer()); break;
        case TScanValue::Real: sqlite3_result_double(context, value.real()); break;
        case TScanValue::Text:
            sqlite3_result_text64(context, value.text().data(), sqlite3_uint64(value.text().size()), SQLITE_TRANSIENT,
                                  SQLITE_UTF8);
            break;
        }
    } catch (const std::exception& error) {
        // The error goes to the context, which fails the statement even though the callback
        // returns SQLITE_OK.
        sqlite3_result_error(context, error.what(), -1);
    }
    return SQLITE_OK;
}

int ScanRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = static_cast<ScanCursor*>(cursor)->scan->Row() + 1;
    return SQLITE_OK;
}

const sqlite3_module& ScanModule()
{
    // Built once and shared by every database. Create and connect are the same function, as are
    // destroy and disconnect, because the table keeps no storage of its own.
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.xCreate = ScanConnect;
        m.xConnect = ScanConnect;
        m.xBestIndex = ScanBestIndex;
        m.xDisconnect = ScanDisconnect;
        m.xDestroy = ScanDisconnect;
        m.xOpen = ScanOpen;
        m.xClose = ScanClose;
        m.xFilter = ScanFilter;
        m.xNext = ScanNext;
        m.xEof = ScanEof;
        m.xColumn = ScanColumn;
        m.xRowid = ScanRowid;
        return m;
    }();
    return module;
}

} // namespace

void RegisterScanModule(sqlite3& db, std::function<TScanSource(const QString& table)> find)
{
    // The lookup is moved to the heap as the module's client data, and SQLite deletes it through
    // the callback when the module is dropped.
    sqlite3_create_module_v2(&db, "vornal_scan", &ScanModule(), new TScanFind(std::move(find)),
                             [](void* p) { delete static_cast<TScanFind*>(p); });
}

} // namespace vornal
