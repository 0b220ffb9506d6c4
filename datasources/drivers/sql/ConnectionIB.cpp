/*
 * Drives an InterBase/Firebird database through the client library's C calls. Connect builds a
 * parameter block from the user name, password, UTF8 character set and a timeout, attaches, and
 * stores the handle in the shared session object. The session's attachment mutex is held wherever
 * that handle is set, cleared or used for an info call. A transaction is one more handle in the
 * same session, non-zero only while it is open. Catalogue queries run through IBTextRows on that
 * session to list tables and columns and to build a CREATE TABLE text.
 */
#include "ConnectionIB.h"

#include "LoginPrompt.h"

#include <ibase.h>

namespace vornal {

namespace {

// Sent as the single value byte of the connect-timeout item, so it has to fit in a char.
constexpr char kConnectTimeoutSeconds = 15;

const QString LineBreak = QStringLiteral("\r\n");

// Appends one item to a database parameter block as item byte, length byte, then value bytes; the
// length has one byte, hence the 255 limit. For the user name admin this adds the item, 5, then
// the five bytes.
void AddDpbText(QByteArray& dpb, char item, const QByteArray& value)
{
    if (value.size() > 255)
        throw Exception(QStringLiteral("The user name or password is too long."));
    dpb += item;
    dpb += char(value.size());
    dpb += value;
}

// The type word and size part of a table script column.
QString ScriptType(int code, const QString& length)
{
    // code is the rdb$field_type value read in GetTableScript and length the character or field
    // length from the same row; only the char, varchar and cstring words use the length, and a
    // code not listed yields unknown rather than failing the script.
    switch (code) {
    case 7: return QStringLiteral("smallint");
    case 8: return QStringLiteral("integer");
    case 9: return QStringLiteral("quad");
    case 10: return QStringLiteral("float");
    case 11: return QStringLiteral("d_float");
    case 12: return QStringLiteral("date");
    case 13: return QStringLiteral("time");
    case 14: return QStringLiteral("char(") + length + u')';
    case 16: return QStringLiteral("int64");
    case 17:
    case 23: return QStringLiteral("boolean");
    case 27: return QStringLiteral("double");
    case 35: return QStringLiteral("timestamp");
    case 37: return QStringLiteral("varchar(") + length + u')';
    case 40: return QStringLiteral("cstring(") + length + u')';
    case 45: return QStringLiteral("blob_id");
    case 261: return QStringLiteral("blob");
    default: return QStringLiteral("unknown");
    }
}

} // namespace

const TClassInfo& TConnectionIB::StaticClassInfo()
{
    // The password is published through PublishPassword rather than as a plain string like the
    // other two settings.
    static const TClassInfo info = DescribeClass<TConnectionIB>([](TPropertyBuilder<TConnectionIB>& p) {
        p.String("DatabaseName", &TConnectionIB::DatabaseName);
        p.String("UserName", &TConnectionIB::UserName);
        PublishPassword(p, &TConnectionIB::Password);
    });
    return info;
}

TConnectionIB::TConnectionIB() = default;

TConnectionIB::~TConnectionIB()
{
    // Detaching here means destroying a connected driver rolls back any open transaction and
    // releases the attachment.
    Disconnect();
}

void TConnectionIB::GetDescription(QStringList& lines)
{
    // The password appears only through MaskedPassword.
    lines << QStringLiteral("Database name: ") + DatabaseName << QStringLiteral("User name: ") + UserName
          << QStringLiteral("Password: ") + MaskedPassword(Password.Plain);
}

QString TConnectionIB::GetLocationText()
{
    return DatabaseName;
}

void TConnectionIB::Connect()
{
    // Any earlier attachment and transaction are dropped first, so calling Connect twice does not
    // leave a handle behind.
    Disconnect();
    // When the password is not saved, the prompt's answer overwrites UserName and Password.Plain,
    // so later connects start from what was entered; cancelling the prompt throws EAbort and
    // nothing is attached.
    if (!Password.Save) {
        QString enteredUser = UserName;
        QString enteredPassword;
        if (!ShowLoginPrompt(DatabaseName, enteredUser, enteredPassword, true, true))
            throw EAbort();
        UserName = enteredUser;
        Password.Plain = enteredPassword;
    }

    // The block starts with its version byte; the UTF8 item makes the server exchange text as
    // UTF-8, matching the toUtf8 conversions here.
    QByteArray dpb(1, char(isc_dpb_version1));
    AddDpbText(dpb, isc_dpb_user_name, UserName.toUtf8());
    AddDpbText(dpb, isc_dpb_password, Password.Plain.toUtf8());
    AddDpbText(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // The timeout item is written by hand as the item byte, a length of 1, then the value 15.
    dpb += char(isc_dpb_connect_timeout);
    dpb += char(1);
    dpb += kConnectTimeoutSeconds;

    const QByteArray name = DatabaseName.toUtf8();
    if (name.size() > 0xFFFF)
        throw Exception(QStringLiteral("The database name is too long."));
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // On failure db stays 0 and CheckIBStatus throws, so the session is never given a failed
    // handle.
    isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &db,
                        static_cast<short>(dpb.size()), dpb.constData());
    CheckIBStatus(status);
    {
        // The handle is stored under the attachment lock, the same lock Disconnect and
        // ConnectionLost hold.
        const std::lock_guard<std::mutex> lock(session_->attachment);
        session_->db = db;
    }
    HookIBCancel(session_);
}

void TConnectionIB::Disconnect()
{
    ISC_STATUS_ARRAY status;
    // An open transaction is rolled back before the detach, so its uncommitted work is dropped;
    // both handles are then zeroed whatever the server answers, which keeps IsConnected and
    // InTransaction false afterwards.
    if (session_->transaction)
        isc_rollback_transaction(status, &session_->transaction);
    session_->transaction = 0;
    const std::lock_guard<std::mutex> lock(session_->attachment);
    if (session_->db)
        isc_detach_database(status, &session_->db);
    session_->db = 0;
}

bool TConnectionIB::IsConnected() const
{
    return session_->db != 0;
}

bool TConnectionIB::ConnectionLost()
{
    if (!session_->db)
        return false;
    // A round trip to the server: it fails once the attachment is gone.
    const std::lock_guard<std::mutex> lock(session_->attachment);
    // Asks only for the on-disk structure version; the answer is not read, only whether the call
    // succeeded.
    static const char items[] = {isc_info_ods_version, isc_info_end};
    char answer[32];
    ISC_STATUS_ARRAY status;
    isc_database_info(status, &session_->db, static_cast<short>(sizeof items), items,
                      static_cast<short>(sizeof answer), answer);
    // An error status vector starts with 1 followed by a non-zero code, so a lost attachment gives
    // true and a success (1, 0) gives false.
    return status[0] == 1 && status[1] != 0;
}

void TConnectionIB::StartTransaction()
{
    session_->Require();
    if (session_->transaction)
        throw Exception(QStringLiteral("Transaction is already active"));
    // A write transaction in read-committed mode that reads the newest committed record version
    // and waits on lock conflicts instead of failing at once.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    // One database, the session's attachment; on success the library fills session_->transaction,
    // which makes InTransaction true.
    isc_start_transaction(status, &session_->transaction, 1, &session_->db,
                          static_cast<unsigned short>(sizeof tpb), tpb);
    CheckIBStatus(status);
}

void TConnectionIB::Commit()
{
    if (!session_->transaction)
        throw Exception(QStringLiteral("Transaction is not active"));
    ISC_STATUS_ARRAY status;
    // On success the client library zeroes the handle, so InTransaction turns false; on failure it
    // stays set and CheckIBStatus throws.
    isc_commit_transaction(status, &session_->transaction);
    CheckIBStatus(status);
}

void TConnectionIB::Rollback()
{
    if (!session_->transaction)
        throw Exception(QStringLiteral("Transaction is not active"));
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &session_->transaction);
    CheckIBStatus(status);
}

