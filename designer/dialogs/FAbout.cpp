/*
 * Builds the modal About box and its helpers. The author, mail, page and donation texts come from
 * build-time macros. Two labels work as clickable links: each keeps a callback that gives its
 * address at click time, and IsSafeLink filters that address before it is opened. ShowAboutBox
 * builds the form over DialogOwner() and runs it until it is closed.
 */
#include "FAbout.h"

#include "OpenDocument.h"
#include "Process.h"
#include "ProductLogo.h"
#include "dsWidgetUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace vornal::desktop {

QString AuthorName()
{
    // The value is fixed when the program is built; nothing changes it at run time.
    return QStringLiteral(VORNAL_AUTHOR);
}

QString AuthorMail()
{
    return QStringLiteral(VORNAL_AUTHOR_MAIL);
}

QString ProductPage()
{
    return QStringLiteral(VORNAL_PRODUCT_PAGE);
}

QString DonationLine()
{
    return QStringLiteral(VORNAL_DONATION_LINE);
}

namespace {

// Only mail and web addresses go to the desktop.
bool IsSafeLink(const QUrl& url)
{
    // The scheme is lower-cased first, so "MAILTO:" passes too. Any other scheme, or an invalid
    // URL, is dropped without a message.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"mailto" || scheme == u"http" || scheme == u"https");
}

// A label that opens an address when clicked: underlined, link colour, hand cursor.
QLabel* MakeLink(const QString& text, const QString& name, std::function<QUrl()> target, QWidget* owner)
{
    // The href is only a placeholder; the real address comes from the target callback when
    // clicked. The escaping shows a '<' in the text as it is.
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    // The owner is the context, so the handler stops when the owner is destroyed.
    QObject::connect(label, &QLabel::linkActivated, owner, [target = std::move(target)] {
        const QUrl url = target();
        if (IsSafeLink(url))
            OpenUrl(url);
    });
    return label;
}

} // namespace

TAboutForm::TAboutForm(const QString& Product, const QString& Link, const QString& Line1, const QString& Line2,
                       QWidget* parent)
    : QDialog(parent), link_(Link)
{
    setWindowTitle(QStringLiteral("About ") + Product);
    resize(342, 231);

    imgIcon = new QLabel;
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // The logo is made as PNG bytes at kLogoSide by kLogoSide, then decoded into the pixmap.
    imgIcon->setPixmap(QPixmap::fromImage(QImage::fromData(LogoPng(kLogoSide, kLogoSide), "PNG")));
    imgIcon->setAlignment(Qt::AlignTop);

    lblVersion = new QLabel(Product + u' ' + ProductVersion().toString());
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont bold = lblVersion->font();
    bold.setBold(true);
    lblVersion->setFont(bold);
    lblAuthor = new QLabel(AuthorName());
    lblAuthor->setObjectName(QStringLiteral("lblAuthor"));
    lblMail = MakeLink(AuthorMail(), QStringLiteral("lblMail"), [this] { return MailUrl(); }, this);
    lblLink = MakeLink(Product + QStringLiteral(" on the internet"), QStringLiteral("lblLink"),
                       [this] { return LinkUrl(); }, this);
    lblLine1 = new QLabel(Line1);
    lblLine1->setObjectName(QStringLiteral("lblLine1"));
    lblLine2 = new QLabel(Line2);
    lblLine2->setObjectName(QStringLiteral("lblLine2"));
    // Plain text, so author names and the two extra lines are never read as HTML.
    for (QLabel* line : {lblAuthor, lblLine1, lblLine2})
        line->setTextFormat(Qt::PlainText);

    btnOk = new QPushButton(QStringLiteral("OK"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    for (QLabel* label : {lblVersion, lblAuthor, lblMail, lblLink, lblLine1, lblLine2})
        text->addWidget(label);
    text->addStretch(1);

    auto* upper = new QHBoxLayout;
    upper->addWidget(imgIcon, 0, Qt::AlignTop);
    upper->addLayout(text, 1);

    auto* lower = new QHBoxLayout;
    // Stretches on both sides keep OK in the middle.
    lower->addStretch(1);
    lower->addWidget(btnOk);
    lower->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addLayout(lower);
}

QUrl TAboutForm::MailUrl() const
{
    return QUrl(QStringLiteral("mailto:") + AuthorMail());
}

QUrl TAboutForm::LinkUrl() const
{
    // This is the Link given to the constructor, unchanged; IsSafeLink decides whether it is
    // opened.
    return QUrl(link_);
}

void ShowAboutBox(const QString& Product, const QString& Link, const QString& Line1, const QString& Line2)
{
    // It is parented to DialogOwner() so that it shows over that window; the form lives on the
    // stack until exec() returns.
    TAboutForm form(Product, Link, Line1, Line2, DialogOwner());
    form.exec();
}

} // namespace vornal::desktop
