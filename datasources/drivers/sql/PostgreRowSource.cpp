/*
 * Runs SQL texts on a libpq connection and turns the results into field definitions and buffered
 * rows. Each query builds a TPostgreStatement, which checks the text for NUL, rewrites its :name
 * references to $n and lays the parameter values out in the parallel arrays libpq takes. Describe
 * prepares and describes the unnamed statement, while Fetch and Execute run it through
 * PQexecParams under the session's stop flag and cancel action. Every PGresult is owned by a
 * TResult, and Check turns any status other than rows or command-done into an Exception carrying
 * the server's message.
 */
#include "PostgreRowSource.h"

#include "PostgreDialect.h"
#include "PostgreValues.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace vornal {

namespace {

struct TResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using TResult = std::unique_ptr<PGresult, TResultDeleter>;

// The server's message of a failed result: its primary text, or libpq's own
// message when the server sent none.
[[noreturn]] void Fail(PGconn& conn, const PGresult* result)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw Exception(QString::fromUtf8(primary ? primary : PQerrorMessage(&conn)).trimmed());
}

TResult Check(PGconn& conn, PGresult* result)
{
    // Ownership is taken before the status test so the result is cleared even when Fail throws; a
    // null result, which libpq returns when it cannot build one, counts as a fatal error.
    TResult owned(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        Fail(conn, result);
    return owned;
}

// One statement text with its parameters' values in the form libpq sends.
class TPostgreStatement {
public:
    TPostgreStatement(const TPostgreSession& session, const QString& sql, const TParams& params)
        : conn_(session.Require())
    {
        CheckPostgreText(sql);
        const TPostgreStatementText statement = PostgrePlaceholders(sql, session.LexicalRules());
        text_ = statement.text.toUtf8();
        // There is one value per distinct name, in $n order; a name that matches no parameter
        // reaches PgParamValue as a null param and is sent as a null.
        for (const QString& name : statement.names)
            values_.push_back(PgParamValue(params.FindParam(name)));
        // The pointers are taken only once values_ is complete, so later growth of the vector
        // cannot move the bytes they point at; a null pointer is how libpq sends SQL NULL, and
        // format 1 marks bytea sent as raw bytes.
        for (const TPgParamValue& value : values_) {
            types_.push_back(value.type);
            pointers_.push_back(value.null ? nullptr : value.bytes.constData());
            lengths_.push_back(int(value.bytes.size()));
            formats_.push_back(value.binary ? 1 : 0);
        }
    }

    // Parse and Describe: the columns of the result, no row read.
    TResult Describe()
    {
        // The prepare result is only checked and freed; the describe of the unnamed statement then
        // carries the column names and types.
        Check(conn_, PQprepare(&conn_, "", text_.constData(), Count(), types_.data()));
        return Check(conn_, PQdescribePrepared(&conn_, ""));
    }

    // Parse, Bind, Execute in one round trip, results in text form.
    TResult Execute()
    {
        // The final 0 asks for text-form results, which is why StorePgValue parses every value
        // from text.
        return Check(conn_, PQexecParams(&conn_, text_.constData(), Count(), types_.data(), pointers_.data(),
                                         lengths_.data(), formats_.data(), 0));
    }

private:
    int Count() const { return int(values_.size()); }

    PGconn& conn_;
    QByteArray text_;
    std::vector<TPgParamValue> values_;
    std::vector<Oid> types_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
};

std::vector<TPgColumnType> DescribeColumns(const PGresult* result, TFieldDefs& defs)
{
    std::vector<TPgColumnType> types;
    const int count = PQnfields(result);
    for (int c = 0; c < count; ++c) {
        const TPgColumnType type = PgColumnType(PQftype(result, c), PQfmod(result, c));
        defs.Add(QString::fromUtf8(PQfname(result, c)), type.type, type.size);
        types.push_back(type);
    }
    return types;
}

} // namespace

PGconn& TPostgreSession::Require() const
{
    if (!handle)
        throw Exception(QStringLiteral("Not connected."));
    return *handle;
}