bool TConnectionIB::InTransaction() const
{
    return session_->transaction != 0;
}

void TConnectionIB::GetTableNames(QStringList& list)
{
    // A zero or null system flag keeps user relations and a null view BLR leaves out views, so
    // only tables are listed, in name order.
    for (const QStringList& row : IBTextRows(*session_, QStringLiteral(
                                                            "select rdb$relation_name from rdb$relations "
                                                            "where coalesce(rdb$system_flag, 0) = 0 "
                                                            "and rdb$view_blr is null order by 1")))
        list << row.value(0);
}

void TConnectionIB::GetFieldNames(const QString& tableName, QStringList& list)
{
    // The table name is bound as parameter p0, not pasted into the statement text.
    for (const QStringList& row :
         IBTextRows(*session_,
                    QStringLiteral("select rdb$field_name from rdb$relation_fields "
                                   "where rdb$relation_name = :p0 order by rdb$field_position"),
                    {tableName}))
        list << row.value(0);
}

QString TConnectionIB::GetTableScript(const QString& tableName)
{
    // The character length, where the catalogue has one, is the declared size
    // (the byte length of a UTF8 column is four times that).
    const QList<QStringList> columns = IBTextRows(
        *session_,
        QStringLiteral("select f.rdb$field_name as fname, r.rdb$field_type as ftype, "
                       "coalesce(r.rdb$character_length, r.rdb$field_length) as flength "
                       "from rdb$relation_fields f "
                       "join rdb$fields r on f.rdb$field_source = r.rdb$field_name "
                       // A name longer than the catalogue's names finds nothing, not a truncation error.
                       "where f.rdb$relation_name = cast(:p0 as varchar(1024)) "
                       "order by 1, f.rdb$field_position"),
        {tableName});
    // Returning here means the chop below always removes a comma, never the opening bracket.
    if (columns.isEmpty())
        return QStringLiteral("Unable to retrieve struct");
    // For a table T with columns A of type 8 and B of type 37 with length 10, the result is CREATE
    // TABLE T( followed by the lines " A integer," and " B varchar(10)" each after CRLF, then CRLF
    // and ).
    QString script = QStringLiteral("CREATE TABLE ") + tableName + u'(';
    for (const QStringList& column : columns)
        script += LineBreak + u' ' + column.value(0) + u' ' + ScriptType(column.value(1).toInt(), column.value(2))
            + u',';
    // Drops the comma after the last column.
    script.chop(1);
    return script + LineBreak + u')';
}

void TConnectionIB::GetSQLParams(const QString& sql, TVornalParams& params)
{
    // Each parameter found under the InterBase lexical rules is added with an empty value, in the
    // order FindSqlParams returns them.
    for (const TSqlParamRef& ref : FindSqlParams(sql, IBLexicalRules()))
        params.append({ref.name, Variant()});
}

SqlLexicalRules TConnectionIB::GetSQLLexicalRules() const
{
    return IBLexicalRules();
}

QString TConnectionIB::GetPreviewSQL(const QString& tableName)
{
    // FIRST 100 keeps the preview to one hundred rows.
    return QStringLiteral("SELECT FIRST 100 * FROM ") + QuoteIBName(tableName);
}

} // namespace vornal
