/*
 * Turns the item's SQL text into an open query. OpenDataSet substitutes the project's variables,
 * builds parameters and makes sure the database is connected; RunQuery then opens the query,
 * attaches the calculated fields and walks every row once. The expression environment and the
 * calculated fields both point into the current query, so FreeDataSet detaches them before
 * dataSet_ is destroyed. GetRowsJSON serialises the rows of the open query.
 */
#include "DashboardDataset.h"

#include "DashboardJson.h"
#include "DashboardLog.h"
#include "DashboardProject.h"
#include "DashboardQueryText.h"
#include "FieldKinds.h"
#include "Format.h"
#include "QueryDataSet.h"
#include "VornalDatabaseConnection.h"
#include "dsExprFunctions.h"

namespace vornal {

namespace {

// A calculated field that cannot give its value fails the item's data set.
[[noreturn]] void CalculationFailed(const TCalculatedField& calculated, const QString& message)
{
    // For example, field "Total" failing with "division by zero" throws "Calculated field Total:
    // division by zero".
    throw Exception(QStringLiteral("Calculated field %1: %2").arg(calculated.FieldName(), message));
}

} // namespace

const TClassInfo& TDashboardDataset::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardDataset>([](TPropertyBuilder<TDashboardDataset>& p) {
        p.String("Database", &TDashboardDataset::Database, &TDashboardDataset::SetDatabase);
        p.Object("SQL", &TDashboardDataset::SQL);
        p.Object("CalculatedFields", &TDashboardDataset::CalculatedFields);
    });
    return info;
}

TDashboardDataset::TDashboardDataset(TComponent* owner)
    : TDashboardItem(owner),
      sql_(std::make_unique<TStringList>()),
      calculatedFields_(std::make_unique<TCalculatedFields>(this)),
      environment_(std::make_unique<TDashboardExprEnvironment>())
{
    // The standard functions are registered once, at construction, for every calculated field of
    // this item.
    RegisterStandardFunctions(*environment_);
}

TDashboardDataset::~TDashboardDataset()
{
    FreeDataSet();
}

QString TDashboardDataset::ReadProblems() const
{
    return dataSet_ ? dataSet_->ReadProblems() : QString();
}

void TDashboardDataset::FreeDataSet()
{
    // The environment and the field bindings are cleared before the reset, so nothing is left
    // pointing into a destroyed query.
    environment_->DataSet = nullptr;
    calculatedFields_->Unbind();
    dataSet_.reset();
}

void TDashboardDataset::ReleaseProjectData()
{
    FreeDataSet();
}

void TDashboardDataset::Close()
{
    if (dataSet_)
        dataSet_->Close();
}

void TDashboardDataset::AssignSettings(const TDashboardItem* Source)
{
    // Only the SQL text is copied here; Database and CalculatedFields stay as they are.
    if (auto* source = dynamic_cast<const TDashboardDataset*>(Source))
        sql_->Assign(source->SQL());
}

bool TDashboardDataset::UsesVariable(const QString& VarName)
{
    // Without a project there are no variables to read, so the answer is false.
    if (!Project())
        return false;
    TDashboardDatabase* database = Project()->Databases()->FindDatabase(database_);
    // An unknown database name passes a null connection on to SQLBoundVariables.
    TConnection* connection = database ? database->Connection() : nullptr;
    for (TDashboardVariable* variable : SQLBoundVariables(sql_->Text(), *Project()->Variables(), connection))
        if (variable->ReadsVariable(VarName))
            return true;
    return false;
}

QString TDashboardDataset::SubstitutedSQL() const
{
    QString text = sql_->Text();
    if (!Project())
        return text;
    // Texts are quoted as the engine of the item's database reads them.
    const TDashboardDatabase* database = Project()->Databases()->FindDatabase(database_);
    const TConnection* connection = database ? database->Connection() : nullptr;
    Project()->Variables()->CheckVanishedPlaceholders(text);
    return SubstituteSQLVariables(text, *Project()->Variables(), connection);
}

