/*
 * Shows a Url item's address as a clickable link when it is a valid http or https address,
 * otherwise as selectable plain text. The same check runs again when a link is activated, so only
 * those schemes reach OpenUrl.
 */
#include "FrmUrl.h"

#include "DashboardUrl.h"
#include "HtmlText.h"
#include "OpenDocument.h"

#include <QLabel>

namespace vornal::desktop {

namespace {

bool OpensInBrowser(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

TUrlFrame::TUrlFrame(QWidget* parent) : TDashboardFrame(parent)
{
    UrlLink = new QLabel(this);
    UrlLink->setObjectName(QStringLiteral("UrlLink"));
    UrlLink->setAlignment(Qt::AlignCenter);
    UrlLink->setWordWrap(true);
    UrlLink->setOpenExternalLinks(false);
    connect(UrlLink, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        if (OpensInBrowser(url))
            OpenUrl(url);
    });
    SetView(UrlLink);
}

void TUrlFrame::ItemChanged(TDashboardItem* Item)
{
    auto* item = dynamic_cast<TDashboardUrl*>(Item);
    if (!item)
        return;
    // Surrounding spaces are trimmed before the check, so they neither make the address fail it
    // nor appear in the link.
    const QString address = item->Url().trimmed();
    if (OpensInBrowser(QUrl(address))) {
        UrlLink->setTextFormat(Qt::RichText);
        UrlLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The address is escaped so that quotes or angle brackets in it cannot break the anchor
        // markup; it serves as both target and text.
        UrlLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(htmlEscape(address)));
    } else {
        UrlLink->setTextFormat(Qt::PlainText);
        UrlLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
        UrlLink->setText(address);
    }
}

} // namespace vornal::desktop
