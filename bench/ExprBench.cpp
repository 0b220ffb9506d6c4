// A calculated-field expression (arithmetic, a text function, an IF) over one
// million in-memory rows, against SQLite computing the same expression in a
// SELECT over the same rows of an in-memory table. Prints both times and the
// ratio of SQLite's time to ours (1 = as fast, higher = the expression is
// faster).
#include "BenchTiming.h"
#include "OneCpu.h"
#include "dsExpr.h"
#include "dsExprFunctions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace vornal;

namespace {

constexpr int kRows = 1000000;
// A name's position here is the number FieldIndex returns and the case FieldValue switches on.
const QStringList kFieldNames{QStringLiteral("Price"), QStringLiteral("Qty"), QStringLiteral("Name")};

struct Row {
    double price;
    qint64 qty;
    QString name;
};

// Holds a pointer to one row at a time. Main sets it before each Evaluate, so it must point at a
// live row whenever the expression is evaluated.
class RowEnvironment : public TdsExprEnvironment {
public:
    const Row* row = nullptr;

    // Compiled expressions name each field once and read it by its number.
    int FieldIndex(const QString& name) override { return int(kFieldNames.indexOf(name)); }
    // An unknown name gives index -1 from indexOf and falls to the default case, which hands an
    // empty name to the base class's GetFieldValue.
    Variant FieldValue(int index) override
    {
        switch (index) {
        case 0: return Variant(row->price);
        case 1: return Variant(row->qty);
        case 2: return Variant(row->name);
        default: return TdsExprEnvironment::GetFieldValue(QString());
        }
    }
    Variant GetFieldValue(const QString& name) override { return FieldValue(FieldIndex(name)); }
};

// Price runs from 1.0 to 100.9, Qty from 0 to 20, and Name from "item 0" to "item 99". For
// example, i = 15 gives 2.5 and 15; Qty > 10, so 2.5 × 15 × 0.9 = 33.75, plus LEN("ITEM 15") = 7,
// makes 40.75.
std::vector<Row> MakeRows()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({1 + (i % 1000) / 10.0, i % 21, QStringLiteral("item %1").arg(i % 100)});
    return rows;
}

// Accepts OK, DONE and ROW as success. Any other code prints SQLite's message and ends the whole
// process.
void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3* LoadTable(const std::vector<Row>& rows)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(":memory:", &db), db, "open");
    Check(sqlite3_exec(db, "CREATE TABLE t (Price REAL, Qty INTEGER, Name TEXT); BEGIN", nullptr, nullptr, nullptr), db,
          "create");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr), db, "prepare insert");
    for (const Row& row : rows) {
        // SQLITE_TRANSIENT makes SQLite copy the text, because this UTF-8 buffer is gone by the
        // next iteration.
        const QByteArray name = row.name.toUtf8();
        sqlite3_bind_double(insert, 1, row.price);
        sqlite3_bind_int64(insert, 2, row.qty);
        sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        Check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    return db;
}

} // namespace

int main()
{
    bench::StayOnOneCpu();
    const std::vector<Row> rows = MakeRows();
    sqlite3* db = LoadTable(rows);

    RowEnvironment environment;
    RegisterStandardFunctions(environment);
    TdsRPNExpr expr;
    expr.SetEnvironment(&environment);
    // The expression language separates IF's arguments with semicolons. The SELECT below spells
    // the same computation as a CASE expression.
    expr.SetExpression(QStringLiteral("IF([Qty] > 10; [Price] * [Qty] * 0.9; [Price] * [Qty]) + LEN(UPPER([Name]))"));
    expr.Compile();

    double ourSum = 0;
    // Only evaluation is timed: parsing and Compile happen once, above.
    const double ours = bench::Seconds([&] {
        for (const Row& row : rows) {
            environment.row = &row;
            ourSum += expr.Evaluate().toDouble();
        }
    });

    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "SELECT CASE WHEN Qty > 10 THEN Price * Qty * 0.9 ELSE Price * Qty END"
                             " + LENGTH(UPPER(Name)) FROM t",
                             -1, &select, nullptr),
          db, "prepare select");
    double sqliteSum = 0;
    const double anchor = bench::Seconds([&] {
        int rc;
        while ((rc = sqlite3_step(select)) == SQLITE_ROW)
            sqliteSum += sqlite3_column_double(select, 0);
        // The loop ends on any non-ROW code, so this catches an error that stopped it early rather
        // than DONE.
        Check(rc, db, "select");
    });
    sqlite3_finalize(select);
    sqlite3_close(db);

    // The tolerance is relative because the two sides add a million rounded values in their own
    // ways.
    if (std::fabs(ourSum - sqliteSum) > 1e-6 * std::fabs(sqliteSum)) {
        std::fprintf(stderr, "results differ: %.6f against %.6f\n", ourSum, sqliteSum);
        return 1;
    }
    std::printf("expression over %d rows: %.3f s\n", kRows, ours);
    std::printf("sqlite over %d rows: %.3f s\n", kRows, anchor);
    std::printf("ratio: %.2f\n", anchor / ours);
    return 0;
}