void TDashboardDataset::OpenDataSet()
{
    // The old query is freed first, so any early return or throw below leaves DataSet empty.
    FreeDataSet();
    TDashboardProject* project = Project();
    if (!project)
        throw Exception(QStringLiteral("%1 has no project.").arg(Caption()));
    QString sql = SubstitutedSQL();

    TDashboardDatabase* database = project->Databases()->DatabaseByName(database_);
    TConnection* connection = database->RequireConnection();
    const TVornalParams params = SQLVariableParams(*connection, sql, *project->Variables());

    connection = database->RequireConnection();
    if (!connection->IsConnected()) {
        // When there is no connection and no reconnect is pending, the method returns without a
        // data set and raises no error.
        if (!database->ReconnectPending())
            return;
        database->Connect();
        // Values are written for the session they go to.
        sql = SubstitutedSQL();
    }
    // The log records the final SQL, after any re-substitution for a new session.
    AddLogLine(Caption() + QStringLiteral(" - Open query\r\n") + sql);

    try {
        dataSet_ = RunQuery(*connection, sql, params);
    } catch (const Exception&) {
        // A server that went away (restarted) gets one new connection and the query again.
        if (!database->ReconnectLost())
            throw;
        // Only one retry is made: a second failure propagates. The text is substituted again
        // because the reconnect opened a new session.
        dataSet_ = RunQuery(*connection, SubstitutedSQL(), params);
    }
}

std::unique_ptr<TQueryDataSet> TDashboardDataset::RunQuery(TConnection& connection, const QString& sql,
                                                           const TVornalParams& params)
{
    std::unique_ptr<TQueryDataSet> query = connection.OpenQuery(sql, params);
    // Zero, the default, makes the query read all rows when it opens.
    query->SetFetchBatchSize(FetchBatchSize());
    try {
        if (calculatedFields_->Count() > 0) {
            // AddCalculatedFields receives a factory that opens the same SQL with the same
            // parameters again.
            AddCalculatedFields(*query, [&] { return connection.OpenQuery(sql, params); }, *calculatedFields_,
                                environment_.get());
            // A field that already failed while being added throws before the query opens, and the
            // first failed field in list order is the one reported.
            for (int i = 0; i < calculatedFields_->Count(); ++i)
                if (const TCalculatedField* calculated = calculatedFields_->Items(i); calculated->Failed())
                    CalculationFailed(*calculated, calculated->Error());
            query->OnCalcFields = [this](TDataSet&) { DoCalcFields(); };
            // The rows are walked once below; later walks take those values.
            query->SetKeepCalculatedRows(true);
        }
        // The environment points at the query before Open, so calculations that run while it opens
        // can see it.
        environment_->DataSet = query.get();
        query->Open();
        if (calculatedFields_->Count() > 0) {
            // Every row once, so that a calculation failing on any of them
            // is the item's error rather than an empty cell.
            for (; !query->Eof(); query->Next()) {
            }
            // The cursor is returned to the first row for the caller.
            query->First();
        }
    } catch (...) {
        // The bindings are undone before unwinding frees the query, for the same reason as in
        // FreeDataSet.
        environment_->DataSet = nullptr;
        calculatedFields_->Unbind();
        throw;
    }
    return query;
}

void TDashboardDataset::DoCalcFields()
{
    // The handler throws, so the first row whose calculation fails stops the walk with that
    // field's message.
    calculatedFields_->Calculate(CalculationFailed);
}

QString TDashboardDataset::GetRowsJSON()
{
    // No query or a closed query gives an empty string, and ChartJSON then writes "data":[].
    if (!dataSet_ || !dataSet_->Active())
        return QString();
    QStringList rows;
    // This walk moves the cursor, which is left at Eof afterwards.
    for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
        QStringList members;
        for (const auto& field : dataSet_->Fields()) {
            QString value;
            // For example, a row with ID 5, Name Ann and a null Note gives
            // {"ID":5,"Name":"Ann","Note":null}.
            if (field->IsNull())
                value = QStringLiteral("null");
            else if (IsIntegerFieldType(field->DataType()))
                value = QString::number(field->AsLargeInt());
            else if (IsFloatFieldType(field->DataType()))
                value = JsonNumber(field->AsFloat());
            else
                value = JsonString(field->DisplayText());
            members.append(JsonString(field->FieldName()) + u':' + value);
        }
        rows.append(u'{' + members.join(u',') + u'}');
    }
    return rows.join(u',');
}

} // namespace vornal
