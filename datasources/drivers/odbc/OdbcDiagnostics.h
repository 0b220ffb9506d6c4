#pragma once
// ODBC calls' failures as EOdbcError, and texts to and from ODBC's wide
// (UTF-16) form.
#include "OdbcInterface.h"

#include <sql.h>

#include <vector>

namespace vornal {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

inline const SQLWCHAR* OdbcWide(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

inline SQLWCHAR* OdbcWide(std::vector<char16_t>& buffer)
{
    return reinterpret_cast<SQLWCHAR*>(buffer.data());
}

inline QString FromOdbcWide(const std::vector<char16_t>& buffer, qsizetype length)
{
    return QString::fromUtf16(buffer.data(), length);
}

// The diagnostic records of a handle: every text on a line of its own, the
// first record's SQLSTATE.
EOdbcError OdbcDiagnostics(SQLSMALLINT type, SQLHANDLE handle, const QString& fallback);

// Raises the handle's diagnostics unless rc is a success.
void CheckOdbc(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle);

} // namespace vornal
