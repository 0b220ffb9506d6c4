// The generated sample database: its tables, the consistency of the orders,
// and that the script yields the same rows on every run.
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QString>

#include <memory>
#include <string>

namespace {

// The built database is opened read-only; the script is only read as text and run into a separate
// in-memory database.
const char* const kSalesDb = VORNAL_BINARY_DIR "/samples/Samples/sales.db";
const char* const kSalesSql = VORNAL_SOURCE_DIR "/samples/sales.sql";

struct CloseDb {
    // sqlite3_close accepts a null handle, so an empty Db can be destroyed.
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

Db Open(const char* path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path, &db, flags, nullptr);
    // The handle is owned even when opening fails, so it is still closed. The failure is reported
    // through ADD_FAILURE.
    Db owned(db);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path << ": " << (db ? sqlite3_errmsg(db) : "out of memory");
    return owned;
}

// The first column of the first row as text; empty when there is no row.
std::string Scalar(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        return {};
    }
    std::string result;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // A NULL in the column also gives an empty string. Only the first row is stepped; any
        // later rows are ignored.
        result = text ? reinterpret_cast<const char*>(text) : "";
    } else if (rc != SQLITE_DONE) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return result;
}

// Every order in id order, one line each, as text.
const char* const kOrdersFingerprint =
    "SELECT group_concat(line, char(10)) FROM (SELECT id || ',' || order_date || ',' || year || ',' || month"
    " || ',' || product_id || ',' || region_id || ',' || quantity || ',' || unit_price || ',' || discount"
    " || ',' || amount AS line FROM orders ORDER BY id)";

class SampleDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test opens its own read-only connection, so no test can change the file.
        db_ = Open(kSalesDb, SQLITE_OPEN_READONLY);
        ASSERT_TRUE(db_);
    }
    std::string Q(const std::string& sql) { return Scalar(db_.get(), sql); }

    Db db_;
};

TEST_F(SampleDatabase, HoldsTheSalesTablesWithAFewThousandOrders)
{
    const struct {
        const char* table;
        const char* rows;
    } cases[] = {
        {"regions", "5"}, {"products", "12"}, {"months", "12"}, {"targets", "15"}, {"orders", "4000"}, {"sales", "4000"},
    };
    // Scalar returns text, so the counts are compared as strings, for example "4000".
    for (const auto& c : cases)
        EXPECT_EQ(Q(std::string("SELECT count(*) FROM ") + c.table), c.rows) << c.table;
    EXPECT_EQ(Q("SELECT count(DISTINCT category) FROM products"), "4");
    // ISO dates compare correctly as strings, and SQLite gives 1 for a true comparison.
    EXPECT_EQ(Q("SELECT min(order_date) >= '2022-01-01' AND max(order_date) <= '2024-12-31' FROM orders"), "1");
}

TEST_F(SampleDatabase, OrdersAreConsistent)
{
    EXPECT_EQ(Q("SELECT count(*) FROM pragma_foreign_key_check"), "0");
    // IS NOT is used rather than <>, because date() returns NULL for text it cannot read as a
    // date, and <> would let such rows through unnoticed.
    EXPECT_EQ(Q("SELECT count(*) FROM orders WHERE date(order_date) IS NOT order_date"
                " OR year <> CAST(strftime('%Y', order_date) AS INTEGER)"
                " OR month <> CAST(strftime('%m', order_date) AS INTEGER)"),
              "0");
    // Allows half a cent of difference from rounding. For example, 3 × 10.00 × (1 − 0.1) = 27.00.
    EXPECT_EQ(Q("SELECT count(*) FROM orders WHERE quantity < 1"
                " OR abs(amount - round(quantity * unit_price * (1 - discount), 2)) > 0.005"),
              "0");
    // Every filter choice of the dashboards finds orders: each year has sales in
    // every month, region and category.
    EXPECT_EQ(Q("SELECT count(*) FROM (SELECT DISTINCT year, month, region_id FROM orders)"), "180");
    // As with 180 = 3 years × 12 months × 5 regions above, 144 = 3 years × 12 months × 4
    // categories, so every combination occurs at least once.
    EXPECT_EQ(Q("SELECT count(*) FROM (SELECT DISTINCT year, month, category FROM sales)"), "144");
    // Business grows from year to year.
    EXPECT_EQ(Q("SELECT (SELECT sum(amount) FROM orders WHERE year = 2022) < (SELECT sum(amount) FROM orders WHERE year = 2023)"
                " AND (SELECT sum(amount) FROM orders WHERE year = 2023) < (SELECT sum(amount) FROM orders WHERE year = 2024)"),
              "1");
}

// Runs the script into a fresh in-memory database and compares a fingerprint of all its orders
// with that of the built file. Equal fingerprints mean the script generates the same rows on every
// run.
TEST_F(SampleDatabase, ScriptYieldsTheSameOrdersOnEveryRun)
{
    QFile script(QString::fromUtf8(kSalesSql));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QByteArray sql = script.readAll();

    Db fresh = Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(fresh);
    char* error = nullptr;
    // sqlite3_exec runs every statement in the script; on failure its error text is printed.
    ASSERT_EQ(sqlite3_exec(fresh.get(), sql.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");

    const std::string built = Q(kOrdersFingerprint);
    // An empty fingerprint would make the comparison below meaningless.
    ASSERT_FALSE(built.empty());
    // EXPECT_TRUE on == avoids printing both fingerprints, each several thousand lines long, when
    // they differ.
    EXPECT_TRUE(Scalar(fresh.get(), kOrdersFingerprint) == built);
}

} // namespace
