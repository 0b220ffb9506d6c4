// Tables whose provider scans its rows where they lie: queries read them
// through the scan, with the results a loaded table gives (lookups of equal
// values in joins included), without passing over the rows once per outer
// row; a change loads them.
#include "DateTime.h"
#include "EngineRows.h"
#include "SqlEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace vornal {
namespace {

// Rows in memory given through a scan (when scans) and as a data set, with
// counts of what was asked.
class ScannedRows : public ISqlTableProvider, public ISqlTableScanner {
public:
    // Holds the given fields and rows. scans decides whether Scanner returns this object or null,
    // so the same rows can back a scanned table and a loaded one. editable is only reported
    // through Editable.
    ScannedRows(std::vector<TFieldDef> fields, std::vector<std::vector<Variant>> rows, bool scans, bool editable = false)
        : fields_(std::move(fields)), rows_(std::move(rows)), scans_(scans), editable_(editable)
    {
    }

    std::vector<TFieldDef> Fields() override { return fields_; }
    // Each call counts as a load and returns a new in-memory data set of the rows. The tests read
    // loads to tell whether the engine loaded a table instead of scanning it.
    std::shared_ptr<TDataSet> DataSet() override
    {
        ++loads;
        return MemRows(fields_, rows_);
    }
    bool Editable() const override { return editable_; }
    // Null leaves the engine only DataSet to read the table through.
    ISqlTableScanner* Scanner() override { return scans_ ? this : nullptr; }
    qint64 EstimatedRows() override { return qint64(rows_.size()); }
    std::unique_ptr<ISqlTableScan> Open() override;

    // Counters the tests read: loads counts DataSet calls, opens counts Open calls, passes counts
    // Rewind calls and seeks counts Seek calls.
    int loads = 0;
    int opens = 0;
    int passes = 0;
    int seeks = 0;
    // When set, Open throws an Exception with this message after counting the open; columnFailure
    // does the same in each Column call.
    std::optional<QString> openFailure;
    std::optional<QString> columnFailure;

private:
    friend class RowsScan;
    std::vector<TFieldDef> fields_;
    std::vector<std::vector<Variant>> rows_;
    bool scans_;
    bool editable_;
};

// A cursor over its owner's rows, holding a reference, so the owner must outlive it. Row numbers
// are positions in the rows vector, starting at -1 before the first Next.
class RowsScan : public ISqlTableScan {
public:
    explicit RowsScan(ScannedRows& owner) : owner_(owner) {}

    // Each rewind counts as one pass over the rows and puts the cursor before the first row.
    void Rewind() override
    {
        ++owner_.passes;
        row_ = -1;
    }
    // Advances and tells whether a row is there: with 7 rows, Next from row 6 moves to 7 and
    // returns false.
    bool Next() override { return ++row_ < qint64(owner_.rows_.size()); }
    // Jumps straight to a row number and counts a seek, not a pass, so a lookup shows up apart
    // from a full pass.
    void Seek(qint64 row) override
    {
        ++owner_.seeks;
        row_ = row;
    }
    qint64 Row() const override { return row_; }
    // Gives the engine the cell at the current row and column, with the field's declared type. A
    // set columnFailure throws before any value is read.
    void Column(int column, TScanValue& value) override
    {
        if (owner_.columnFailure)
            throw Exception(*owner_.columnFailure);
        value.Set(owner_.rows_[size_t(row_)][size_t(column)], owner_.fields_[size_t(column)].DataType);
    }

private:
    ScannedRows& owner_;
    qint64 row_ = -1;
};

std::unique_ptr<ISqlTableScan> ScannedRows::Open()
{
    ++opens;
    if (openFailure)
        throw Exception(*openFailure);
    return std::make_unique<RowsScan>(*this);
}

// Size is left at 0 for fields that are not strings.
TFieldDef Field(const QString& name, TFieldType type, int size = 0)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    return def;
}

// Day d of January 2024.
Variant Day(int d)
{
    return Variant::fromDateTime(EncodeDate(2024, 1, d));
}

