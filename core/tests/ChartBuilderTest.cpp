/*
 * Tests BuildChartDescription, which turns a chart item's settings and a data set's rows into a
 * ChartDescription: kind, axes, legend and series of points. The Rows helper builds an open
 * in-memory table of region, amount, units and month. Each test fills rows, sets ChartItemSettings
 * and checks the description, then changes settings and builds again for the other case. The last
 * test also checks that building puts the data set's current record back, and covers a missing
 * field, no data set and a closed one.
 */
#include "ChartBuilder.h"

#include "DateTime.h"
#include "Format.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vornal;

namespace {

// Rows of a region, an amount, a unit count and a month.
class Rows {
public:
    // Fields are defined before Open. add then appends rows, and month n gives the first day of
    // month n of 2024.
    Rows()
    {
        data.AddField(QStringLiteral("region"), ftString, 20);
        data.AddField(QStringLiteral("amount"), ftFloat);
        data.AddField(QStringLiteral("units"), ftInteger);
        data.AddField(QStringLiteral("month"), ftDate);
        data.Open();
    }
    void add(const QString& region, const Variant& amount, int units, int month)
    {
        data.AppendRecord({Variant(region), amount, Variant(units), Variant::fromDateTime(EncodeDate(2024, month, 1))});
    }
    TMemDataSet data;
};

// An empty x or label leaves that field unset, which several cases below rely on.
ChartSeriesSettings series(const QString& value, const QString& x = {}, const QString& label = {})
{
    ChartSeriesSettings s;
    s.valueField = value;
    s.xField = x;
    s.labelField = label;
    return s;
}

TEST(ChartBuilder, APieHidesTheLabelsOfSmallSlicesAndPullsOutTheBiggest)
{
    Rows rows;
    // Amounts 5, 5 and 90 out of 100 make slices of 5%, 5% and 90%. With hidePercent 10, the first
    // two fall below the threshold.
    rows.add(QStringLiteral("A"), Variant(5.0), 1, 1);
    rows.add(QStringLiteral("B"), Variant(5.0), 1, 2);
    rows.add(QStringLiteral("C"), Variant(90.0), 1, 3);
    ChartItemSettings settings;
    settings.kind = ChartItemKind::Pie;
    settings.explodeBiggest = true;
    settings.hidePercent = 10;
    settings.legend = true;
    settings.legendTextStyle = ltsRightPercent;
    settings.series = {series(QStringLiteral("amount"), {}, QStringLiteral("region"))};

    const ChartDescription chart = BuildChartDescription(settings, &rows.data);
    EXPECT_EQ(chart.kind, ChartKind::Pie);
    // explodeBiggest is a flag in the settings but an offset in the description: true gives 20,
    // and false gives 0 below.
    EXPECT_EQ(chart.explodeBiggest, 20);
    EXPECT_TRUE(chart.legend.visible);
    EXPECT_EQ(chart.legend.textStyle, ltsRightPercent);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_TRUE(chart.series[0].marksVisible);
    const auto& points = chart.series[0].points;
    ASSERT_EQ(points.size(), 3u);
    // Points keep row order, so the biggest slice is the third point.
    EXPECT_EQ(points[2].label, QStringLiteral("C"));
    EXPECT_EQ(points[2].value, 90);
    EXPECT_TRUE(points[0].labelHidden);
    EXPECT_TRUE(points[1].labelHidden);
    EXPECT_FALSE(points[2].labelHidden);

    // With both turned off there is no explode offset, and with a threshold of 0 even the 5%
    // slices keep their labels.
    settings.explodeBiggest = false;
    settings.hidePercent = 0;
    const ChartDescription plain = BuildChartDescription(settings, &rows.data);
    EXPECT_EQ(plain.explodeBiggest, 0);
    EXPECT_FALSE(plain.series[0].points[0].labelHidden);
}

TEST(ChartBuilder, AxesLegendStackingAndSeriesLookFollowTheSettings)
{
    Rows rows;
    rows.add(QStringLiteral("A"), Variant(1.5), 3, 1);
    ChartItemSettings settings;
    settings.kind = ChartItemKind::Bar;
    settings.xLabel = QStringLiteral("Region");
    settings.labelsAngle = 90;
    settings.view3D = true;
    settings.colorEach = true;
    // Stack and legend styles are plain ints in the settings, so the out-of-range values used
    // below can be assigned.
    settings.stack = mbStacked100;
    ChartSeriesSettings first = series(QStringLiteral("amount"));
    first.title = QStringLiteral("Amount");
    first.color = QColor(0, 0, 128);
    settings.series = {first, series(QStringLiteral("units"))};

    ChartDescription chart = BuildChartDescription(settings, &rows.data);
    EXPECT_EQ(chart.kind, ChartKind::Bar);
    EXPECT_TRUE(chart.title.isEmpty());
    EXPECT_FALSE(chart.leftAxis.visible) << "no left axis without its title";
    EXPECT_EQ(chart.bottomAxis.title, QStringLiteral("Region"));
    EXPECT_EQ(chart.bottomAxis.labelAngle, 90);
    EXPECT_TRUE(chart.view3D);
    // Turning on the 3D view brings a depth percent of 40 with it.
    EXPECT_EQ(chart.depthPercent, 40);
    EXPECT_EQ(chart.stack, mbStacked100);
    EXPECT_TRUE(chart.gradientVisible);
    EXPECT_EQ(chart.palette, defaultChartPalette());
    // The legend was never turned on in this item.
    EXPECT_FALSE(chart.legend.visible);
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].title, QStringLiteral("Amount"));
    EXPECT_EQ(chart.series[0].color, QColor(0, 0, 128));
    // The second series has no colour set, so its colour is invalid. colorEach, set on the item,
    // reaches every series.
    EXPECT_FALSE(chart.series[1].color.isValid());
    EXPECT_TRUE(chart.series[1].colorEach);
    EXPECT_FALSE(chart.series[0].marksVisible);
    // The single row's units value, 3, becomes the point of the units series.
    EXPECT_EQ(chart.series[1].points.at(0).value, 3);

    settings.yLabel = QStringLiteral("Amount");
    settings.kind = ChartItemKind::HorizontalBar;
    // Ordinals outside the enumerations fall back to the defaults.
    settings.stack = 17;
    // -1, below the range, falls back as well.
    settings.legendTextStyle = -1;
    chart = BuildChartDescription(settings, &rows.data);
    EXPECT_EQ(chart.kind, ChartKind::HorizontalBar);
    EXPECT_TRUE(chart.leftAxis.visible);
    EXPECT_EQ(chart.leftAxis.title, QStringLiteral("Amount"));
    EXPECT_EQ(chart.stack, mbSide);
    EXPECT_EQ(chart.legend.textStyle, ltsPlain);
}

