// The local SQL engine against bare sqlite3 on the same rows: a GROUP BY over
// 100,000 rows and an equality join of two 10,000-row tables, each run as a
// query data set on the engine (its tables loaded from in-memory data sets)
// and as a bare sqlite3 step loop over plain in-memory tables holding the
// same rows. Prints the times and the ratios (bare time / engine time); the
// engine's first query, which loads the table, is timed apart.
#include "BenchTiming.h"
#include "MemDataSet.h"
#include "SqlEngine.h"
#include "SqliteCheck.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

using namespace vornal;

namespace {

// With GroupName taking i % 100, these 100,000 rows fall into 100 groups, so the GROUP BY query
// returns 100 rows.
constexpr int kGroupRows = 100000;
constexpr int kJoinRows = 10000;
// Both queries run unchanged on both sides, so the bare sqlite3 tables must carry the same table
// and column names that the engine registers.
const char* kGroupQuery = "SELECT grp, count(*), sum(amount) FROM sales GROUP BY grp ORDER BY grp";
const char* kJoinQuery = "SELECT o.id, c.name, o.amount FROM orders o JOIN customers c ON c.id = o.customer";

using bench::Clock;

using bench::Check;

QString GroupName(int i)
{
    return QStringLiteral("group %1").arg(i % 100);
}

// Amounts run from 0 to 249.75 in quarters, for example i = 1003 gives 3 * 0.25 = 0.75. Quarters
// are exact in a double, so their sums here stay exact.
double Amount(int i)
{
    return (i % 1000) * 0.25;
}

// A table given as columns and a row maker, for both sides.
struct TableShape {
    QString name;
    std::vector<TFieldDef> fields;
    int rows;
    // Called with i from 0 to rows - 1 by both MemProvider and FillBare. It must return one value
    // per entry of fields, in the same order.
    std::function<std::vector<Variant>(int)> row;
};

TFieldDef Field(const QString& name, TFieldType type)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    return def;
}

// Each DataSet() call makes and fills a new TMemDataSet of shape.rows rows from its own copy of
// the shape.
class MemProvider : public ISqlTableProvider {
public:
    explicit MemProvider(const TableShape& shape) : shape_(shape) {}
    std::vector<TFieldDef> Fields() override { return shape_.fields; }
    std::shared_ptr<TDataSet> DataSet() override
    {
        auto data = std::make_shared<TMemDataSet>();
        for (const TFieldDef& f : shape_.fields)
            data->FieldDefs().Add(f.Name, f.DataType);
        data->Open();
        for (int i = 0; i < shape_.rows; ++i)
            data->AppendRecord(shape_.row(i));
        return data;
    }

private:
    TableShape shape_;
};

void FillBare(sqlite3* db, const TableShape& shape)
{
    QStringList columns, marks;
    for (const TFieldDef& f : shape.fields) {
        // ftString maps to TEXT, ftFloat to REAL, and any other type to INTEGER. For sales this
        // gives "id INTEGER, grp TEXT, amount REAL".
        columns << f.Name + (f.DataType == ftString ? " TEXT" : f.DataType == ftFloat ? " REAL" : " INTEGER");
        marks << "?";
    }
    // BEGIN puts every insert into one transaction, committed at the end. Without it, sqlite3
    // would commit each row on its own.
    Check(sqlite3_exec(db, ("CREATE TABLE " + shape.name + "(" + columns.join(", ") + "); BEGIN;").toUtf8(), nullptr,
                       nullptr, nullptr),
          db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, ("INSERT INTO " + shape.name + " VALUES(" + marks.join(",") + ")").toUtf8(), -1,
                             &insert, nullptr),
          db);
    for (int i = 0; i < shape.rows; ++i) {
        const std::vector<Variant> row = shape.row(i);
        for (size_t c = 0; c < row.size(); ++c) {
            // String values are bound with SQLITE_TRANSIENT because the QByteArray from toUtf8()
            // dies at the end of the statement. Doubles are bound as REAL and every other type as
            // int64. Parameter numbers start at 1.
            if (row[c].type() == VarType::String)
                sqlite3_bind_text(insert, int(c) + 1, row[c].toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else if (row[c].type() == VarType::Double)
                sqlite3_bind_double(insert, int(c) + 1, row[c].toDouble());
            else
                sqlite3_bind_int64(insert, int(c) + 1, row[c].toInt64());
        }
        // Check accepts the SQLITE_DONE that a finished insert returns. The reset lets the same
        // statement take the next row's bindings.
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Every value of every row read, as a query data set holds them; a checksum.
double BareLoop(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // A text column adds its byte length, so "group 7" adds 7, plus 1 when its text
            // pointer is null. Every other column adds its value as a double.
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                sum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 0 : 1);
            else
                sum += sqlite3_column_double(stmt, c);
        }
    sqlite3_finalize(stmt);
    return sum;
}