const Variant null = Variant::null();

// T and U hold what lookups could get wrong: letter case, numbers in texts,
// -0.0 beside 0.0, integers beside reals, nulls, integers one apart past a
// double's precision.
std::shared_ptr<ScannedRows> T(bool scans)
{
    // Seven rows. Three have Paid true (Ids 1, 3 and 6), and the largest Id is 6 because the last
    // row's Id is null; later tests expect these counts.
    return std::make_shared<ScannedRows>(
        std::vector<TFieldDef>{Field("Id", ftInteger), Field("Name", ftString, 10), Field("Amount", ftFloat),
                               Field("Day", ftDate), Field("Paid", ftBoolean)},
        std::vector<std::vector<Variant>>{{Variant(1), Variant("Ann"), Variant(10.5), Day(2), Variant(true)},
                                          {Variant(2), Variant("ann"), Variant(0.0), Day(3), Variant(false)},
                                          {Variant(3), Variant("5"), Variant(-0.0), null, Variant(true)},
                                          {Variant(4), null, Variant(10.5), Day(2), null},
                                          {Variant(5), Variant("Bob"), Variant(2.0), Day(9), Variant(false)},
                                          {Variant(6), Variant("Ann"), null, Day(3), Variant(true)},
                                          {null, Variant("Cy"), Variant(3.0), Day(4), Variant(false)}},
        scans);
}

std::shared_ptr<ScannedRows> U(bool scans)
{
    // 2^53 is the first point where a double cannot hold every integer: big and big + 1 convert to
    // the same double. A lookup comparing them as doubles would match them, so the self-join on
    // Big tests that it does not.
    const qint64 big = qint64(1) << 53;
    return std::make_shared<ScannedRows>(
        std::vector<TFieldDef>{Field("Ref", ftInteger), Field("Label", ftString, 10), Field("Value", ftFloat),
                               Field("Due", ftDate), Field("Big", ftLargeint)},
        std::vector<std::vector<Variant>>{{Variant(1), Variant("Ann"), Variant(1.0), Day(2), Variant(big)},
                                          {Variant(2), Variant("ANN"), Variant(2.0), Day(3), Variant(big + 1)},
                                          {Variant(2), Variant("Bob"), Variant(5.0), null, Variant(big + 1)},
                                          {Variant(5), Variant("2"), Variant(0.0), Day(9), null},
                                          {null, null, Variant(-0.0), Day(4), Variant(big)},
                                          {Variant(3), Variant("5"), Variant(10.5), Day(2), Variant(7)}},
        scans);
}

// Registers t and u under the names T and U that the queries use.
std::shared_ptr<TSqlEngine> EngineOf(const std::shared_ptr<ScannedRows>& t, const std::shared_ptr<ScannedRows>& u)
{
    auto engine = std::make_shared<TSqlEngine>();
    engine->RegisterTable("T", t);
    engine->RegisterTable("U", u);
    return engine;
}

// Runs work and returns the message of the Exception it throws, or "(no error)" when none is
// thrown; exceptions of other types pass through.
QString FailureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(no error)";
}

