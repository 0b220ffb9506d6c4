// Pictures written by the PNG encoder, read back by Qt's PNG reader (libpng),
// must hold exactly the pixels they were made from.
#include "ChartPainter.h"
#include "PngEncoder.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace vornal;

namespace {

// Twelve bar points with values 100 + (37 * i) % 90, because % binds before +. For example, i = 3
// gives 100 + 111 % 90 = 121. The second number of each point is NaN, and the labels run from M1
// to M12.
ChartDescription barChart()
{
    ChartDescription chart;
    chart.kind = ChartKind::Bar;
    chart.legend.visible = true;
    ChartSeries series;
    series.title = "Revenue";
    for (int i = 0; i < 12; ++i)
        series.points.push_back({100.0 + 37 * i % 90, std::nan(""), QStringLiteral("M%1").arg(i + 1), {}, false});
    chart.series.push_back(series);
    return chart;
}

// Translucent shapes over a transparent background.
QImage translucent(QImage::Format format)
{
    // Two overlapping shapes at alpha 128 and 40 with antialiased edges give many partial alphas.
    // For the RGB32 case, the transparent fill has no alpha to keep.
    QImage image(90, 70, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 30, 60, 128));
    painter.drawEllipse(5, 5, 60, 50);
    painter.setBrush(QColor(20, 180, 90, 40));
    painter.drawRect(30, 20, 55, 45);
    return image;
}

QImage grey()
{
    QImage image(33, 17, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = uchar(x * 7 + y * 3);
    return image;
}

// Pixels that do not compress: the deflated rows outgrow a first guess at their size.
QImage noise()
{
    QImage image(300, 200, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A linear congruential step with a fixed seed, so the noise is the same on every run.
            // Unsigned overflow wraps modulo 2^32 by definition.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state become the RGB value, and alpha is forced to opaque.
            image.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    return image;
}

QImage filled(QColor colour)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// ASSERT failures return only from this helper, and the caller then moves on to the next case.
void expectSamePixels(const QImage& made, bool alpha, const QByteArray& png, const char* what)
{
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG")) << what;
    ASSERT_EQ(back.size(), made.size()) << what;
    EXPECT_EQ(back.hasAlphaChannel(), alpha) << what;
    // Both sides are converted to straight ARGB32, so premultiplied and straight inputs compare on
    // the same basis. Every differing pixel is counted, not just the first.
    const QImage expected = made.convertToFormat(QImage::Format_ARGB32);
    const QImage got = back.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += expected.pixel(x, y) != got.pixel(x, y);
    EXPECT_EQ(differing, 0) << what;
}

} // namespace

TEST(PngEncoder, PicturesReadBackPixelForPixel)
{
    const struct {
        const char* what;
        QImage image;
        // An image with an alpha channel whose pixels are all opaque, like the painted chart or
        // the converted RGB32 shapes, is expected to be written without alpha.
        bool alpha; // written with an alpha channel
    } cases[] = {
        {"painted bar chart (opaque, premultiplied)", renderChart(barChart(), QSize(600, 400)), false},
        {"translucent, premultiplied", translucent(QImage::Format_ARGB32_Premultiplied), true},
        {"translucent, straight alpha", translucent(QImage::Format_ARGB32), true},
        {"opaque with an alpha channel", translucent(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32), false},
        {"grey scale", grey(), false},
        {"one pixel", filled(QColor(12, 34, 56)), false},
        {"noise", noise(), false},
    };
    for (const auto& c : cases)
        expectSamePixels(c.image, c.alpha, encodePng(c.image), c.what);
}

TEST(PngEncoder, ANullImageGivesNoData)
{
    // A null image produces an empty byte array rather than a PNG.
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}
