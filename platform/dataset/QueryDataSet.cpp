#include "QueryDataSet.h"

namespace vornal {

void TRowBuffer::AppendRow()
{
    if (row_ < 0)
        store_.Reset(defs_.Count()); // the columns are described by now
    store_.AppendRow();
    row_ = store_.RowCount() - 1;
}

bool TRowSource::Describe(const QString&, const TParams&, TFieldDefs&)
{
    return false;
}

SqlLexicalRules TRowSource::LexicalRules() const
{
    return GenericSqlRules();
}

TQueryDataSet::TQueryDataSet(std::shared_ptr<TRowSource> source) : source_(std::move(source)) {}

TQueryDataSet::~TQueryDataSet()
{
    CloseOnDestroy();
}

void TQueryDataSet::SetSQL(const QString& sql)
{
    Close();
    sql_ = sql;
    TParams previous;
    std::swap(previous, params_);
    params_.ParseSQL(sql, true, source_->LexicalRules());
    for (const auto& param : params_)
        if (const TParam* old = previous.FindParam(param->Name())) {
            param->SetDataType(old->DataType());
            param->SetValue(old->Value());
        }
}

void TQueryDataSet::OpenRows()
{
    ClearRows();
    FieldDefs().Clear();
    try {
        TRowBuffer rows(Store(), FieldDefs());
        source_->Fetch(sql_, params_, FieldDefs(), rows);
    } catch (...) {
        ClearRows();
        throw;
    }
    TMemDataSet::OpenRows();
}

void TQueryDataSet::CloseRows()
{
    ClearRows();
}

void TQueryDataSet::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    source_->Describe(sql_, params_, FieldDefs());
}

} // namespace vornal
