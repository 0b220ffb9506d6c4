/*
 * Connects to Oracle over ODBC and keeps one transaction open for the whole session. Connect asks
 * for the login when the password is not saved, connects through the driver GetOracleOdbcDriver
 * names with DBQ, UID and PWD, and starts the transaction at once. changed_ records whether
 * ExecSQL or ExecQuery ran since the connect, Commit or Rollback, and InTransaction reports it.
 * Catalogue and preview SQL quote names through OracleDialect, and queries get their row sources
 * from NewRowSource.
 */
#include "ConnectionOracle2.h"

#include "DashboardServerSettings.h"
#include "LoginPrompt.h"
#include "OdbcConnect.h"

namespace vornal {

TOdbcDialect OracleDialect()
{
    TOdbcDialect dialect;
    // These rules are what GetSQLLexicalRules hands out for this connection.
    dialect.rules.alternativeQuotes = true;
    dialect.quoteName = [](const QString& name) {
        QString quoted = name;
        // Each inner double quote is doubled and the whole name is wrapped, so a"b becomes "a""b".
        return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    return dialect;
}

const TClassInfo& TConnectionOracle::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TConnectionOracle>([](TPropertyBuilder<TConnectionOracle>& p) {
        // The password is always written enciphered, so Coded is always written True.
        p.Boolean("Coded", [](const TConnectionOracle&) { return true; }, &TConnection::SetCoded).Default(false);
        p.String("Server", &TConnectionOracle::Server);
        p.String("UserName", &TConnectionOracle::UserName);
        // Written enciphered; a file without Coded holds the password in plain text.
        p.String(
             "Password", [](const TConnectionOracle& o) { return o.Password.Stored(); },
             [](TConnectionOracle& o, const QString& v) {
                 // Coded() decides whether the stored text is deciphered through SetStored or
                 // taken as it stands as the plain password.
                 if (o.Coded())
                     o.Password.SetStored(v);
                 else
                     o.Password.Plain = v;
             })
            .Stored([](const TConnectionOracle& o) { return o.Password.Save; });
        p.Boolean(
            "SavePassword", [](const TConnectionOracle& o) { return o.Password.Save; },
            [](TConnectionOracle& o, bool v) { o.Password.Save = v; });
    });
    return info;
}

TConnectionOracle::TConnectionOracle() = default;

TConnectionOracle::~TConnectionOracle()
{
    Disconnect();
}

void TConnectionOracle::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Server: ") + Server << QStringLiteral("UserName: ") + UserName
          << QStringLiteral("Password: ") + MaskedPassword(Password.Plain);
}

QString TConnectionOracle::GetLocationText()
{
    return Server;
}

void TConnectionOracle::Connect()
{
    // Dropping any earlier session first also clears changed_, so a reconnect never reports old
    // work as pending.
    Disconnect();
    if (!Password.Save) {
        // The prompt starts from the saved user name. Its answers overwrite UserName and the
        // in-memory password, but Save stays off, so every later Connect asks again.
        QString enteredUser = UserName;
        QString enteredPassword;
        if (!ShowLoginPrompt(Server, enteredUser, enteredPassword, true, true))
            throw EAbort();
        UserName = enteredUser;
        Password.Plain = enteredPassword;
    }
    // The third argument is the text of the error raised when the named ODBC driver is missing.
    session_->connection = ConnectOdbcDriver(
        GetOracleOdbcDriver(),
        {{QStringLiteral("DBQ"), Server}, {QStringLiteral("UID"), UserName}, {QStringLiteral("PWD"), Password.Plain}},
        QStringLiteral("The ODBC driver \"%1\" for Oracle is not installed. Install and register the Oracle client's "
                       "ODBC driver and name it in OracleOdbcDriver."));
    // If the first transaction cannot be opened, the new connection is closed again, so no
    // connection is left open without its transaction.
    try {
        session_->StartTransaction();
    } catch (...) {
        Disconnect();
        throw;
    }
    changed_ = false;
}

void TConnectionOracle::Disconnect()
{
    session_->Close();
    changed_ = false;
}

bool TConnectionOracle::IsConnected() const
{
    return session_->connection != nullptr;
}

bool TConnectionOracle::ConnectionLost()
{
    return session_->Lost();
}

void TConnectionOracle::Commit()
{
    // true commits and false rolls back.
    session_->Require().EndTransaction(true);
    changed_ = false;
}

void TConnectionOracle::Rollback()
{
    session_->Require().EndTransaction(false);
    changed_ = false;
}

bool TConnectionOracle::InTransaction() const
{
    // True only while connected and a statement has run since the transaction began.
    return IsConnected() && changed_;
}

void TConnectionOracle::GetTableNames(QStringList& list)
{
    // user_tables lists only the tables the login's user owns.
    list << NewRowSource()->FirstColumn(QStringLiteral("SELECT table_name FROM user_tables"));
}

void TConnectionOracle::GetFieldNames(const QString& tableName, QStringList& list)
{
    TQueryDataSet probe(NewRowSource());
    // The condition is never true, so no rows are wanted, only the column definitions that
    // FieldDefs().Update reads.
    probe.SetSQL(QStringLiteral("SELECT * FROM ") + OracleDialect().quoteName(tableName)
                 + QStringLiteral(" WHERE 1 = -1"));
    probe.FieldDefs().Update();
    const TFieldDefs& defs = probe.FieldDefs();
    for (int i = 0; i < defs.Count(); ++i)
        list << defs[i].Name;
}

QString TConnectionOracle::GetTableScript(const QString&)
{
    return QStringLiteral("Unable to retrieve struct");
}

int TConnectionOracle::ExecSQL(const QString& sql, const TVornalParams& params)
{
    RunSQL(sql, params);
    // Any statement counts as a change, a SELECT run through ExecQuery included.
    changed_ = true;
    // No row count is reported; -1 stands for "not known".
    return -1;
}

int TConnectionOracle::ExecQuery(TQueryDataSet& query, const TVornalParams& params)
{
    RunQuery(query, params);
    changed_ = true;
    return -1;
}

std::unique_ptr<TDataSet> TConnectionOracle::CreateTableDataSet(const QString&)
{
    throw Exception(QStringLiteral("Oracle tables can only be read through queries."));
}

bool TConnectionOracle::CarriesSQLText(const QString&) const
{
    // The answer depends on the session alone; the text itself is not examined.
    return OdbcCarriesText(session_);
}

SqlLexicalRules TConnectionOracle::GetSQLLexicalRules() const
{
    return OracleDialect().rules;
}

QString TConnectionOracle::GetPreviewSQL(const QString& tableName)
{
    // Oracle limits the rows with ROWNUM rather than TOP.
    return QStringLiteral("SELECT * FROM ") + OracleDialect().quoteName(tableName) + QStringLiteral(" WHERE ROWNUM <= 100");
}

} // namespace vornal
