/*
 * Shows a text item in an HtmlBlock the size of the frame, placed one pixel down. Each ItemChanged
 * renames and resizes the block.
 */
#include "WebDashboardText.h"

#include "DashboardText.h"
#include "DashboardTextHtml.h"

namespace vornal::web {

TTextFrame::TTextFrame(IWebFramePanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    label_ = add<HtmlBlock>();
}

void TTextFrame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    label_->setName(name() + QStringLiteral("Text"));
    label_->setBounds(0, 1, width(), height());
    // An item of another kind keeps the HTML shown before.
    if (auto* item = dynamic_cast<TDashboardText*>(Item))
        label_->setHtml(TextItemHtml(*item));
}

} // namespace vornal::web
