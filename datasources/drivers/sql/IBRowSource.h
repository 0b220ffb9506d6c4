#pragma once
// Queries of the Firebird driver on the client library's DSQL calls: every
// text is prepared as one statement (the server refuses a second one), its
// :name parameters bound by position, the result described before the fetch.
// Outside an explicit transaction a query runs in a short read-committed,
// read-only transaction ended after its fetch, and a changing statement in one
// of its own that commits at once.
#include "SqlRowSource.h"
#include "StopFlag.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vornal {

// The attachment of a Firebird driver and its explicit transaction, shared with
// the queries it made, so that a query that outlives its driver finds it closed.
struct TIBSession {
    unsigned int db = 0;
    unsigned int transaction = 0; // the one StartTransaction began, until Commit or Rollback
    // The stop flag of the work that attached, and what cancels a running
    // statement when it is raised (nothing outside such work).
    StopFlag stop;
    std::function<void()> cancel;
    // Held while the attachment is detached or a cancel is sent to it.
    std::mutex attachment;
    // "Not connected." when there is no attachment.
    void Require() const;
};

// Hooks the session's statements to the stop flag of the calling thread's work.
void HookIBCancel(const std::shared_ptr<TIBSession>& session);

// Raises the client's message when a call's status vector holds an error.
void CheckIBStatus(const intptr_t* status);

// A name between double quotes, inner quotes doubled.
QString QuoteIBName(const QString& name);

SqlLexicalRules IBLexicalRules();

// Runs a catalogue query whose parameters are texts; every row with its
// columns as text, trailing blanks removed (a null as empty text).
QList<QStringList> IBTextRows(TIBSession& session, const QString& sql, const QStringList& values = {});

class TIBRowSource : public TSqlRowSource {
public:
    explicit TIBRowSource(std::shared_ptr<TIBSession> session) : session_(std::move(session)) {}

    bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs) override;
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override;
    qint64 Execute(const QString& sql, const TParams& params) override;
    QString QuoteName(const QString& name) const override { return QuoteIBName(name); }
    QStringList PrimaryKey(const QString& tableName) override;

private:
    std::shared_ptr<TIBSession> session_;
};

} // namespace vornal
