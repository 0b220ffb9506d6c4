#include "QueryDataSet.h"
#include "DecimalText.h"

#include <QVarLengthArray>

#include <atomic>
#include <charconv>

namespace vornal {

namespace {

std::atomic<int> resultLimitMB = 0;

} // namespace

void SetResultLimitMB(int megabytes)
{
    resultLimitMB = std::max(megabytes, 0);
}

int ResultLimitMB()
{
    return resultLimitMB;
}

void TRowBuffer::AppendRow()
{
    if (row_ < 0)
        store_.Reset(defs_.Count()); // the columns are described by now
    store_.AppendRow();
    row_ = store_.RowCount() - 1;
    Count(8 * qint64(defs_.Count()));
}

void CheckResultLimit(qint64 bytes)
{
    const int limit = ResultLimitMB();
    if (limit > 0 && bytes > qint64(limit) * 1024 * 1024)
        throw Exception(QStringLiteral("The result of the query is larger than %1 MB, the most one result may hold "
                                       "(setting MaxResultMB): ask for fewer rows or columns.")
                            .arg(limit));
}

bool TRowBuffer::SetDecimal(int column, const char* data, qsizetype size)
{
    QVarLengthArray<char, 64> canonical(size + 2);
    const qsizetype length = CanonicalDecimalInto({data, size_t(size)}, '.', canonical.data());
    if (length < 0)
        return false;
    SetUtf8(column, canonical.data(), length);
    return true;
}

void TRowBuffer::SetUnsigned(int column, quint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    SetUtf8(column, digits, end - digits);
}

bool TRowSource::Describe(const QString&, const TParams&, TFieldDefs&)
{
    return false;
}

std::unique_ptr<TRowCursor> TRowSource::FetchBatches(const QString& sql, const TParams& params, TFieldDefs& defs,
                                                     TRowBuffer& rows, int)
{
    Fetch(sql, params, defs, rows);
    return nullptr;
}

std::shared_ptr<const TSharedResult> TRowSource::FetchShared(const QString&, const TParams&, TFieldDefs&)
{
    return nullptr;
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
    DropCursor();
    ClearRows();
    FieldDefs().Clear();
    try {
        if (std::shared_ptr<const TSharedResult> shared = source_->FetchShared(sql_, params_, FieldDefs())) {
            CheckResultLimit(shared->bytes);
            ShareRows(std::shared_ptr<const TColumnStore>(shared, &shared->rows));
            TMemDataSet::OpenRows();
            return;
        }
        buffer_.reset(new TRowBuffer(Store(), FieldDefs()));
        if (batchSize_ > 0)
            cursor_ = source_->FetchBatches(sql_, params_, FieldDefs(), *buffer_, batchSize_);
        else
            source_->Fetch(sql_, params_, FieldDefs(), *buffer_);
        if (!cursor_)
            buffer_.reset();
        TMemDataSet::OpenRows();
    } catch (...) {
        DropCursor();
        ClearRows();
        throw;
    }
}

void TQueryDataSet::CloseRows()
{
    DropCursor();
    ClearRows();
}

bool TQueryDataSet::FetchMoreRows()
{
    if (!cursor_)
        return false;
    const int before = RowCount();
    if (!cursor_->FetchBatch(*buffer_, batchSize_))
        DropCursor();
    return RowCount() > before;
}

void TQueryDataSet::DropCursor()
{
    cursor_.reset();
    buffer_.reset();
}

void TQueryDataSet::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    source_->Describe(sql_, params_, FieldDefs());
}

} // namespace vornal
