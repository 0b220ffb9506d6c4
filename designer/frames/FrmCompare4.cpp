/*
 * Holds the painted four-value comparison control and the frame that shows it. The setters each
 * edit the control's description in place and then repaint. ItemChanged instead replaces the whole
 * description with one built from the item. If that build fails, it keeps the colours and
 * captions, resets the values and rethrows. Printing records the item through RecordSquare, with
 * PrintTo as the painter.
 */
#include "FrmCompare4.h"

#include "Compare4Builder.h"
#include "DashboardCompare4.h"
#include "FramePrint.h"

namespace vornal::desktop {

TCompare4Values::TCompare4Values(QWidget* parent)
    : TPaintedView([](QPainter& canvas, const QRect& rect, const Compare4Description& compare) {
          paintCompare4(canvas, rect, compare);
      }, parent)
{
    SetColor1(QColor(128, 128, 128));
    SetColor2(QColor(192, 192, 192));
}

void TCompare4Values::SetValue(int index, double v)
{
    // Only the private callers SetValue1 to SetValue4 reach this, with indices 0 to 3.
    MutablePicture().values[size_t(index)] = v;
    update();
}

void TCompare4Values::SetCaption(int index, const QString& v)
{
    MutablePicture().captions[size_t(index)] = v;
    update();
}

void TCompare4Values::SetColor1(const QColor& v)
{
    MutablePicture().color1 = v;
    update();
}

void TCompare4Values::SetColor2(const QColor& v)
{
    MutablePicture().color2 = v;
    update();
}

TCompare4Frame::TCompare4Frame(QWidget* parent) : TDashboardFrame(parent)
{
    Compare4Values1 = new TCompare4Values(this);
    Compare4Values1->setObjectName(QStringLiteral("Compare4Values1"));
    SetView(Compare4Values1);
}

void TCompare4Frame::ItemChanged(TDashboardItem* Item)
{
    auto* item = dynamic_cast<TDashboardCompare4*>(Item);
    if (!item)
        return;
    try {
        Compare4Values1->SetPicture(BuildCompare4Description(*item));
    } catch (...) {
        // Copies the current picture so the colours and captions survive, and resets only the
        // values by value-initialisation.
        Compare4Description cleared = Compare4Values1->Picture();
        cleared.values = {};
        Compare4Values1->SetPicture(cleared);
        throw;
    }
}

void TCompare4Frame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    // IgnoreAspectRatio stretches the control's image to Rect even when their proportions differ.
    Compare4Values1->DrawScaled(Canvas, Rect, Qt::IgnoreAspectRatio);
}

void TCompare4Frame::Print()
{
    PrintRecorded([this](TdsPrinterEx& Printer) { RecordPrint(Printer); }, false);
}

void TCompare4Frame::RecordPrint(TdsPrinterEx& Printer)
{
    RecordSquare(Printer, Item(), [this](QPainter& Canvas, const QRect& Rect) { PrintTo(Canvas, Rect); });
}

} // namespace vornal::desktop
