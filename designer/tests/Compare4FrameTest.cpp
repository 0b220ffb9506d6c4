#include "FramesFixture.h"
#include "PaintedTexts.h"

#include "FrmCompare4.h"
#include "WebDashboardCompare4.h"

#include <QPainter>

namespace vornal {
namespace {

using desktop::TCompare4Frame;
using test::QueryItem;

QString CompareItem(const QString& name, int row)
{
    return QueryItem(QStringLiteral("TDashboardCompare4"), name, QStringLiteral("SELECT * FROM compare WHERE id = %1").arg(row),
                     {QStringLiteral("Field1 = 'a'"), QStringLiteral("Field2 = 'b'"), QStringLiteral("Field3 = 'c'"),
                      QStringLiteral("Field4 = 'd'"), QStringLiteral("Color1 = clNavy"),
                      QStringLiteral("Color2 = clYellow")});
}

// Runs of one colour down the column x, from the top: colour and length.
std::vector<std::pair<QColor, int>> Runs(const QImage& image, int x)
{
    std::vector<std::pair<QColor, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (runs.empty() || runs.back().first != c)
            runs.push_back({c, 0});
        ++runs.back().second;
    }
    return runs;
}

test::PaintedTexts TextsOf(desktop::TCompare4Values* view, QSize size)
{
    return test::RecordTexts(size, [&](QPainter& painter) { view->Draw(painter, QRect(QPoint(0, 0), size)); });
}

class Compare4Frames : public test::FramesFixture {};

TEST_F(Compare4Frames, TheSegmentsFillTheFullHeightInTheWebsProportionsAndColours)
{
    Open({{CompareItem(QStringLiteral("Compare1"), 1), 320, 260}});
    auto* frame = FrameOf<TCompare4Frame>(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(Panel(0)->ErrorLabel(), nullptr);
    desktop::TCompare4Values* values = frame->Compare4Values1;
    EXPECT_EQ(values->Caption1(), QStringLiteral("a"));
    EXPECT_EQ(values->Value1(), 30);
    const QSize size = values->size();
    const QImage image = test::Grabbed(values);

    test::WebTwin web(*frame->Item(), size);
    auto* webFrame = dynamic_cast<web::TCompare4Frame*>(web.Frame());
    ASSERT_NE(webFrame, nullptr);
    const auto& rectangles = webFrame->Rectangles();
    ASSERT_EQ(rectangles.size(), 4u);

    // Down a line near each column's right end, clear of the texts: white,
    // then the column's segments, then white below a column that is shorter.
    const int h = size.height();
    const std::array<int, 2> columns{size.width() / 2 - 4, size.width() - 6};
    for (int column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        const auto runs = Runs(image, columns[size_t(column)]);
        ASSERT_GE(runs.size(), 2u);
        EXPECT_EQ(runs[0], std::make_pair(QColor(Qt::white), 1));
        for (int segment = 0; segment < 2; ++segment) {
            web::Label* rectangle = rectangles[size_t(column * 2 + segment)];
            if (rectangle->height() <= 0)
                continue;
            ASSERT_GT(runs.size(), size_t(1 + segment));
            const auto& [colour, length] = runs[size_t(1 + segment)];
            EXPECT_EQ(colour, rectangle->color());
            // Full height here, the height less 10 on the web.
            EXPECT_NEAR(double(length) / h, double(rectangle->height()) / (h - 10), 2.0 / h);
        }
    }
    // 30 and 10 fill the left column; 20 over 0 half the right one.
    EXPECT_NEAR(Runs(image, columns[0])[1].second, 0.75 * h, 2);
    EXPECT_NEAR(Runs(image, columns[1])[1].second, 0.5 * h, 2);
    EXPECT_EQ(Runs(image, columns[1]).back().first, QColor(Qt::white));

    // Stretched into a page rectangle twice as high, the proportions stay.
    QImage page(size.width(), 2 * h, QImage::Format_RGB32);
    page.fill(Qt::green);
    {
        QPainter painter(&page);
        frame->PrintTo(painter, page.rect());
    }
    EXPECT_NEAR(Runs(page, columns[0])[1].second, 1.5 * h, 3);
}

TEST_F(Compare4Frames, EachSegmentNamesItsFieldAndShowsItsShareWhenBothPartnersHaveOne)
{
    Open({{CompareItem(QStringLiteral("Compare1"), 1), 320, 260}, {CompareItem(QStringLiteral("Zeros"), 2), 320, 260}});
    desktop::TCompare4Values* values = FrameOf<TCompare4Frame>(0)->Compare4Values1;
    const QSize size = values->size();
    const test::PaintedTexts texts = TextsOf(values, size);
    QStringList shown;
    for (const test::PaintedText& t : texts)
        shown << t.text;
    // d, 0 under c, has no segment and no caption to print over c's.
    EXPECT_EQ(shown, QStringList({"a", "30.00 - 75.00%", "b", "10.00 - 25.00%", "c"}));

    // Each text stands in its own segment: a and its value in the upper
    // three quarters of the left column, b below; c and d on the right.
    const auto line = test::TextsSaying(texts, QStringLiteral("30.00 - 75.00%"));
    ASSERT_EQ(line.size(), 1u);
    EXPECT_LT(line[0].at.x(), size.width() / 2);
    EXPECT_LT(line[0].at.y(), 0.75 * size.height());
    const auto second = test::TextsSaying(texts, QStringLiteral("10.00 - 25.00%"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(second[0].at.y(), 0.75 * size.height());
    EXPECT_GT(test::TextsSaying(texts, QStringLiteral("c")).at(0).at.x(), size.width() / 2);

    // All zeros: a white area without any text.
    desktop::TCompare4Values* zeros = FrameOf<TCompare4Frame>(1)->Compare4Values1;
    const QImage blank = test::Grabbed(zeros);
    QImage white(blank.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(test::DifferingPixels(blank, white), 0);
    EXPECT_TRUE(TextsOf(zeros, zeros->size()).empty());
}

TEST_F(Compare4Frames, EverySetterRepaintsAndAMissingFieldLeavesNoValues)
{
    desktop::TCompare4Values values;
    EXPECT_EQ(values.Value1(), 0);
    EXPECT_EQ(values.Color1(), QColor(128, 128, 128));
    EXPECT_EQ(values.Color2(), QColor(192, 192, 192));
    values.resize(200, 100);
    const QImage empty = test::Grabbed(&values);
    values.SetValue1(3);
    const QImage one = test::Grabbed(&values);
    EXPECT_GT(test::DifferingPixels(one, empty), 1000);
    values.SetColor1(Qt::red);
    EXPECT_GT(test::DifferingPixels(test::Grabbed(&values), one), 1000);

    Open({{QueryItem(QStringLiteral("TDashboardCompare4"), QStringLiteral("Broken"),
                     QStringLiteral("SELECT * FROM compare WHERE id = 3"),
                     {QStringLiteral("Field1 = 'a'"), QStringLiteral("Field2 = 'b'"), QStringLiteral("Field3 = 'c'"),
                      QStringLiteral("Field4 = 'e'")})}});
    ASSERT_NE(Panel(0)->ErrorLabel(), nullptr);
    EXPECT_TRUE(Panel(0)->ErrorLabel()->text().contains(QStringLiteral("'e'")));
    const desktop::TCompare4Values* shown = FrameOf<TCompare4Frame>(0)->Compare4Values1;
    EXPECT_EQ(shown->Value1(), 0);
    EXPECT_FALSE(form->grab().isNull());
}

} // namespace
} // namespace vornal
