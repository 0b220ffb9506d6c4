/*
 * Turns edits of a data set read with SELECT * from one table into UPDATE, INSERT and DELETE
 * statements run through the row source. OpenRows maps the table's primary-key columns to field
 * positions, and WriteRow and RemoveRow find the row through KeyCondition, built from the row's
 * stored key values. Only after the engine reports a changed row do they pass the edit on to the
 * base data set. Values bind as v<column> and keys as k<key index>, so one TParams carries both
 * without clashing.
 */
#include "SqlTableDataSet.h"

namespace vornal {

namespace {

// Raised when an UPDATE or DELETE changes no row, for example when the stored key values no longer
// match any row of the table.
[[noreturn]] void RecordNotFound()
{
    throw Exception(QStringLiteral("Record not found or changed by another user"));
}

} // namespace

// The base is built before source_ is initialised, so it gets the pointer before the move; source_
// keeps the TSqlRowSource type for Execute, QuoteName and PrimaryKey.
TSqlTableDataSet::TSqlTableDataSet(std::shared_ptr<TSqlRowSource> source, const QString& tableName)
    : TQueryDataSet(source), source_(std::move(source)), tableName_(tableName)
{
    // SELECT * keeps field positions equal to the column indexes that WriteRow and InsertRow use
    // with FieldDefs.
    SetSQL(QStringLiteral("SELECT * FROM ") + source_->QuoteTableName(tableName));
}

TSqlTableDataSet::~TSqlTableDataSet()
{
    CloseOnDestroy();
}

TSqlRowSource& TSqlTableDataSet::Source() const
{
    return *source_;
}

void TSqlTableDataSet::OpenRows()
{
    // Rows are read first so FieldDefs is filled before keys are looked up; clearing keyColumns_
    // stops a reopen from appending to the old key list.
    TQueryDataSet::OpenRows();
    keyColumns_.clear();
    for (const QString& key : Source().PrimaryKey(tableName_)) {
        const int column = FieldDefs().IndexOf(key);
        // A key column absent from the result fails the open, rather than leaving a key that could
        // never be matched.
        if (column < 0)
            throw Exception(QStringLiteral("Key field %1 is not in table %2.").arg(key, tableName_));
        keyColumns_.push_back(column);
    }
}

void TSqlTableDataSet::BindValue(TParams& params, const QString& name, int column, const Variant& value) const
{
    // The column's type tells the engine how to bind; a date-time column's
    // value binds with both parts (ftTimeStamp) whatever it holds.
    const TFieldType type = FieldDefs()[column].DataType;
    params.Add(name, type == ftDateTime ? ftTimeStamp : type).SetValue(value);
}

QString TSqlTableDataSet::KeyCondition(int row, TParams& params) const
{
    if (keyColumns_.empty())
        throw Exception(QStringLiteral("Table %1 has no primary key; its records cannot be changed.").arg(tableName_));
    QStringList terms;
    for (size_t i = 0; i < keyColumns_.size(); ++i) {
        const int column = keyColumns_[i];
        const QString name = Source().QuoteName(FieldDefs()[column].Name);
        const Variant old = RowValue(row, column);
        // A null or empty old value is matched with IS NULL, since an equality test against NULL
        // matches no row.
        if (old.isNullOrEmpty()) {
            terms << name + QStringLiteral(" IS NULL");
        } else {
            // For keys id and code with old values 7 and null this gives WHERE id = :k0 AND code
            // IS NULL, and only k0 is bound.
            const QString param = QStringLiteral("k%1").arg(i);
            terms << name + QStringLiteral(" = :") + param;
            BindValue(params, param, column, old);
        }
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void TSqlTableDataSet::WriteRow(int row, const std::vector<Variant>& columns)
{
    TParams params;
    QStringList assignments;
    for (int c = 0; c < int(columns.size()); ++c) {
        // Only changed columns are written; the comparison is with the stored row, before the base
        // WriteRow replaces it.
        if (RowValue(row, c) == columns[size_t(c)])
            continue;
        const QString param = QStringLiteral("v%1").arg(c);
        assignments << Source().QuoteName(FieldDefs()[c].Name) + QStringLiteral(" = :") + param;
        BindValue(params, param, c, columns[size_t(c)]);
    }
    // With nothing changed no statement runs and the stored row stays as it was.
    if (assignments.isEmpty())
        return;
    // KeyCondition reads the old row, so an edited key column still finds the record by its former
    // value.
    const QString sql = QStringLiteral("UPDATE ") + Source().QuoteTableName(tableName_) + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", ")) + KeyCondition(row, params);
    // The check comes before the base WriteRow, so a failed update leaves the in-memory row
    // unchanged.
    if (Source().Execute(sql, params) == 0)
        RecordNotFound();
    TQueryDataSet::WriteRow(row, columns);
}

int TSqlTableDataSet::InsertRow(int row, const std::vector<Variant>& columns)
{
    TParams params;
    QStringList names;
    QStringList values;
    for (int c = 0; c < int(columns.size()); ++c) {
        if (columns[size_t(c)].isNullOrEmpty())
            continue; // the column's default applies
        const QString param = QStringLiteral("v%1").arg(c);
        names << Source().QuoteName(FieldDefs()[c].Name);
        values << u':' + param;
        BindValue(params, param, c, columns[size_t(c)]);
    }
    // An empty column list would give invalid SQL, so the first column is set to NULL explicitly;
    // three empty columns a, b, c give INSERT INTO t (a) VALUES (NULL).
    if (names.isEmpty() && !columns.empty()) {
        names << Source().QuoteName(FieldDefs()[0].Name);
        values << QStringLiteral("NULL");
    }
    Source().Execute(QStringLiteral("INSERT INTO ") + Source().QuoteTableName(tableName_) + QStringLiteral(" (")
                         + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                         + values.join(QStringLiteral(", ")) + u')',
                     params);
    // The in-memory row holds the posted values; values that the table filled in by default are
    // not read back here.
    return TQueryDataSet::InsertRow(row, columns);
}

void TSqlTableDataSet::RemoveRow(int row)
{
    TParams params;
    const QString sql = QStringLiteral("DELETE FROM ") + Source().QuoteTableName(tableName_) + KeyCondition(row, params);
    if (Source().Execute(sql, params) == 0)
        RecordNotFound();
    // Runs only after the engine reported a deleted row.
    TQueryDataSet::RemoveRow(row);
}

} // namespace vornal
