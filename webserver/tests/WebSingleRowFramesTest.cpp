/*
 * Loads dashboards whose items show a single row (gauges, four-value comparisons and HTML text)
 * and checks what the frames build from that row. Gauge needles come from BuildGaugeDescription
 * and are drawn into a picture. Comparison rectangles come from Compare4Rectangles and are placed
 * as labels in the frame's area. Text is built by TextItemHtml, which fills placeholders and
 * escapes the values. The comparison and text tests change dashboard variables to rerun the query
 * and check that the frame replaces what it showed before, and the server tests check the same
 * output inside a served page.
 */
#include "FrameTestSupport.h"

#include "DashboardGauge.h"
#include "DashboardText.h"
#include "DashboardTextHtml.h"
#include "GaugeBuilder.h"
#include "WebDashboardCompare4.h"
#include "WebDashboardGauge.h"
#include "WebDashboardText.h"
#include "TestPaths.h"

#include <QDir>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Puts Max = 200 before the caller's lines and Color1 to Color3 after them, so each FieldN line
// picks its needle's colour by number.
QString GaugeItem(const QString& name, const QStringList& lines)
{
    return QueryItem(QStringLiteral("TDashboardGauge"), name, QStringLiteral("SELECT * FROM sales"),
                     QStringList{QStringLiteral("Max = 200")} + lines +
                         QStringList{QStringLiteral("Color1 = clBlue"), QStringLiteral("Color2 = clGreen"),
                                     QStringLiteral("Color3 = clFuchsia")});
}

// Row 1 has mixed values, row 2 is all 0 and row 3 is four equal values, chosen by id through the
// Pick variable.
FakeTable CompareTable()
{
    FakeTable table;
    table.columns = {{QStringLiteral("id"), ftInteger},
                     {QStringLiteral("a"), ftFloat},
                     {QStringLiteral("b"), ftFloat},
                     {QStringLiteral("c"), ftFloat},
                     {QStringLiteral("d"), ftFloat}};
    table.rows = {{Variant(1), Variant(30.0), Variant(10.0), Variant(20.0), Variant(0.0)},
                  {Variant(2), Variant(0.0), Variant(0.0), Variant(0.0), Variant(0.0)},
                  {Variant(3), Variant(5.0), Variant(5.0), Variant(5.0), Variant(5.0)}};
    return table;
}

// The %Pick% placeholder in the WHERE clause makes setting Pick select another row of the compare
// table.
QString CompareItem()
{
    return QueryItem(QStringLiteral("TDashboardCompare4"), QStringLiteral("Compare1"),
                     QStringLiteral("SELECT * FROM compare WHERE id = %Pick%"),
                     {QStringLiteral("Field1 = 'a'"), QStringLiteral("Field2 = 'b'"), QStringLiteral("Field3 = 'c'"),
                      QStringLiteral("Field4 = 'd'"), QStringLiteral("Color1 = clNavy"),
                      QStringLiteral("Color2 = clYellow")});
}

// The note holds markup and a %Year% placeholder, to check that field values are escaped and are
// not searched for placeholders again.
FakeTable NotesTable()
{
    FakeTable table;
    table.columns = {{QStringLiteral("region"), ftString}, {QStringLiteral("note"), ftString}};
    table.rows = {{Variant(QStringLiteral("North")), Variant(QStringLiteral("<script>alert('x')</script> & %Year%"))}};
    return table;
}

class SingleRowFrames : public FramePage {};
class SingleRowServer : public FrameServer {};

