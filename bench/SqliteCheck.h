#pragma once
// The benchmarks' check of a sqlite3 call.
#include <sqlite3.h>

#include <stdexcept>

namespace vornal::bench {

// Throws the database's message unless rc is a success.
inline void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace vornal::bench
