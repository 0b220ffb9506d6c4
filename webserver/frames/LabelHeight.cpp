#include "LabelHeight.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace vornal::web {

namespace {

constexpr double kDefaultPoints = 10; // the page's own text size
constexpr int kWrapSlack = 4;         // wrap a little early rather than late
constexpr int kHeightSlack = 2;

QFont QtFont(const Font& font)
{
    QStringList families;
    for (const QString& family : font.family.split(u',', Qt::SkipEmptyParts))
        families << family.trimmed();
    QFont f;
    if (!families.isEmpty())
        f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(font.size > 0 ? font.size : kDefaultPoints);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

// Without a GUI application there are no fonts: an average glyph is taken
// as 0.6 of the size, a line as 1.25.
int Estimate(const QString& text, const Font& font, int width)
{
    const double pixels = (font.size > 0 ? font.size : kDefaultPoints) * 96 / 72;
    const int perLine = std::max(1, int(width / (pixels * 0.6)));
    int lines = 0;
    for (const QString& line : text.split(u'\n'))
        lines += std::max<int>(1, int((line.size() + perLine - 1) / perLine));
    return int(std::ceil(lines * pixels * 1.25));
}

} // namespace

int LabelTextHeight(const QString& text, const Font& font, int width, int minimum)
{
    if (text.isEmpty())
        return minimum;
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const int wrapWidth = std::max(1, width - kWrapSlack);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::max(minimum, Estimate(plain, font, wrapWidth) + kHeightSlack);
    // Measured as on a page: 96 dots to the inch. Lines break at word
    // boundaries, and inside a word longer than a line, as the page's labels do.
    const QImage device(1, 1, QImage::Format_RGB32);
    const QFont qtFont = QtFont(font);
    const QFontMetricsF metrics(qtFont, &device);
    plain.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(plain, qtFont, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapWidth);
        ++lines;
    }
    layout.endLayout();
    lines = std::max(1, lines);
    return std::max(minimum, int(lines * std::ceil(metrics.lineSpacing())) + kHeightSlack);
}

} // namespace vornal::web