bool TPostgreSession::StandardConformingStrings() const
{
    const char* standard = handle ? PQparameterStatus(handle, "standard_conforming_strings") : nullptr;
    // Only a reported "off" turns backslash escapes on; a missing report or no connection counts
    // as on.
    return !standard || qstrcmp(standard, "off") != 0;
}

SqlLexicalRules TPostgreSession::LexicalRules() const
{
    return PostgreLexicalRules(StandardConformingStrings());
}

QList<QStringList> PostgreTextRows(const TPostgreSession& session, const QString& sql, const QStringList& values)
{
    PGconn& conn = session.Require();
    CheckPostgreText(sql);
    const QByteArray text = sql.toUtf8();
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
    for (const QString& value : values) {
        CheckPostgreText(value);
        bytes.push_back(value.toUtf8());
    }
    for (const QByteArray& value : bytes)
        pointers.push_back(value.constData());
    // Null types, lengths and formats leave the server to infer each parameter's type and take all
    // values as NUL-terminated text.
    const TResult result = Check(conn, PQexecParams(&conn, text.constData(), int(pointers.size()), nullptr,
                                                    pointers.data(), nullptr, nullptr, 0));
    QList<QStringList> rows;
    const int columns = PQnfields(result.get());
    for (int r = 0, count = PQntuples(result.get()); r < count; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << QString::fromUtf8(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c));
        rows << row;
    }
    return rows;
}

bool TPostgreRowSource::Describe(const QString& sql, const TParams& params, TFieldDefs& defs)
{
    const TResult result = TPostgreStatement(*session_, sql, params).Describe();
    // A statement that yields no columns, such as a plain INSERT, has no fields to describe.
    if (PQnfields(result.get()) == 0)
        return false;
    DescribeColumns(result.get(), defs);
    return true;
}

void TPostgreRowSource::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    TResult result;
    RunStoppable(session_->stop, session_->cancel,
                 [&] { result = TPostgreStatement(*session_, sql, params).Execute(); });
    const PGresult* r = result.get();
    const std::vector<TPgColumnType> types = DescribeColumns(r, defs);
    const int columns = int(types.size());
    // Each row is appended even when all its columns are null; StorePgValue is skipped for a null
    // column, which keeps whatever AppendRow gave it.
    for (int row = 0, count = PQntuples(r); row < count; ++row) {
        rows.AppendRow();
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(r, row, c))
                StorePgValue(rows, c, types[size_t(c)], PQgetvalue(r, row, c), PQgetlength(r, row, c));
    }
}

qint64 TPostgreRowSource::Execute(const QString& sql, const TParams& params)
{
    TResult result;
    RunStoppable(session_->stop, session_->cancel,
                 [&] { result = TPostgreStatement(*session_, sql, params).Execute(); });
    const char* affected = PQcmdTuples(result.get());
    // PQcmdTuples gives the count of a command tag such as "UPDATE 3" (here 3), and empty text for
    // commands without one, which becomes -1.
    return *affected ? std::atoll(affected) : -1;
}

QString TPostgreRowSource::QuoteName(const QString& name) const
{
    return QuotePostgreName(name);
}

QStringList TPostgreRowSource::PrimaryKey(const QString& tableName)
{
    QStringList keys;
    // The name is quoted before the regclass cast so the server reads it as one identifier with
    // its letter case kept; rows come in the order of the key's columns in the index.
    for (const QStringList& row :
         PostgreTextRows(*session_,
                         QStringLiteral("SELECT a.attname FROM pg_catalog.pg_index i"
                                        " JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid"
                                        " AND a.attnum = ANY (i.indkey)"
                                        " WHERE i.indrelid = $1::pg_catalog.regclass AND i.indisprimary"
                                        " ORDER BY pg_catalog.array_position(i.indkey::pg_catalog.int2[], a.attnum)"),
                         {QuotePostgreName(tableName)}))
        keys << row.value(0);
    return keys;
}

} // namespace vornal