TEST(TableScan, QueriesGiveWhatTheLoadedRowsGive)
{
    // The scanned providers are kept so their counters can be read at the end. The loaded engine
    // gets new providers over the same rows, with scans off.
    const auto scannedT = T(true), scannedU = U(true);
    const auto scanned = EngineOf(scannedT, scannedU);
    const auto loaded = EngineOf(T(false), U(false));
    // Each query runs on both engines. The joins compare across types and collations (text with
    // integer, real with integer, boolean with integer, NOCASE); the later queries cover an IN
    // list with duplicates, a correlated subquery, EXISTS and a LEFT JOIN with an extra condition.
    const char* queries[] = {
        "SELECT * FROM T ORDER BY rowid",
        "SELECT * FROM U WHERE Due >= '2024-01-03' ORDER BY rowid",
        "SELECT Id, Amount, typeof(Day), typeof(Paid) FROM T ORDER BY Id",
        "SELECT t.Id, u.Label FROM T t JOIN U u ON u.Ref = t.Id ORDER BY 1, 2",
        "SELECT t.Id, u.Ref FROM T t JOIN U u ON u.Label = t.Name ORDER BY 1, 2",
        "SELECT t.Id, u.Ref FROM T t JOIN U u ON u.Label = t.Name COLLATE NOCASE ORDER BY 1, 2",
        "SELECT t.Id, u.Ref FROM T t JOIN U u ON u.Value = t.Id ORDER BY 1, 2",
        "SELECT t.Id, u.Label FROM T t JOIN U u ON u.Value = t.Amount ORDER BY 1, 2",
        "SELECT t.Id, u.Label FROM T t JOIN U u ON u.Due = t.Day ORDER BY 1, 2",
        "SELECT t.Id, u.Label FROM T t JOIN U u ON t.Id = u.Label ORDER BY 1, 2",
        "SELECT t.Id, u.Label FROM T t JOIN U u ON t.Name = u.Ref ORDER BY 1, 2",
        "SELECT t.Id, u.Label FROM T t JOIN U u ON u.Ref = t.Paid ORDER BY 1, 2",
        "SELECT a.Big, b.Label FROM U a JOIN U b ON a.Big = b.Big ORDER BY 1, 2",
        "SELECT count(*) FROM T a JOIN T b ON a.Amount = b.Amount",
        "SELECT Id FROM T WHERE Id IN (1, 3, 3, 7) ORDER BY 1",
        "SELECT Id FROM T WHERE Id = '2'",
        "SELECT Id FROM T a WHERE Amount = (SELECT max(Amount) FROM T b WHERE b.Name = a.Name) ORDER BY 1",
        "SELECT Id FROM T t WHERE EXISTS (SELECT 1 FROM U u WHERE u.Ref = t.Id AND u.Label LIKE 'a%') ORDER BY 1",
        "SELECT t.Id, u.Ref FROM T t LEFT JOIN U u ON u.Ref = t.Id AND u.Value > 1 ORDER BY 1, 2",
    };
    // Rows and column types must match the loaded engine's, and no expected result may be empty,
    // so each query really matches some rows.
    for (const char* sql : queries) {
        QList<TFieldType> scannedTypes, loadedTypes;
        const QStringList expected = RowsOf(loaded, sql, {}, &loadedTypes);
        EXPECT_EQ(RowsOf(scanned, sql, {}, &scannedTypes), expected) << sql;
        EXPECT_EQ(scannedTypes, loadedTypes) << sql;
        EXPECT_FALSE(expected.isEmpty()) << sql;
    }
    // Row Id 3 holds -0.0 in Amount; read through the scan it must come out as positive zero.
    TQueryDataSet zero(std::make_shared<TSqlEngineRowSource>(scanned));
    zero.SetSQL("SELECT Amount FROM T WHERE Id = 3");
    zero.Open();
    EXPECT_FALSE(std::signbit(zero.Fields()[0]->AsFloat())) << "-0.0 comes as 0.0, as from a table";
    // No DataSet call on either provider, so every query, joins included, read its rows through
    // Open and the scan.
    EXPECT_EQ(scannedT->loads + scannedU->loads, 0) << "queries read through scans only";
    EXPECT_GT(scannedT->seeks + scannedU->seeks, 0) << "joins looked rows up";
}

