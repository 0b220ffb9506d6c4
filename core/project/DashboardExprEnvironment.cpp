/*
 * Supplies field values of its DataSet to expressions, dropping an "alias." prefix from field
 * names. It caches index-to-field lookups per data set and field generation. TSQLValue implements
 * SQLVALUE, which runs a query on a named project database.
 */
#include "DashboardExprEnvironment.h"

#include "DashboardDatabases.h"
#include "DashboardProject.h"
#include "DataSet.h"
#include "VornalDatabaseConnection.h"

namespace vornal {

namespace {

QString WithoutAlias(const QString& fieldName)
{
    const qsizetype dot = fieldName.indexOf(u'.');
    // Only up to the first dot is dropped: "o.Total" gives "Total", and "a.b.c" gives "b.c".
    return dot < 0 ? fieldName : fieldName.mid(dot + 1);
}

} // namespace

Variant TDashboardExprEnvironment::GetFieldValue(const QString& fieldName)
{
    return ValueOf(WithoutAlias(fieldName));
}

int TDashboardExprEnvironment::FieldIndex(const QString& fieldName)
{
    return TdsExprEnvironment::FieldIndex(WithoutAlias(fieldName));
}

Variant TDashboardExprEnvironment::FieldValue(int index)
{
    if (!DataSet)
        return Variant();
    return ValueOf(IndexedField(index));
}

TField* TDashboardExprEnvironment::IndexedField(int index)
{
    // The cache is reset when the data set changes or its field list's generation does.
    if (indexedSet_ != DataSet || indexedGeneration_ != DataSet->FieldsGeneration()) {
        indexedSet_ = DataSet;
        indexedGeneration_ = DataSet->FieldsGeneration();
        indexedFields_.clear();
    }
    // Entries are filled lazily up to the asked index; an entry is null when FindField finds no
    // field of that name.
    while (int(indexedFields_.size()) <= index)
        indexedFields_.push_back(DataSet->FindField(FieldName(int(indexedFields_.size()))));
    return indexedFields_[size_t(index)];
}

Variant TDashboardExprEnvironment::ValueOf(const QString& name) const
{
    return DataSet ? ValueOf(DataSet->FindField(name)) : Variant();
}

Variant TDashboardExprEnvironment::ValueOf(const TField* field)
{
    // A missing field, or an Exception while reading a value, gives a null Variant instead of
    // raising.
    try {
        if (field)
            return field->Value();
    } catch (const Exception&) {
    }
    return Variant();
}

Variant TSQLValue::Execute()
{
    auto* environment = dynamic_cast<TDashboardExprEnvironment*>(expr_->Environment());
    // Only a dashboard environment with a project can run the function.
    if (!environment || !environment->Project)
        throw EExprException(QStringLiteral("SQLVALUE needs a dashboard project."));
    const FormatSettings& settings = expr_->Settings();
    TDashboardDatabase* database =
        environment->Project->Databases()->DatabaseByName(args_[0].toString(settings));
    std::unique_ptr<TQueryDataSet> query =
        database->RequireConnection()->OpenQuery(args_[1].toString(settings), TVornalParams());
    query->Open();
    // No rows or no columns give null rather than an error.
    if (query->IsEmpty() || query->FieldCount() == 0)
        return Variant::null();
    return query->Fields()[0]->Value();
}

QString TSQLValue::FunctionName() const
{
    return QStringLiteral("SQLVALUE");
}

QString TSQLValue::ParamTypes() const
{
    return QStringLiteral("SS");
}

QString TSQLValue::Category() const
{
    return QStringLiteral("Dashboard");
}

QString TSQLValue::ParamNames() const
{
    return QStringLiteral("database name; sql");
}

QString TSQLValue::Description() const
{
    return QStringLiteral("Returns the value of the first field in the first row that this sql retunrns.");
}

} // namespace vornal