TEST_F(SingleRowFrames, AGaugeShowsANeedlePerSetFieldInItsColour)
{
    load(FrameProject({}, {{GaugeItem(QStringLiteral("Gauge1"),
                                      {QStringLiteral("Field = 'amount'"), QStringLiteral("Field3 = 'units'")})},
                           {GaugeItem(QStringLiteral("Gauge2"),
                                      {QStringLiteral("Field = 'units'"), QStringLiteral("Field2 = 'amount'"),
                                       QStringLiteral("Field3 = 'amount'")})}}));
    // The description is built straight from the panel's item, apart from any frame, using the
    // item's current row.
    const GaugeDescription one = BuildGaugeDescription(*static_cast<TDashboardGauge*>(panel(0)->Item()));
    EXPECT_EQ(one.min, 0);
    EXPECT_EQ(one.max, 200);
    ASSERT_EQ(one.needles.size(), 2u);
    EXPECT_EQ(one.needles[0].value, 120.5);
    EXPECT_EQ(one.needles[0].color, QColor(0, 0, 255));
    EXPECT_EQ(one.needles[1].value, 12) << "Field2 empty, Field3 set: one extra needle";
    // Field3 keeps Color3 even though Field2 is empty, so a needle's colour follows its field's
    // number, not its position in the list.
    EXPECT_EQ(one.needles[1].color, QColor(255, 0, 255));

    const GaugeDescription three = BuildGaugeDescription(*static_cast<TDashboardGauge*>(panel(1)->Item()));
    ASSERT_EQ(three.needles.size(), 3u);
    // Gauge2 sets all three fields, so the second needle is green from Color2.
    EXPECT_EQ(three.needles[1].color, QColor(0, 128, 0));
    EXPECT_EQ(three.needles[2].color, QColor(255, 0, 255));

    // The page is rendered first, so that the gauge's picture exists before it is read.
    render();
    EXPECT_EQ(frame<TGaugeFrame>(0)->Gauge()->name(), QStringLiteral("Dashboard1FrameGauge"));
    const QImage image = picture(QStringLiteral("Dashboard1FrameGauge"));
    EXPECT_EQ(image.size(), QSize(298, 176));
    // The picture is saved under the build folder for a person to look at; the test does not read
    // it back.
    const QString folder = QStringLiteral(VORNAL_BINARY_DIR) + QStringLiteral("/webserver/frame-pictures/");
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("Dashboard1FrameGauge.png"));
    // The main needle is drawn in its colour.
    bool blue = false;
    // Both loops stop at the first pure blue pixel, because Color1 is clBlue and the main needle
    // uses Color1.
    for (int y = 0; y < image.height() && !blue; ++y)
        for (int x = 0; x < image.width() && !blue; ++x)
            blue = image.pixelColor(x, y) == QColor(0, 0, 255);
    EXPECT_TRUE(blue);
}

TEST_F(SingleRowFrames, AGaugeFieldTheRowsLackShowsInThePanel)
{
    load(FrameProject({}, {{GaugeItem(QStringLiteral("Gauge1"),
                                      {QStringLiteral("Field = 'amount'"), QStringLiteral("Field2 = 'speed'")})}}));
    EXPECT_TRUE(panel(0)->ErrorLabel()->isVisible());
    EXPECT_TRUE(panel(0)->ErrorLabel()->text().contains(QStringLiteral("speed")));
    // The frame is still created when a field is missing; only the error label reports it.
    EXPECT_NE(frame<TGaugeFrame>(0), nullptr);
}

