// The pivot over a cube built by the real tool, checked cell by cell, row by
// row, against SQL GROUP BY queries on the same facts.
#include "CubeFile.h"
#include "OlapFixture.h"
#include "Pivot.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace vornal::olap {
namespace {

using test::ExecSql;

// Ties each cube dimension to the facts column it is built from, so that expected values can be
// computed by SQL straight on the facts table.
struct SqlColumn {
    const char* dimension;
    const char* column;
};
const SqlColumn kColumns[] = {{"Region", "region"}, {"Product", "product"}, {"Year", "year"}};

// An unknown dimension records a failure and gives an empty column name, which makes the generated
// SQL fail instead of matching.
QString columnOf(const QString& dimension)
{
    for (const SqlColumn& c : kColumns)
        if (dimension == QLatin1String(c.dimension))
            return QLatin1String(c.column);
    ADD_FAILURE() << "unknown dimension " << dimension.toStdString();
    return {};
}

QString sqlText(const QString& text)
{
    // Makes an SQL string literal by doubling embedded quotes: O'Neil becomes 'O''Neil'.
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

// The SQL aggregate matching each measure's aggregation in SalesEtlText; an unknown measure gives
// an empty string.
QString measureSql(const QString& measure)
{
    static const QMap<QString, QString> sql{{"Amount", "SUM(amount)"},  {"Lowest", "MIN(amount)"},
                                            {"Highest", "MAX(amount)"}, {"Mean", "AVG(amount)"},
                                            {"Quantity", "SUM(qty)"},   {"Orders", "COUNT(qty)"}};
    return sql.value(measure);
}

// A connection to facts.db for one test, opened by the constructor and closed by the destructor.
class SqlFacts {
public:
    explicit SqlFacts(const QString& database)
    {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db_), SQLITE_OK);
    }
    ~SqlFacts() { sqlite3_close(db_); }

