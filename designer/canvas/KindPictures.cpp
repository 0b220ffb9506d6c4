/*
 * Draws one small icon per dashboard item kind, each into its own transparent
 * KindPictureSize-square pixmap, using antialiased QPainter calls on fixed coordinates laid out
 * for a 48-pixel square. Every drawing function relies on KindPictures having already set a
 * 1.5-wide pen in Ink, and changes brush or pen only for its own parts. The order of the painters
 * array is the picture index, so reordering it changes which picture each kind gets.
 */
#include "KindPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace vornal::desktop {

namespace {

// The shared outline colour and the three fill colours that the icons pick from, so the icons
// match one another.
const QColor Ink(40, 70, 120);
const QColor Fill1(70, 140, 220);
const QColor Fill2(240, 160, 50);
const QColor Fill3(90, 180, 100);

// The table icon is a white box with a filled header band. It has horizontal rules every 8 pixels
// from y 16 (16, 24 and 32) and two column dividers.
void Grid(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawRect(4, 8, 40, 32);
    p.fillRect(5, 9, 39, 7, Fill1);
    for (int y = 16; y < 40; y += 8)
        p.drawLine(4, y, 44, y);
    p.drawLine(18, 8, 18, 40);
    p.drawLine(31, 8, 31, 40);
}

void Pie(QPainter& p)
{
    const QRect r(6, 6, 36, 36);
    p.setBrush(Fill1);
    // Qt angles are in sixteenths of a degree and run counter-clockwise from three o'clock. The
    // slices start at 90, 290 and 30 degrees and span 200, 100 and 60 degrees, so together they
    // close the full 360.
    p.drawPie(r, 90 * 16, 200 * 16);
    p.setBrush(Fill2);
    p.drawPie(r, 290 * 16, 100 * 16);
    p.setBrush(Fill3);
    p.drawPie(r, 30 * 16, 60 * 16);
}

void Gauge(QPainter& p)
{
    p.setBrush(Qt::white);
    // The upper half of a circle is the dial face. The three 60-degree arcs that follow cover its
    // 180 degrees: 120 to 180, 60 to 120, and 0 to 60.
    p.drawChord(QRect(4, 10, 40, 40), 0, 180 * 16);
    p.setPen(QPen(Fill3, 4));
    p.drawArc(QRect(8, 14, 32, 32), 120 * 16, 60 * 16);
    p.setPen(QPen(Fill2, 4));
    p.drawArc(QRect(8, 14, 32, 32), 60 * 16, 60 * 16);
    p.setPen(QPen(Qt::red, 4));
    p.drawArc(QRect(8, 14, 32, 32), 0, 60 * 16);
    p.setPen(QPen(Ink, 2));
    p.drawLine(24, 30, 34, 18);
}

// Draws both axes with whatever pen is current, so Line, Bar and HBar call it before changing the
// pen.
void Axes(QPainter& p)
{
    p.drawLine(6, 6, 6, 42);
    p.drawLine(6, 42, 44, 42);
}

void Line(QPainter& p)
{
    Axes(p);
    p.setPen(QPen(Fill1, 3));
    p.drawPolyline(QPolygon({QPoint(8, 36), QPoint(18, 24), QPoint(28, 30), QPoint(42, 10)}));
}

void Bar(QPainter& p)
{
    Axes(p);
    p.setBrush(Fill1);
    p.drawRect(10, 26, 7, 16);
    p.setBrush(Fill2);
    p.drawRect(21, 14, 7, 28);
    p.setBrush(Fill3);
    p.drawRect(32, 20, 7, 22);
}

void HBar(QPainter& p)
{
    Axes(p);
    p.setBrush(Fill1);
    p.drawRect(6, 9, 20, 7);
    p.setBrush(Fill2);
    p.drawRect(6, 20, 34, 7);
    p.setBrush(Fill3);
    p.drawRect(6, 31, 26, 7);
}

void WebPage(QPainter& p)
{
    p.setBrush(Fill1.lighter(160));
    p.drawEllipse(6, 6, 36, 36);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(16, 6, 16, 36);
    p.drawLine(6, 24, 42, 24);
    p.drawLine(9, 15, 39, 15);
    p.drawLine(9, 33, 39, 33);
}

void Cube(QPainter& p)
{
    p.setBrush(Fill1);
    p.drawPolygon(QPolygon({QPoint(8, 16), QPoint(30, 16), QPoint(30, 40), QPoint(8, 40)}));
    p.setBrush(Fill1.lighter(140));
    p.drawPolygon(QPolygon({QPoint(8, 16), QPoint(18, 6), QPoint(40, 6), QPoint(30, 16)}));
    p.setBrush(Fill1.darker(130));
    p.drawPolygon(QPolygon({QPoint(30, 16), QPoint(40, 6), QPoint(40, 30), QPoint(30, 40)}));
}

void FourValues(QPainter& p)
{
    const QColor colours[] = {Fill1, Fill2, Fill3, Ink.lighter(150)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        // i % 2 picks the column and i / 2 the row, giving a 2 x 2 grid. For example, i = 3 places
        // its 19-pixel square at (25, 25), which leaves a 2-pixel gap.
        p.drawRoundedRect(4 + (i % 2) * 21, 4 + (i / 2) * 21, 19, 19, 3, 3);
    }
}

void Filter(QPainter& p)
{
    p.setBrush(Fill2);
    p.drawPolygon(QPolygon({QPoint(6, 8), QPoint(42, 8), QPoint(28, 24), QPoint(28, 40), QPoint(20, 36),
                            QPoint(20, 24)}));
}

void Text(QPainter& p)
{
    p.setBrush(Qt::white);
    p.drawRect(8, 4, 32, 40);
    p.setPen(QPen(Ink, 2));
    // Draws five lines at y 12, 18, 24, 30 and 36; only the last one stops short at x 26.
    for (int y = 12; y <= 36; y += 6)
        p.drawLine(13, y, y == 36 ? 26 : 35, y);
}

} // namespace

QList<QPixmap> KindPictures()
{
    // HBar comes last, after Text, so its picture index is 10.
    const std::function<void(QPainter&)> painters[] = {Grid, Pie,        Gauge,  Line, Bar, WebPage,
                                                        Cube, FourValues, Filter, Text, HBar};
    QList<QPixmap> pictures;
    for (const auto& paint : painters) {
        QPixmap picture(KindPictureSize, KindPictureSize);
        // Starts transparent so that only the drawn shapes show.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // Sets the default pen for every painter function. Each picture gets its own QPainter, so
        // pen and brush changes made in one function never carry over to the next.
        p.setPen(QPen(Ink, 1.5));
        paint(p);
        pictures.append(picture);
    }
    return pictures;
}

} // namespace vornal::desktop