// An inner table is passed over twice at most (once, then to index the
// column looked up), not once per outer row.
TEST(TableScan, AJoinLooksUpItsInnerRows)
{
    // 200 rows: Id is i, Name is the text of i % 7, Amount is i * 0.5.
    std::vector<std::vector<Variant>> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({Variant(i), Variant(QString::number(i % 7)), Variant(i * 0.5), Day(1 + i % 28), Variant(i % 2 == 0)});
    const std::vector<TFieldDef> fields{Field("Id", ftInteger), Field("Name", ftString, 10), Field("Amount", ftFloat),
                                        Field("Day", ftDate), Field("Paid", ftBoolean)};
    const auto outer = std::make_shared<ScannedRows>(fields, rows, true);
    const auto inner = std::make_shared<ScannedRows>(fields, rows, true);
    auto engine = std::make_shared<TSqlEngine>();
    engine->RegisterTable("A", outer);
    engine->RegisterTable("B", inner);
    // b.Id = a.Id + 1 matches for a.Id 0 to 198, so 199 rows. Their b.Amount sum is 0.5 * (1 + ...
    // + 199) = 0.5 * 19900 = 9950.
    EXPECT_EQ(RowsOf(engine, "SELECT count(*), sum(b.Amount) FROM A a JOIN B b ON b.Id = a.Id + 1"),
              QStringList{"199|9950"});
    // 200 = 7 * 28 + 4, so names "0" to "3" have 29 rows each and "4" to "6" have 28. A join on
    // equal names gives each name's count squared: 29 * 29 * 4 + 28 * 28 * 3.
    EXPECT_EQ(RowsOf(engine, "SELECT count(*) FROM A a JOIN B b ON b.Name = a.Name"),
              QStringList{QString::number(29 * 29 * 4 + 28 * 28 * 3)});
    // The bound does not grow with the 200 outer rows; one pass per outer row would give hundreds.
    EXPECT_LE(outer->passes + inner->passes, 2 * 3);
}

TEST(TableScan, ErrorsOfAScanFailTheQueryWithTheirMessages)
{
    const auto t = T(true);
    const auto engine = EngineOf(t, U(true));
    // A failing Open must fail the query with the provider's message unchanged.
    t->openFailure = "t.dbf cannot be opened.";
    EXPECT_EQ(FailureOf([&] { RowsOf(engine, "SELECT * FROM T"); }), "t.dbf cannot be opened.");
    t->openFailure.reset();
    // This time Open succeeds but reading a column throws, and that message must also reach the
    // caller unchanged.
    t->columnFailure = "t.dbf was changed while it was read.";
    EXPECT_EQ(FailureOf([&] { RowsOf(engine, "SELECT Name FROM T"); }), "t.dbf was changed while it was read.");
    t->columnFailure.reset();
    EXPECT_EQ(RowsOf(engine, "SELECT count(*) FROM T"), QStringList{"7"}) << "the next query reads again";
}

// A change reads a scanned table it uses into the engine's own table, which
// later queries read, as they would after any change.
TEST(TableScan, AChangeLoadsTheRowsItReads)
{
    const auto t = T(true);
    // An editable table with no scan and no rows, used as the target of the insert.
    const auto ledger = std::make_shared<ScannedRows>(std::vector<TFieldDef>{Field("Id", ftInteger)},
                                                      std::vector<std::vector<Variant>>{}, false, true);
    auto engine = std::make_shared<TSqlEngine>();
    engine->RegisterTable("T", t);
    engine->RegisterTable("Ledger", ledger);
    engine->SetWritesAllowed(true);
    EXPECT_EQ(RowsOf(engine, "SELECT count(*) FROM T WHERE Paid"), QStringList{"3"});
    // The insert reads T for its rows, which loads T once through DataSet instead of scanning it.
    EXPECT_EQ(engine->Execute("INSERT INTO Ledger SELECT Id FROM T WHERE Paid", TParams()), 3);
    EXPECT_EQ(t->loads, 1);
    EXPECT_EQ(RowsOf(engine, "SELECT group_concat(Id) FROM (SELECT Id FROM Ledger ORDER BY Id)"),
              QStringList{"1,3,6"});
    // After the change, queries on T read the engine's loaded copy: T is neither opened again nor
    // loaded again.
    const int opens = t->opens;
    EXPECT_EQ(RowsOf(engine, "SELECT max(Id) FROM T"), QStringList{"6"});
    EXPECT_EQ(t->opens, opens);
    EXPECT_EQ(t->loads, 1);
}

} // namespace
} // namespace vornal
