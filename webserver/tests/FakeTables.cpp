/*
 * Implements the in-memory test tables: one process-wide Store, guarded by its mutex, holds the
 * tables keyed by lower-cased name and the log of query texts. TConnectionTables hands each query
 * a TableSource, whose Fetch parses the SQL with one regular expression, copies the table under
 * the lock, then fills the field definitions and the rows that pass the optional filter outside
 * the lock. ResetFakeTables registers the driver and clears the store; tests then add tables with
 * SetFakeTable and read the queries back with TakeQueryLog.
 */
#include "FakeTables.h"

#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace vornal::web::test {

namespace {

struct Store {
    std::mutex mutex;
    QHash<QString, FakeTable> tables;
    QStringList log;
};

Store& store()
{
    static Store s;
    return s;
}

class TableSource : public TRowSource {
public:
    void Fetch(const QString& sql, const TParams&, TFieldDefs& defs, TRowBuffer& rows) override
    {
        // Groups: 1 the table, 2 the filter column, 3 a quoted text value, 4 a number.
        static const QRegularExpression query(
            QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(\w+)(?:\s+WHERE\s+(\w+)\s*=\s*(?:'([^']*)'|(-?[\d.]+)))?\s*$)"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = query.match(sql);
        if (!m.hasMatch())
            throw Exception(QStringLiteral("Cannot run: %1").arg(sql));
        FakeTable table;
        {
            std::lock_guard lock(store().mutex);
            // Logged before the lookup, so a query on a missing table still shows in the log.
            store().log << sql;
            auto it = store().tables.constFind(m.captured(1).toLower());
            if (it == store().tables.constEnd())
                throw Exception(QStringLiteral("no such table: %1").arg(m.captured(1)));
            // A copy, so the rows are filled without holding the lock.
            table = *it;
        }
        int filterColumn = -1;
        if (!m.captured(2).isEmpty()) {
            // The column name matches without regard to case; when names repeat, the last match
            // wins.
            for (int i = 0; i < table.columns.size(); ++i)
                if (table.columns[i].first.compare(m.captured(2), Qt::CaseInsensitive) == 0)
                    filterColumn = i;
            if (filterColumn < 0)
                throw Exception(QStringLiteral("no such column: %1").arg(m.captured(2)));
        }
        const QString wanted = m.captured(3).isNull() ? m.captured(4) : m.captured(3);
        for (const auto& column : table.columns)
            defs.Add(column.first, column.second, column.second == ftString ? 100 : 0);
        for (const QList<Variant>& row : table.rows) {
            // Values compare by their text: WHERE units = 8 keeps the South row because the
            // integer 8 reads as "8".
            if (filterColumn >= 0 && row.value(filterColumn).toString() != wanted)
                continue;
            rows.AppendRow();
            for (int i = 0; i < row.size(); ++i)
                rows.SetValue(i, row[i]);
        }
    }
};

} // namespace

const TClassInfo& TConnectionTables::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionTables>([](TPropertyBuilder<TConnectionTables>&) {});
    return info;
}

void TConnectionTables::GetTableNames(QStringList& list)
{
    std::lock_guard lock(store().mutex);
    list << store().tables.keys();
}

void TConnectionTables::GetFieldNames(const QString& tableName, QStringList& list)
{
    std::lock_guard lock(store().mutex);
    for (const auto& column : store().tables.value(tableName.toLower()).columns)
        list << column.first;
}

std::unique_ptr<TQueryDataSet> TConnectionTables::NewQuery()
{
    // Connect must come first; an unconnected driver gives no query.
    if (!connected_)
        throw Exception(QStringLiteral("Not connected"));
    return std::make_unique<TQueryDataSet>(std::make_shared<TableSource>());
}

void ResetFakeTables()
{
    RegisterConnection<TConnectionTables>();
    std::lock_guard lock(store().mutex);
    store().tables.clear();
    store().log.clear();
}

void SetFakeTable(const QString& name, FakeTable table)
{
    std::lock_guard lock(store().mutex);
    store().tables.insert(name.toLower(), std::move(table));
}

QStringList TakeQueryLog()
{
    std::lock_guard lock(store().mutex);
    // Answers the log and leaves it empty, so each take sees only the queries since the one
    // before.
    return std::exchange(store().log, QStringList());
}

} // namespace vornal::web::test
