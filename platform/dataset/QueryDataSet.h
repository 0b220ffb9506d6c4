#pragma once
// The result of an SQL query, held in memory; read-only. An SQL driver
// supplies a TRowSource that runs the text on its engine. The rows are fetched
// whole when the data set opens, or, with a batch size set and a source that
// can deliver batches, a batch at a time as views and navigation need them.
#include "MemDataSet.h"
#include "Params.h"

#include <algorithm>

namespace vornal {

// How many megabytes of values one result may hold (0, the default: no
// bound); a program sets it once from its settings. A fetch that passes it
// stops with kResultLimitMessage.
void SetResultLimitMB(int megabytes);
int ResultLimitMB();
// Raises kResultLimitMessage when a result of bytes passes the bound.
void CheckResultLimit(qint64 bytes);

// Where a row source puts the rows it fetches: start a row, then set its
// cells by column index (those not set stay null). Every cell counts 8 bytes
// and its text's length against the result bound.
class TRowBuffer {
public:
    // Rows into store, whose columns defs describes by the first AppendRow.
    TRowBuffer(TColumnStore& store, const TFieldDefs& defs) : store_(store), defs_(defs) {}
    void AppendRow();
    void SetValue(int column, const Variant& value)
    {
        Count(value.isString() ? value.toString().size() : 0);
        store_.Set(row_, column, value);
    }
    void SetText(int column, QStringView text)
    {
        Count(text.size());
        store_.SetText(row_, column, text);
    }
    // The current row's index, and a value set again in a row already appended.
    int Row() const { return row_; }
    void SetValueAt(int row, int column, const Variant& value) { store_.Set(row, column, value); }
    // A wide text gives the wide-string value that wide-string fields hold.
    void SetUtf8(int column, const char* data, qsizetype size, bool wide = false)
    {
        Count(size);
        store_.SetUtf8(row_, column, data, size, wide);
    }
    void SetInteger(int column, qint64 value) { store_.SetInteger(row_, column, value); }
    void SetFloat(int column, double value) { store_.SetFloat(row_, column, value); }
    void SetDateTime(int column, TDateTime value) { store_.SetDateTime(row_, column, value); }
    // A decimal text with "." as separator, in the canonical form that exact
    // decimal fields hold; false, with nothing set, when it is not a decimal.
    bool SetDecimal(int column, const char* data, qsizetype size);
    // An unsigned 64-bit integer, as the decimal text of its digits.
    void SetUnsigned(int column, quint64 value);
    // What the rows count against the result bound so far.
    qint64 Bytes() const { return bytes_; }

private:
    void Count(qint64 textBytes)
    {
        bytes_ += textBytes;
        if (bytes_ > limit_ && limit_ > 0)
            CheckResultLimit(bytes_);
    }

    TColumnStore& store_;
    const TFieldDefs& defs_;
    int row_ = -1;
    qint64 bytes_ = 0;
    qint64 limit_ = qint64(ResultLimitMB()) * 1024 * 1024;
};

// The rest of a result that a source delivers in batches. The data set that
// holds it drops it when it closes.
class TRowCursor {
public:
    virtual ~TRowCursor() = default;
    // Appends up to count further rows; false once the rows have ended.
    virtual bool FetchBatch(TRowBuffer& rows, int count) = 0;
};

// A whole result that several queries hold at once, read-only: its columns,
// its rows and what they count against the result bound.
struct TSharedResult {
    std::vector<TFieldDef> defs;
    TColumnStore rows;
    qint64 bytes = 0;
};

class TRowSource {
public:
    virtual ~TRowSource() = default;
    // Describe the columns of sql into defs without fetching rows; false when
    // the engine learns them only by running the query (the default).
    virtual bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs);
    // Run sql with the parameter values: describe its columns into defs (which
    // arrive empty), then append every row to rows. Engine errors are raised.
    virtual void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) = 0;
    // As Fetch, but a source that can keep its result open appends at most
    // batch rows and returns a cursor for the rest (null when none is left).
    // The default fetches every row.
    virtual std::unique_ptr<TRowCursor> FetchBatches(const QString& sql, const TParams& params, TFieldDefs& defs,
                                                     TRowBuffer& rows, int batch);
    // The whole result of sql as one that other queries running the same
    // statement on the same data may hold too, its columns described into
    // defs; null, with nothing done, when the source has none for it (the
    // default): Fetch then gives the query rows of its own.
    virtual std::shared_ptr<const TSharedResult> FetchShared(const QString& sql, const TParams& params,
                                                             TFieldDefs& defs);
    // How the engine reads quotes and comments, for the parameter scan
    // (GenericSqlRules by default).
    virtual SqlLexicalRules LexicalRules() const;
    // What went wrong reading the data of the last Fetch, which was read all
    // the same; empty when nothing did (the default).
    virtual QString ReadProblems() const { return QString(); }
};

class TQueryDataSet : public TMemDataSet {
public:
    explicit TQueryDataSet(std::shared_ptr<TRowSource> source);
    ~TQueryDataSet() override;

    QString SQL() const { return sql_; }
    // Closes the query and lists the parameters of the new text, one per name;
    // parameters whose name stays keep their values.
    void SetSQL(const QString& sql);
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    TParam& ParamByName(const QString& name) const { return params_.ParamByName(name); }
    TParam* FindParam(const QString& name) const { return params_.FindParam(name); }
    TRowSource& RowSource() const { return *source_; }
    QString ReadProblems() const { return source_->ReadProblems(); }
    // Rows per batch; 0 (the default) fetches every row at the open.
    int FetchBatchSize() const { return batchSize_; }
    void SetFetchBatchSize(int size) { batchSize_ = std::max(size, 0); }

protected:
    void OpenRows() override;
    void CloseRows() override;
    void InternalInitFieldDefs() override;
    bool GetCanModify() const override { return false; }
    bool FetchMoreRows() override;
    bool MoreRowsPending() const override { return cursor_ != nullptr; }

private:
    void DropCursor();

    std::shared_ptr<TRowSource> source_;
    int batchSize_ = 0;
    std::unique_ptr<TRowBuffer> buffer_;
    std::unique_ptr<TRowCursor> cursor_;
    QString sql_;
    TParams params_;
};

} // namespace vornal
