// Pages recorded by the metafile writer and played back by TEMFParser must
// look like the same scene painted directly.
#include "EmfTestSupport.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace emftest;

// Page size for every round-trip scene.
const QSize kPage(240, 160);

QFont sans(int pixels)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    return font;
}

// Round caps and joins, the ends the pen width test expects from replayed pens wider than one.
QPen roundPen(const QColor& color, int width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QImage checkerImage()
{
    // Alternates two colours, using the second where x + y is odd, so horizontally or vertically
    // neighbouring pixels always differ.
    QImage image(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(200, 30, 40) : qRgb(20, 90, 220));
    return image;
}

struct SceneCase {
    const char* name;
    Scene scene;
    // The most pixels that may differ by more than the default tolerance of 8 between the direct
    // and the replayed picture.
    int allowedPixels;
};

void PrintTo(const SceneCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each scene is painted directly and through a recorded page. A limit of 0 demands a match within
// tolerance; the larger limits belong to the scenes with curves, clip paths, transforms and text.
const SceneCase kScenes[] = {
    {"Lines",
     [](QPainter& p) {
         // Width 0 is a hairline and the blue pen is dashed, so both pen kinds must come through
         // the page.
         p.setPen(QPen(Qt::black, 0));
         p.drawLine(5, 5, 200, 5);
         p.drawLine(5, 10, 5, 150);
         p.drawLine(10, 20, 230, 150);
         p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
         p.drawLine(20, 40, 220, 40);
     },
     0},
    {"FilledAndOutlinedRectangles",
     [](QPainter& p) {
         p.setPen(QPen(Qt::darkGreen, 1));
         p.setBrush(QColor(250, 200, 0));
         p.drawRect(10, 10, 100, 60);
         // fillRect paints without the pen, unlike drawRect.
         p.fillRect(QRect(130, 20, 50, 50), QColor(10, 100, 200));
         p.setBrush(Qt::NoBrush);
         p.drawRect(20, 90, 180, 50);
     },
     0},
    {"EllipsesAndThickPens",
     [](QPainter& p) {
         p.setPen(roundPen(Qt::red, 5));
         p.setBrush(QColor(0, 160, 80));
         p.drawEllipse(QRect(20, 20, 90, 60));
         p.drawLine(130, 30, 220, 120);
         p.setBrush(Qt::NoBrush);
         p.drawRect(30, 100, 80, 40);
     },
     0},
    {"PolygonsWithFillRules",
     [](QPainter& p) {
         const QPolygon star{{60, 10}, {90, 140}, {10, 50}, {110, 50}, {30, 140}};
         p.setPen(QPen(Qt::black, 1));
         p.setBrush(QColor(120, 0, 160));
         // The same star is drawn with both fill rules, the copy shifted 120 to the right, so only
         // the odd-even one leaves the centre pentagon empty.
         p.drawPolygon(star, Qt::OddEvenFill);
         p.drawPolygon(star.translated(120, 0), Qt::WindingFill);
         p.drawPolyline(QPolygon{{5, 150}, {60, 120}, {120, 155}, {230, 120}});
     },
     0},
    {"PathWithHoleCurvesAndOpenPart",
     [](QPainter& p) {
         QPainterPath ring;
         ring.addEllipse(QRectF(10, 10, 120, 120));
         // The inner ellipse lies inside the outer one, and with the path's default odd-even rule
         // it becomes a hole.
         ring.addEllipse(QRectF(40, 40, 60, 60));
         p.setPen(QPen(Qt::black, 1));
         p.setBrush(QColor(240, 120, 0));
         p.drawPath(ring);
         QPainterPath open(QPointF(150, 20));
         // This subpath is never closed, so it is filled as though closed but stroked open.
         open.cubicTo(QPointF(230, 30), QPointF(140, 100), QPointF(220, 140));
         open.lineTo(QPointF(150, 140));
         p.drawPath(open);
     },
     120},
    {"ClipRectangleAndClipPath",
     [](QPainter& p) {
         p.setClipRect(QRect(20, 20, 80, 60));
         p.fillRect(QRect(0, 0, 240, 160), Qt::darkCyan);
         QPainterPath round;
         round.addEllipse(QRectF(120, 20, 100, 100));
         p.setClipPath(round);
         p.fillRect(QRect(0, 0, 240, 160), Qt::magenta);
         // With clipping off, the line at y = 150 must be drawn across the whole width.
         p.setClipping(false);
         p.setPen(QPen(Qt::black, 1));
         p.drawLine(0, 150, 239, 150);
     },
     180},
    {"TransformedShapes",
     [](QPainter& p) {
         // The first rectangle is scaled unevenly and the second rotated, both through the painter
         // transform.
         p.translate(40, 30);
         p.scale(2, 1.5);
         p.setPen(QPen(Qt::black, 0));
         p.setBrush(Qt::yellow);
         p.drawRect(0, 0, 30, 20);
         p.resetTransform();
         p.translate(170, 80);
         p.rotate(30);
         p.setBrush(Qt::blue);
         p.setPen(Qt::NoPen);
         p.drawRect(-30, -20, 60, 40);
     },
     60},
    {"Text",
     [](QPainter& p) {
         p.setFont(sans(20));
         p.setPen(Qt::darkRed);
         p.drawText(QPointF(10, 30), QStringLiteral("Sales 2024: 1,234.50"));
         QFont bold = sans(16);
         bold.setBold(true);
         bold.setItalic(true);
         p.setFont(bold);
         p.setPen(Qt::blue);
         p.drawText(QPointF(10, 70), QStringLiteral("Bold italic Ärger"));
         QFont underlined = sans(14);
         underlined.setUnderline(true);
         p.setFont(underlined);
         p.drawText(QPointF(10, 110), QStringLiteral("underlined"));
     },
     180},
    {"RotatedText",
     [](QPainter& p) {
         p.setFont(sans(18));
         p.setPen(Qt::black);
         p.translate(40, 140);
         p.rotate(-90);
         p.drawText(QPointF(0, 0), QStringLiteral("Vertical"));
     },
     40},
    {"Images",
     [](QPainter& p) {
         p.drawImage(QRect(10, 10, 80, 60), checkerImage());
         p.drawPixmap(QRect(120, 20, 24, 18), QPixmap::fromImage(checkerImage()));
         QImage translucent(20, 20, QImage::Format_ARGB32);
         // Only the diagonal of the 20x20 image is opaque, so the green under its transparent
         // pixels must show through with no pixel allowed to differ.
         translucent.fill(Qt::transparent);
         for (int i = 0; i < 20; ++i)
             translucent.setPixel(i, i, qRgba(0, 0, 0, 255));
         p.fillRect(QRect(150, 80, 60, 60), Qt::green);
         p.drawImage(QRect(160, 90, 40, 40), translucent);
     },
     0},
    {"GradientAsImage",
     [](QPainter& p) {
         QLinearGradient gradient(0, 0, 200, 0);
         gradient.setColorAt(0, Qt::red);
         gradient.setColorAt(1, Qt::blue);
         p.setPen(Qt::NoPen);
         p.setBrush(gradient);
         p.drawRect(20, 20, 200, 100);
     },
     0},
    {"RadialGradientEllipseWithOutline",
     [](QPainter& p) {
         // The focal point (90,50) is away from the centre (110,70).
         QRadialGradient gradient(QPointF(110, 70), 70, QPointF(90, 50));
         gradient.setColorAt(0, QColor(250, 250, 210));
         gradient.setColorAt(1, QColor(30, 60, 160));
         p.setPen(QPen(Qt::black, 2));
         p.setBrush(gradient);
         p.drawEllipse(QPointF(110, 75), 70, 60);
     },
     0},
    {"GradientPenAndTurnedGradient",
     [](QPainter& p) {
         QLinearGradient gradient(0, 0, 100, 0);
         gradient.setColorAt(0, Qt::darkGreen);
         gradient.setColorAt(1, Qt::yellow);
         // A gradient-filled pen; the rotated rectangle then uses the same gradient in the turned
         // coordinate system.
         p.setPen(QPen(QBrush(gradient), 8));
         p.drawLine(10, 20, 200, 30);
         p.translate(120, 90);
         p.rotate(30);
         p.setPen(Qt::NoPen);
         p.setBrush(gradient);
         p.drawRect(-50, -20, 100, 40);
     },
     6}, // a stroke filled as its outline differs in a few edge pixels
    {"Points",
     [](QPainter& p) {
         // Twenty hairline points along a slanted line.
         p.setPen(QPen(Qt::red, 0));
         for (int i = 0; i < 20; ++i)
             p.drawPoint(10 + i * 7, 20 + i * 3);
     },
     0},
};

class EmfRoundTrip : public ::testing::TestWithParam<SceneCase> {};

TEST_P(EmfRoundTrip, ReplayMatchesDirectPainting)
{
    const SceneCase& c = GetParam();
    const QImage direct = paintDirect(c.scene, kPage);
    const QImage played = replay(record(c.scene, kPage), kPage);
    // A scene that drew nothing would match a blank replay, so the direct picture must contain
    // ink.
    ASSERT_GT(nonWhitePixels(direct), 0);
    EXPECT_LE(differingPixels(direct, played), c.allowedPixels);
}

// Page preparation plays a page into a fresh metafile, which is then played
// onto the target: the copy must draw like the original.
TEST_P(EmfRoundTrip, PlayedIntoAnotherMetafileFirst)
{
    const SceneCase& c = GetParam();
    // Replays the recorded page into a second 96 dpi page of the same size. The painter is ended
    // before prepared.data() is read, as in record(), and the copy is held to the scene's own
    // limit.
    emf::EmfPaintDevice prepared(kPage, 96, 96);
    QPainter painter(&prepared);
    TEMFParser parser(painter);
    parser.LoadFromData(record(c.scene, kPage));
    parser.Play();
    painter.end();
    EXPECT_LE(differingPixels(paintDirect(c.scene, kPage), replay(prepared.data(), kPage)), c.allowedPixels);
}

// Each instance is named after its scene.
INSTANTIATE_TEST_SUITE_P(Scenes, EmfRoundTrip, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// A scene drawn at a factor: replaying the factor-1 page at that scale must
// give the scene drawn at that factor.
void scaledScene(QPainter& p, int k)
{
    // Coordinates, the thick pen width and the font size grow with k; the width 0 pen stays a
    // hairline at every k.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(QColor(250, 200, 0));
    p.drawRect(10 * k, 10 * k, 80 * k, 40 * k);
    p.drawEllipse(QRect(100 * k, 10 * k, 60 * k, 60 * k));
    p.drawLine(10 * k, 70 * k, 150 * k, 90 * k);
    p.setPen(roundPen(Qt::red, 3 * k));
    p.drawLine(20 * k, 60 * k, 90 * k, 60 * k);
    p.setFont(sans(14 * k));
    p.setPen(Qt::darkBlue);
    p.drawText(QPointF(12 * k, 35 * k), QStringLiteral("Total"));
}

TEST(EmfReplayScaling, ReplayAtAnotherResolution)
{
    const QSize small(170, 100);
    const QByteArray page = record([](QPainter& p) { scaledScene(p, 1); }, small);

    ReplayOptions doubled;
    doubled.scaleX = doubled.scaleY = 2;
    // small * 2 is 340x200, the size of the doubled replay; up to 40 pixels may differ there.
    const QImage direct = paintDirect([](QPainter& p) { scaledScene(p, 2); }, small * 2);
    EXPECT_LE(differingPixels(direct, replay(page, small * 2, doubled)), 40);

    // The page recorded at twice the resolution and played at half size.
    const QByteArray fine = record([](QPainter& p) { scaledScene(p, 2); }, small * 2, 192);
    ReplayOptions halved;
    halved.scaleX = halved.scaleY = 0.5;
    const QImage expected = paintDirect([](QPainter& p) { scaledScene(p, 1); }, small);
    EXPECT_LE(differingPixels(expected, replay(fine, small, halved)), 60);
}

// The inked width of a picture: from its leftmost to its rightmost dark pixel.
int inkedWidth(const QImage& image)
{
    // Dark means gray below 128. With no dark pixel, left stays at the width and right at -1, so
    // the result is minus the width.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left + 1;
}

TEST(EmfReplayText, StretchedFontsKeepTheirWidth)
{
    // Checks both a condensed (60) and an expanded (150) stretch.
    for (int stretch : {60, 150}) {
        const Scene scene = [stretch](QPainter& p) {
            QFont font = sans(20);
            font.setStretch(stretch);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QPointF(10, 40), QStringLiteral("Condensed revenue"));
        };
        const QSize size(420, 60);
        const int direct = inkedWidth(paintDirect(scene, size));
        // The replayed width must lie within 5% of the direct width, and the stretch is printed on
        // failure.
        EXPECT_NEAR(inkedWidth(replay(record(scene, size), size)), direct, direct * 0.05) << stretch;
    }
}

} // namespace
} // namespace vornal
