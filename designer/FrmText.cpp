/*
 * Shows a text item's HTML in a word-wrapped, non-interactive label and prints the same HTML
 * through a QTextDocument.
 */
#include "FrmText.h"

#include "DashboardText.h"
#include "DashboardTextHtml.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>

namespace vornal::desktop {

TTextFrame::TTextFrame(QWidget* parent) : TDashboardFrame(parent)
{
    HTMLabel1 = new QLabel(this);
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    HTMLabel1->setTextFormat(Qt::RichText);
    HTMLabel1->setWordWrap(true);
    HTMLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HTMLabel1->setOpenExternalLinks(false);
    HTMLabel1->setTextInteractionFlags(Qt::NoTextInteraction);
    SetView(HTMLabel1);
}

void TTextFrame::ItemChanged(TDashboardItem* Item)
{
    // Items of any other kind leave the label as it is.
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
    // Wraps to the rect's width; drawContents clips to the rect, moved to the origin by translate,
    // and save/restore hand the caller its painter back unchanged.
    document.setTextWidth(Rect.width());
    Canvas.save();
    Canvas.translate(Rect.topLeft());
    document.drawContents(&Canvas, QRectF(0, 0, Rect.width(), Rect.height()));
    Canvas.restore();
}

} // namespace vornal::desktop
