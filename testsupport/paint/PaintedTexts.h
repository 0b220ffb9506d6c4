#pragma once
// The texts a painting puts on its device: what each says, where its baseline
// starts, how far it is turned and in which font. Everything else painted is
// dropped.
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace vornal::test {

struct PaintedText {
    QString text;
    QPointF at;
    double angle = 0; // degrees counter-clockwise; 90 reads upwards
    QFont font;
};

using PaintedTexts = std::vector<PaintedText>;

// Runs Paint on a 96-dpi device of that size and answers the texts it drew, in order.
PaintedTexts RecordTexts(QSize Size, const std::function<void(QPainter&)>& Paint);

// The box an unturned text takes on one line in its font: from the start of
// its baseline its advance wide, from the ascent above to the descent below.
QRectF TextBox(const PaintedText& Text);

// The texts that say exactly this.
PaintedTexts TextsSaying(const PaintedTexts& Texts, const QString& Text);

} // namespace vornal::test