TEST(ChartBuilder, PointsTakeTheirPlaceAndNameFromTheSeriesFields)
{
    Rows rows;
    rows.add(QStringLiteral("North"), Variant(120.5), 12, 1);
    rows.add(QStringLiteral("South"), Variant::null(), 8, 2);
    // Each case builds a one-series chart and checks only the first row: North, amount 120.5, 12
    // units, January.
    struct Case {
        const char* what;
        ChartSeriesSettings series;
        double x;      // of the first point; NaN: by its index
        QString label; // of the first point
        ChartItemKind kind = ChartItemKind::Line;
        bool lineXAlways = false;
    };
    // NaN in the x column means the point should have no x and be placed by its index. isnan is
    // used because NaN never equals itself.
    const double none = std::nan("");
    // The expected date label uses the data set's own short date format.
    const FormatSettings& fs = rows.data.formatSettings();
    const Case cases[] = {
        {"a label field names the point and leaves it in its slot",
         series(QStringLiteral("amount"), QStringLiteral("units"), QStringLiteral("region")), none,
         QStringLiteral("North")},
        {"a numeric x field places the point", series(QStringLiteral("amount"), QStringLiteral("units")), 12,
         QString()},
        {"a text x field names the point", series(QStringLiteral("amount"), QStringLiteral("region")), none,
         QStringLiteral("North")},
        {"a date x field places and names the point", series(QStringLiteral("amount"), QStringLiteral("month")),
         EncodeDate(2024, 1, 1), FormatDateTime(fs.shortDateFormat, EncodeDate(2024, 1, 1), fs)},
        {"no x field: by index, no name", series(QStringLiteral("units")), none, QString()},
        {"the desktop's line: a numeric x field places a named point",
         series(QStringLiteral("amount"), QStringLiteral("units"), QStringLiteral("region")), 12,
         QStringLiteral("North"), ChartItemKind::Line, true},
        {"the desktop's line: a text x field leaves a named point in its slot",
         series(QStringLiteral("amount"), QStringLiteral("region"), QStringLiteral("region")), none,
         QStringLiteral("North"), ChartItemKind::Line, true},
        {"the desktop's bar: a named point stays in its slot",
         series(QStringLiteral("amount"), QStringLiteral("units"), QStringLiteral("region")), none,
         QStringLiteral("North"), ChartItemKind::Bar, true},
    };
    ChartItemSettings settings;
    for (const Case& c : cases) {
        settings.kind = c.kind;
        settings.lineXAlways = c.lineXAlways;
        settings.series = {c.series};
        const ChartDescription chart = BuildChartDescription(settings, &rows.data);
        const auto& points = chart.series.at(0).points;
        // Both rows become points, even though South's amount is null.
        ASSERT_EQ(points.size(), 2u) << c.what;
        if (std::isnan(c.x))
            EXPECT_TRUE(std::isnan(points[0].x)) << c.what;
        else
            EXPECT_EQ(points[0].x, c.x) << c.what;
        EXPECT_EQ(points[0].label, c.label) << c.what;
    }
    settings.kind = ChartItemKind::Line;
    settings.series = {series(QStringLiteral("amount"))};
    const ChartDescription chart = BuildChartDescription(settings, &rows.data);
    // South's null amount comes out as a NaN value, not as zero.
    EXPECT_TRUE(std::isnan(chart.series[0].points[1].value)) << "an empty value is left out";
}

TEST(ChartBuilder, TheCursorStaysWhereItWasAndAMissingFieldRaises)
{
    Rows rows;
    for (int i = 1; i <= 4; ++i)
        rows.add(QStringLiteral("R%1").arg(i), Variant(double(i)), i, i);
    // Record 3 is current before building and must be current again afterwards.
    rows.data.SetRecNo(3);
    ChartItemSettings settings;
    settings.series = {series(QStringLiteral("amount"))};
    EXPECT_EQ(BuildChartDescription(settings, &rows.data).series[0].points.size(), 4u);
    EXPECT_EQ(rows.data.RecNo(), 3);

    settings.series = {series(QStringLiteral("profit"))};
    // profit is not a field. The build throws Exception, and the record number is still put back.
    EXPECT_THROW(BuildChartDescription(settings, &rows.data), Exception);
    EXPECT_EQ(rows.data.RecNo(), 3);

    // Without rows (an item whose database is not connected) the series stay empty.
    settings.series = {series(QStringLiteral("amount"))};
    EXPECT_TRUE(BuildChartDescription(settings, nullptr).series.at(0).points.empty());
    rows.data.Close();
    // A closed data set gives empty series, just like no data set.
    EXPECT_TRUE(BuildChartDescription(settings, &rows.data).series.at(0).points.empty());
}

} // namespace