double EngineQuery(const std::shared_ptr<TSqlEngine>& engine, const char* sql)
{
    TQueryDataSet query(std::make_shared<TSqlEngineRowSource>(engine));
    query.SetSQL(sql);
    query.Open();
    double sum = 0;
    for (query.First(); !query.Eof(); query.Next())
        for (int c = 0; c < query.FieldCount(); ++c) {
            const TField& field = *query.Fields()[c];
            // A string field adds its UTF-8 byte count, the same measure sqlite3_column_bytes
            // gives, and any other field adds its value as a double. This lets the two sums be
            // compared.
            sum += field.DataType() == ftString ? field.AsString().toUtf8().size() : field.Value().toDouble();
        }
    return sum;
}

struct Measure {
    double load, engine, bare;
};

Measure Run(const std::vector<TableShape>& tables, const char* sql, int repeats)
{
    // Each Run gets a fresh engine and a fresh in-memory sqlite3 database, so the group and join
    // measures share no state.
    auto engine = std::make_shared<TSqlEngine>();
    for (const TableShape& shape : tables)
        engine->RegisterTable(shape.name, std::make_shared<MemProvider>(shape));
    sqlite3* db = nullptr;
    Check(sqlite3_open(":memory:", &db), db);
    for (const TableShape& shape : tables)
        FillBare(db, shape);

    Clock::time_point start = Clock::now();
    // This first query is timed on its own into load, and its checksum must later equal the
    // repeated runs exactly.
    const double first = EngineQuery(engine, sql);
    Measure m{bench::Seconds(start), 0, 0};
    start = Clock::now();
    double engineSum = 0;
    for (int i = 0; i < repeats; ++i)
        engineSum = EngineQuery(engine, sql);
    // This is the mean over the repeats, not the fastest run.
    m.engine = bench::Seconds(start) / repeats;
    start = Clock::now();
    double bareSum = 0;
    for (int i = 0; i < repeats; ++i)
        bareSum = BareLoop(db, sql);
    m.bare = bench::Seconds(start) / repeats;
    sqlite3_close(db);
    // The engine's repeats must match its first query exactly. The engine and the bare loop need
    // only agree within a relative 1e-6 of the bare sum.
    if (first != engineSum || std::abs(engineSum - bareSum) > 1e-6 * std::abs(bareSum))
        throw std::runtime_error("the engine and the bare loop disagree");
    return m;
}

void Print(const char* what, const Measure& m)
{
    std::printf("%s: engine %.4f s (first query with loading %.4f s), bare sqlite3 %.4f s\n", what, m.engine, m.load,
                m.bare);
    // Above 1 means the engine is faster: bare 0.02 s against engine 0.01 s prints 2.00.
    std::printf("%s ratio: %.2f\n", what, m.bare / m.engine);
}

} // namespace

int main()
{
    const TableShape sales{"sales",
                          {Field("id", ftInteger), Field("grp", ftString), Field("amount", ftFloat)},
                          kGroupRows,
                          [](int i) { return std::vector<Variant>{Variant(i), Variant(GroupName(i)), Variant(Amount(i))}; }};
    const TableShape orders{"orders",
                           {Field("id", ftInteger), Field("customer", ftInteger), Field("amount", ftFloat)},
                           kJoinRows,
                           [](int i) {
                               // 7919 shares no factor with 10,000, so the customer ids form a
                               // permutation of 0 to 9999. Every order therefore joins exactly one
                               // customer, and the join returns 10,000 rows. For example, i = 3
                               // gives 23757 % 10000 = 3757.
                               return std::vector<Variant>{Variant(i), Variant((i * 7919) % kJoinRows), Variant(Amount(i))};
                           }};
    const TableShape customers{"customers",
                              {Field("id", ftInteger), Field("name", ftString)},
                              kJoinRows,
                              [](int i) { return std::vector<Variant>{Variant(i), Variant(GroupName(i))}; }};
    try {
        const Measure group = Run({sales}, kGroupQuery, 5);
        const Measure join = Run({orders, customers}, kJoinQuery, 5);
        Print("group by", group);
        Print("join", join);
        // The slower of the two.
        std::printf("ratio: %.2f\n", std::min(group.bare / group.engine, join.bare / join.engine));
    } catch (const std::exception& e) {
        // A failed sqlite3 call or a disagreement between the sums ends here with exit code 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