// The first two values share the left column and the last two the right one. The taller column's
// total is scaled to the height less 10. Example: in the first case 30 + 10 = 40 fills 210 - 10 =
// 200, so each unit is 5 pixels. a ends at 150 and b at 200, while c ends at 100 and d has no
// height. The columns split a width of 300 into 1 to 149 and 150 to 299.
TEST(Compare4Geometry, TheLargerColumnFillsTheHeightLess10)
{
    struct Case {
        const char* what;
        std::array<double, 4> values;
        int width;
        int height;
        std::vector<std::array<int, 4>> rects; // left, top, right, bottom
    };
    // In the second case, 15 - 10 leaves 5 for a column of 2, so each value of 1 is 2.5 pixels,
    // which rounds to 2: a ends at 2 and b at 4. In the last case, -50 counts as 50, so the left
    // column totals 350 and exactly fills 360 - 10.
    const Case cases[] = {
        {"30, 10, 20, 0 in 300 x 210",
         {30, 10, 20, 0},
         300,
         210,
         {{1, 1, 149, 150}, {1, 150, 149, 200}, {150, 1, 299, 100}, {150, 100, 299, 100}}},
        {"halves round to the even neighbour",
         {1, 1, 0, 0},
         100,
         15,
         {{1, 1, 49, 2}, {1, 2, 49, 4}, {50, 1, 99, 1}, {50, 1, 99, 1}}},
        {"all 0: nothing", {0, 0, 0, 0}, 300, 210, {}},
        {"a negative value is as tall as its size, every rectangle inside",
         {-50, 300, 200, 0},
         100,
         360,
         {{1, 1, 49, 50}, {1, 50, 49, 350}, {50, 1, 99, 200}, {50, 200, 99, 200}}},
    };
    for (const Case& c : cases) {
        // All four values being 0 gives an empty vector rather than four empty rectangles.
        const std::vector<Compare4Rectangle> rects = Compare4Rectangles(c.values, c.width, c.height);
        ASSERT_EQ(rects.size(), c.rects.size()) << c.what;
        for (size_t i = 0; i < rects.size(); ++i) {
            const std::array<int, 4> got{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
            EXPECT_EQ(got, c.rects[i]) << c.what << ", rectangle " << i + 1;
        }
    }
}

TEST_F(SingleRowFrames, AComparisonShowsFourNamedRectanglesAndNoneOfAnEarlierRendering)
{
    SetFakeTable(QStringLiteral("compare"), CompareTable());
    load(FrameProject({Variable(QStringLiteral("Pick"), QStringLiteral("vtInteger"), false, QStringLiteral("1"))},
                      {{CompareItem(), 300, 234}}));
    auto* frame = this->frame<TCompare4Frame>(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Area()->width(), 298);
    EXPECT_EQ(frame->Area()->height(), 210);
    EXPECT_EQ(frame->Area()->top(), 1);
    // Checks the count both in Rectangles() and among the area's children, so that labels from an
    // earlier rendering cannot linger. Names are numbered from 1, texts are the field names, and
    // the colours alternate Color1 and Color2.
    auto check = [&](const char* when) {
        ASSERT_EQ(frame->Rectangles().size(), 4u) << when;
        ASSERT_EQ(frame->Area()->children().size(), 4u) << when;
        const QStringList texts{"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) {
            Label* r = frame->Rectangles()[size_t(i)];
            EXPECT_EQ(r->name(), QStringLiteral("Dashboard1FrameRect%1").arg(i + 1)) << when;
            EXPECT_EQ(r->text(), texts[i]) << when;
            EXPECT_EQ(r->color(), i % 2 ? QColor(255, 255, 0) : QColor(0, 0, 128)) << when;
        }
    };
    check("first rendering");
    // Row 1 fills the rectangle for a from top 1 to bottom 150, a height of 149.
    EXPECT_EQ(frame->Rectangles()[0]->height(), 149);
    EXPECT_EQ(frame->Rectangles()[1]->top(), 150);

    // Row 3 gives two columns of 10, scaled by 20, so a ends at 100 and its height is 99.
    form_->Dashboard()->SetVariable(QStringLiteral("Pick"), QStringLiteral("3"));
    check("after a refresh");
    EXPECT_EQ(frame->Rectangles()[0]->height(), 99);
    const std::string html = render();
    EXPECT_NE(html.find("id=\"Dashboard1FrameRect4\""), std::string::npos);
    // The first "<script" in the page is the app script, so the rectangles add no script before
    // it.
    EXPECT_EQ(html.find("<script"), html.find("<script src=\"/vw/app.js\""));

    // Row 2 is all zeros, so both the list and the area's labels become empty.
    form_->Dashboard()->SetVariable(QStringLiteral("Pick"), QStringLiteral("2"));
    EXPECT_TRUE(frame->Rectangles().empty());
    EXPECT_TRUE(frame->Area()->children().empty()) << "values of 0 leave no rectangle of the last rendering";
}

TEST_F(SingleRowFrames, TextPlaceholdersTakeFieldsFirstThenVariablesAndTheirValuesAreEscaped)
{
    SetFakeTable(QStringLiteral("notes"), NotesTable());
    // %region% is both a field and a variable, %Year% is only a variable and %Missing% is neither.
    const QString text = QStringLiteral("<p class=\"big\"><b>%region%</b> in %Year%: %note% (%Missing%)</p>");
    load(
        FrameProject({Variable(QStringLiteral("Year"), QStringLiteral("vtInteger"), false, QStringLiteral("2024")),
                      Variable(QStringLiteral("region"), QStringLiteral("vtString"), false, QStringLiteral("'South'"))},
                     {{QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Text1"),
                                 QStringLiteral("SELECT * FROM notes"), {QStringLiteral("Text = ") + ComponentString(text)})}}));
    // The field North wins over the variable South. The note's markup is escaped, and the %Year%
    // inside it stays unreplaced. %Missing% is kept as it was written, and the authored tags pass
    // through unescaped.
    const QString expected =
        QStringLiteral("<p class=\"big\"><b>North</b> in 2024: &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; "
                       "%Year% (%Missing%)</p>");
    EXPECT_EQ(TextItemHtml(*static_cast<TDashboardText*>(panel(0)->Item())), expected);

    auto* frame = this->frame<TTextFrame>(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->TextLabel()->html(), expected);
    EXPECT_EQ(frame->TextLabel()->top(), 1);
    EXPECT_EQ(frame->TextLabel()->width(), 298);
    // The served page contains the escaped note and no live script tag.
    const std::string html = render();
    EXPECT_NE(html.find(expected.toStdString()), std::string::npos) << html;
    EXPECT_EQ(html.find("<script>"), std::string::npos);
}

TEST_F(SingleRowServer, TheTextFrameWritesTheAuthoredHtmlIntoThePage)
{
    SetFakeTable(QStringLiteral("notes"), NotesTable());
    const std::string id =
        open(FrameProject({}, {{QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Text1"),
                                          QStringLiteral("SELECT * FROM notes"),
                                          {QStringLiteral("Text = '<i>%region%</i> says %note%'")})}}));
    // Checks the authored <i> tags and the escaped field value inside the whole served page, not
    // just in the frame's label.
    const std::string html = page(id);
    EXPECT_TRUE(shows(html, "<i>North</i> says &lt;script&gt;")) << html;
    EXPECT_FALSE(shows(html, "<script>alert"));
}

} // namespace
