/*
 * Collects all the diagnostic records of an ODBC handle into one EOdbcError, and throws it when a
 * call fails.
 */
#include "OdbcDiagnostics.h"

#include <sqlext.h>

#include <algorithm>

namespace vornal {

EOdbcError OdbcDiagnostics(SQLSMALLINT type, SQLHANDLE handle, const QString& fallback)
{
    QStringList texts;
    QString firstState;
    // Records are numbered from 1, and the loop ends at the first call that does not succeed,
    // which after the last record is SQL_NO_DATA.
    for (SQLSMALLINT record = 1;; ++record) {
        std::vector<char16_t> state(6);
        std::vector<char16_t> message(1024);
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, handle, record, OdbcWide(state), &native, OdbcWide(message),
                                      SQLSMALLINT(message.size()), &length);
        // A message longer than the buffer comes back truncated with SQL_SUCCESS_WITH_INFO and its
        // full length in characters. The buffer then grows to that length plus the terminator, and
        // the record is read again.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(message.size())) {
            message.resize(size_t(length) + 1);
            rc = SQLGetDiagRecW(type, handle, record, OdbcWide(state), &native, OdbcWide(message),
                                SQLSMALLINT(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        if (firstState.isEmpty())
            firstState = FromOdbcWide(state, 5);
        texts << FromOdbcWide(message, std::min<qsizetype>(length, qsizetype(message.size()) - 1));
    }
    // With no record at all, the fallback text is used and the state stays empty.
    return EOdbcError(texts.isEmpty() ? fallback : texts.join(u'\n'), firstState);
}

void CheckOdbc(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc))
        throw OdbcDiagnostics(type, handle, QStringLiteral("ODBC call failed."));
}

} // namespace vornal
