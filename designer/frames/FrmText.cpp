#include "FrmText.h"

#include "DashboardText.h"
#include "DashboardTextHtml.h"
#include "FramePrint.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>

namespace vornal::desktop {

QLabel* CreateHtmlLabel(QWidget* Parent)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(QStringLiteral("HTMLabel1"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

TTextFrame::TTextFrame(QWidget* parent) : TDashboardFrame(parent)
{
    HTMLabel1 = CreateHtmlLabel(this);
    SetView(HTMLabel1);
}

void TTextFrame::ItemChanged(TDashboardItem* Item)
{
    if (auto* item = dynamic_cast<TDashboardText*>(Item))
        HTMLabel1->setText(TextItemHtml(*item));
}

void TTextFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    QTextDocument document;
    document.setDefaultFont(HTMLabel1->font());
    document.setHtml(HTMLabel1->text());
    document.setTextWidth(Rect.width());
    Canvas.save();
    Canvas.translate(Rect.topLeft());
    document.drawContents(&Canvas, QRectF(0, 0, Rect.width(), Rect.height()));
    Canvas.restore();
}

void TTextFrame::Print()
{
    PrintRecorded([this](TdsPrinterEx& Printer) { RecordPrint(Printer); }, false);
}

void TTextFrame::RecordPrint(TdsPrinterEx& Printer)
{
    const double aspect = double(HTMLabel1->width()) / std::max(1, HTMLabel1->height());
    RecordAcross(Printer, Item(), aspect, [this](QPainter& Canvas, const QRect& Rect) { PrintTo(Canvas, Rect); });
}

} // namespace vornal::desktop