    // Rows of one column of text values (NULL as an empty optional).
    std::vector<std::optional<QString>> query(const QString& sql) const
    {
        std::vector<std::optional<QString>> out;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
            << sql.toStdString() << ": " << sqlite3_errmsg(db_);
        // If preparing fails, stmt stays null, the failure is recorded and no rows are returned;
        // only column 0 of each row is read.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            out.push_back(sqlite3_column_type(stmt, 0) == SQLITE_NULL
                              ? std::nullopt
                              : std::optional<QString>(QString::fromUtf8(
                                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// WHERE clause of the layout's filters and a node path on an axis.
QString whereOf(const PivotLayout& layout, const QStringList& rowPath, const QStringList& columnPath)
{
    // The always-true term keeps the joined text valid SQL when there are no filters and no path
    // levels.
    QStringList terms{QStringLiteral("1")};
    // Members are compared as text because cube members are strings, while year is stored as
    // INTEGER: CAST(year AS TEXT) <> '2024'.
    for (auto it = layout.hiddenMembers.begin(); it != layout.hiddenMembers.end(); ++it)
        for (const QString& member : it.value())
            terms << QStringLiteral("CAST(%1 AS TEXT) <> %2").arg(columnOf(it.key()), sqlText(member));
    // Level l of a path pins the l-th dimension of that axis: rows {Region, Product} with path
    // {North, Tea} give region = 'North' AND product = 'Tea'.
    for (qsizetype l = 0; l < rowPath.size(); ++l)
        terms << QStringLiteral("CAST(%1 AS TEXT) = %2").arg(columnOf(layout.rows[l]), sqlText(rowPath[l]));
    for (qsizetype l = 0; l < columnPath.size(); ++l)
        terms << QStringLiteral("CAST(%1 AS TEXT) = %2").arg(columnOf(layout.columns[l]), sqlText(columnPath[l]));
    return terms.join(QLatin1String(" AND "));
}

// The nodes an axis should show: GROUP BY of each level under its parent,
// expanded unless collapsed, the grand total last.
void expectedNodes(const SqlFacts& sql, const PivotLayout& layout, PivotAxis axis, const QStringList& parent,
                   std::vector<QStringList>& out)
{
    // The next level is dims[parent.size()], so each call goes one dimension deeper; it is only
    // called while parent is shorter than dims.
    const QStringList& dims = axis == PivotAxis::Rows ? layout.rows : layout.columns;
    const auto& collapsed = axis == PivotAxis::Rows ? layout.collapsedRows : layout.collapsedColumns;
    const QString column = columnOf(dims[parent.size()]);
    // The parent path constrains only its own axis; hidden members apply on both.
    const QString where = axis == PivotAxis::Rows ? whereOf(layout, parent, {}) : whereOf(layout, {}, parent);
    for (const auto& member :
         sql.query(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM facts WHERE %2 GROUP BY %1 ORDER BY %1").arg(column, where))) {
        QStringList path = parent;
        // A NULL member becomes an empty string.
        path << member.value_or(QString());
        // Pre-order: a node is pushed before its children. It recurses only below the last level
        // and not under a collapsed path. In the nested case this gives East, North, North/Coffee,
        // North/Tea, South, West. Grand totals are left out and checked separately.
        out.push_back(path);
        if (path.size() < dims.size() && !collapsed.count(path))
            expectedNodes(sql, layout, axis, path, out);
    }
}

struct LayoutCase {
    const char* name;
    PivotLayout layout;
};

PivotLayout makeLayout(QStringList rows, QStringList columns, QStringList measures)
{
    PivotLayout layout;
    layout.rows = std::move(rows);
    layout.columns = std::move(columns);
    layout.measures = std::move(measures);
    return layout;
}

// Every case may name only dimensions, measures and members the cube has; the test asserts this
// before computing.
std::vector<LayoutCase> layoutCases()
{
    const QStringList all{"Amount", "Lowest", "Highest", "Mean", "Quantity", "Orders"};
    std::vector<LayoutCase> cases;
    cases.push_back({"every aggregation by product and year", makeLayout({"Product"}, {"Year"}, all)});
    cases.push_back({"grand total only", makeLayout({}, {}, all)});
    PivotLayout nested = makeLayout({"Region", "Product"}, {"Year"}, {"Amount", "Orders"});
    // Collapsed rows are keyed by path, so only North shows its products.
    nested.collapsedRows = {{"East"}, {"South"}, {"West"}};
    cases.push_back({"nested rows, North expanded, others collapsed", nested});
    PivotLayout nestedColumns = makeLayout({"Year"}, {"Region", "Product"}, {"Quantity", "Mean"});
    nestedColumns.collapsedColumns = {{"North"}};
    cases.push_back({"nested columns, North collapsed", nestedColumns});
    PivotLayout filtered = makeLayout({"Region"}, {"Product"}, {"Amount", "Highest"});
    // Year is on neither axis, so hiding 2024 filters facts without adding a level.
    filtered.hiddenMembers = {{"Product", {"Tea"}}, {"Year", {"2024"}}};
    cases.push_back({"filters on an axis and on a dimension off the axes", filtered});
    PivotLayout noTotals = makeLayout({"Region", "Year"}, {"Product"}, {"Amount", "Orders"});
    // With totals off and nested rows, the subtotal cells of expanded rows must stay empty.
    noTotals.totals = false;
    noTotals.collapsedRows = {{"West"}};
    cases.push_back({"totals off", noTotals});
    // No column dimensions: the columns axis is only the grand total.
    PivotLayout everything = makeLayout({"Product", "Region", "Year"}, {}, {"Lowest", "Quantity"});
    everything.hiddenMembers = {{"Region", {"East"}}};
    cases.push_back({"three levels, all expanded", everything});
    return cases;
}

class PivotGroupBy : public ::testing::Test {
protected:
    // The cube is built by running the real tool on the fixture's ETL file, then read from
    // sales.cube for each test.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        database_ = dir_.filePath("facts.db");
        test::WriteSalesFacts(database_);
        test::WriteText(dir_.filePath("sales.volap"), test::SalesEtlText());
        const test::ToolRun run = test::RunTool(dir_.filePath("sales.volap"));
        ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
        cube_ = ReadCubeFile(dir_.filePath("sales.cube"));
    }

    QTemporaryDir dir_;
    QString database_;
    OlapCube cube_;
};

TEST_F(PivotGroupBy, TheToolBuildsTheFactsDimensionsAndDefaultLayout)
{
    EXPECT_EQ(cube_.name, "Sales");
    EXPECT_EQ(cube_.factCount, 12u);
    ASSERT_EQ(cube_.dimensions.size(), 3u);
    // Members come back sorted, whatever order the facts were inserted in.
    EXPECT_EQ(cube_.dimensions[0].members, QStringList({"East", "North", "South", "West"}));
    EXPECT_EQ(cube_.dimensions[2].members, QStringList({"2022", "2023", "2024"}));
    EXPECT_EQ(cube_.defaultLayout.rows, QStringList{"Region"});
    EXPECT_EQ(cube_.defaultLayout.columns, QStringList{"Year"});
    // Measure 4 is Quantity over qty; its null flags follow the facts in insertion order, with
    // rows 3, 6 and 8 (indexes 2, 5, 7) NULL.
    EXPECT_EQ(cube_.measures[4].nulls, std::vector<quint8>({0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0}));
}

TEST_F(PivotGroupBy, LayoutsAgreeWithGroupBy)
{
    const SqlFacts sql(database_);
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        // FitLayout returning the layout unchanged shows the case uses only names the cube has, so
        // later mismatches belong to the pivot.
        ASSERT_EQ(FitLayout(c.layout, cube_), c.layout) << "the case names only what the cube has";
        const PivotResult result = ComputePivot(cube_, c.layout);

        for (PivotAxis axis : {PivotAxis::Rows, PivotAxis::Columns}) {
            const QStringList& dims = axis == PivotAxis::Rows ? c.layout.rows : c.layout.columns;
            std::vector<QStringList> expected;
            // An axis with no dimensions expects no nodes but the grand total.
            if (!dims.isEmpty())
                expectedNodes(sql, c.layout, axis, {}, expected);
            const auto& nodes = axis == PivotAxis::Rows ? result.rows : result.columns;
            std::vector<QStringList> shown;
            for (const PivotNode& node : nodes)
                if (!node.grandTotal)
                    shown.push_back(node.path);
            EXPECT_EQ(shown, expected);
            // The grand total must end the axis exactly when the axis has no dimensions or totals
            // are on.
            const bool grandTotal = !nodes.empty() && nodes.back().grandTotal;
            EXPECT_EQ(grandTotal, dims.isEmpty() || c.layout.totals);
        }

        // Every cell is checked, grand totals included, whose empty path adds no WHERE terms.
        for (size_t r = 0; r < result.rows.size(); ++r)
            for (size_t col = 0; col < result.columns.size(); ++col) {
                const PivotNode& row = result.rows[r];
                const PivotNode& column = result.columns[col];
                const QString where = whereOf(c.layout, row.path, column.path);
                // With totals off, any cell on an expanded node is a subtotal and must be empty.
                const bool subtotalHidden = !c.layout.totals && (row.expanded || column.expanded);
                // COUNT(*) comes back as the text "0" when the combination never occurs; such
                // cells must be empty even for Orders, whose COUNT(qty) would give 0.
                const bool anyFact =
                    sql.query(QStringLiteral("SELECT COUNT(*) FROM facts WHERE %1").arg(where)).front() != QString("0");
                for (size_t m = 0; m < size_t(result.measures.size()); ++m) {
                    SCOPED_TRACE((row.path.join('/') + " x " + column.path.join('/') + " " + result.measures[m])
                                     .toStdString());
                    const std::optional<double>& got = result.value(r, col, m);
                    const std::optional<QString> want =
                        sql.query(QStringLiteral("SELECT %1 FROM facts WHERE %2").arg(measureSql(result.measures[m]), where))
                            .front();
                    // want is empty when the SQL aggregate is NULL, as SUM over only NULL
                    // quantities is; then the pivot must have no value either.
                    if (subtotalHidden || !anyFact || !want) {
                        EXPECT_FALSE(got.has_value()) << *got;
                        continue;
                    }
                    ASSERT_TRUE(got.has_value());
                    // The tolerance absorbs floating-point rounding in sums and averages.
                    EXPECT_NEAR(*got, want->toDouble(), 1e-9);
                }
            }
    }
}

// East/Cocoa has one fact whose qty is NULL: Quantity (Sum) has no value while Orders (Count) is
// 0. Column 0 is the only column, since no column dimension is laid out.
TEST_F(PivotGroupBy, AGroupWhoseValuesAreAllNullCountsZeroAndSumsNothing)
{
    PivotLayout layout = makeLayout({"Region", "Product"}, {}, {"Quantity", "Orders"});
    const PivotResult result = ComputePivot(cube_, layout);
    auto row = std::find_if(result.rows.begin(), result.rows.end(),
                            [](const PivotNode& n) { return n.path == QStringList({"East", "Cocoa"}); });
    ASSERT_NE(row, result.rows.end());
    const size_t r = static_cast<size_t>(row - result.rows.begin());
    EXPECT_FALSE(result.value(r, 0, 0).has_value());
    ASSERT_TRUE(result.value(r, 0, 1).has_value());
    EXPECT_EQ(*result.value(r, 0, 1), 0.0);
}

TEST_F(PivotGroupBy, FittingDropsWhatTheCubeDoesNotHave)
{
    // Colour and Profit are not in the cube, Region repeats and also appears on the columns, and
    // Atlantis is no Region member.
    PivotLayout layout = makeLayout({"Region", "Colour", "Region"}, {"Region", "Year"}, {"Profit"});
    layout.hiddenMembers = {{"Region", {"Atlantis", "North"}}, {"Colour", {"Red"}}};
    layout.collapsedRows = {{"Atlantis"}, {"South"}};
    const PivotLayout fit = FitLayout(layout, cube_);
    // The repeated Region is dropped from rows and also from columns, where it is already used as
    // a row.
    EXPECT_EQ(fit.rows, QStringList{"Region"});
    EXPECT_EQ(fit.columns, QStringList{"Year"});
    // With no known measure left, the fitted layout has Amount.
    EXPECT_EQ(fit.measures, QStringList{"Amount"});
    // North survives as a real Region member; Atlantis and the whole Colour entry are dropped.
    EXPECT_EQ(fit.hiddenMembers, (QMap<QString, QSet<QString>>{{"Region", {"North"}}}));
    EXPECT_TRUE(fit.collapsedRows.empty()) << "a single row dimension has nothing to collapse";
}

} // namespace
} // namespace vornal::olap
