/*
 * Builds the page of one dashboard. The constructor lays out a black header with the logo, which
 * releases the page back to the session when clicked, and a narrow white strip on the left. Load
 * adds the dashboard's own region, reads and opens the project, and then widens the header and
 * lengthens the strip and the page to cover every panel. Load ends by checking that no control
 * name appears twice in the page tree. idle closes the database connections, and refusal turns
 * requests away once the user's right no longer holds.
 */
#include "FDashboardWeb.h"

#include "DashboardFile.h"
#include "ProductLogo.h"
#include "WebDashboards.h"
#include "WebSession.h"
#include "WebStyle.h"

#include <QSet>

namespace vornal::web {

namespace {

// Walks the control tree depth first. Unnamed controls are skipped, and the first name met a
// second time raises an error naming it.
void collectNames(const Region& region, QSet<QString>& names)
{
    for (const auto& c : region.children()) {
        if (!c->name().isEmpty()) {
            if (names.contains(c->name()))
                throw Exception(QStringLiteral("The dashboard uses the control name %1 twice").arg(c->name()));
            names.insert(c->name());
        }
        if (auto* r = dynamic_cast<const Region*>(c.get()))
            collectNames(*r, names);
    }
}

} // namespace

TDashboardForm::TDashboardForm(Session& session) : Page(session, QStringLiteral("DashboardForm"))
{
    setTitle(QStringLiteral("Vornal Dashboard"));
    setBounds(0, 0, 917, 606);

    pHeader = add<Region>(QStringLiteral("pHeader"));
    pHeader->setBounds(4, 4, 917, 58);
    pHeader->setColor(Qt::black);
    // Above the dashboard's region, whose panels start below the header.
    pHeader->setZIndex(100);
    IWImage1 = pHeader->add<Image>(QStringLiteral("IWImage1"));
    IWImage1->setBounds(4, 4, 72, 48);
    IWImage1->setPicture(LogoPng(72, 48));
    IWImage1->setAltText(QStringLiteral("Dashboards"));
    IWImage1->setOnClick([this] { IWImage1Click(); });
    lblHeader = pHeader->add<Label>(QStringLiteral("lblHeader"));
    lblHeader->setBounds(88, 16, 820, 26);
    lblHeader->setFont(PageFont(14, kHighlightTextColor));
    lblHeader->setText(QStringLiteral("Dashboard"));

    pLeft = add<Region>(QStringLiteral("pLeft"));
    pLeft->setBounds(4, 62, 4, 544);
    pLeft->setColor(Qt::white);
}

TDashboardForm::~TDashboardForm() = default;

void TDashboardForm::Load(const QString& FileName, const QString& Header)
{
    // The dashboard region is created in Load, so a page is only complete once Load has run.
    dashboardView_ = add<Region>(QStringLiteral("DashboardDashboard"));
    dashboardView_->setBounds(0, 0, 1000, 1000);
    dashboardView_->setZIndex(50);
    dashboard_ = std::make_unique<TDashboard>(dashboardView_);
    lblHeader->setText(Header);
    setTitle(Header);

    ReadDashboardFile(*dashboard_, FileName, TProjectReading::Strict);
    dashboardView_->setLeft(4);
    dashboardView_->setTop(4);
    dashboardView_->setHeight(dashboardView_->height() + TDashboard::HeaderHeight);

    dashboard_->OpenProject();
    // Panels placed beyond the saved area stay whole: the region covers them all.
    const QSize extent = dashboard_->PanelsExtent();
    dashboardView_->setWidth(extent.width());
    dashboardView_->setHeight(extent.height());

    pHeader->setWidth(dashboardView_->width());
    pLeft->setHeight(dashboardView_->height());
    // The page only grows. For example, a dashboard 700 wide at left 4 reaches 704, so the page
    // keeps its designed width of 917.
    setWidth(qMax(width(), dashboardView_->left() + dashboardView_->width()));
    setHeight(qMax(height(), dashboardView_->top() + dashboardView_->height()));
    CheckControlNames();
}

void TDashboardForm::idle()
{
    if (dashboard_)
        dashboard_->ReleaseDatabases();
}

QString TDashboardForm::refusal()
{
    // An empty text lets the request through. There is no right before KeepRight, so nothing is
    // refused then; once a kept right stops holding, every request gets the withdrawn message.
    return right_ && !right_->Holds() ? QString::fromLatin1(kRightWithdrawn) : QString();
}

void TDashboardForm::CheckControlNames() const
{
    // The page's own name is put in first, so no panel may take it either.
    QSet<QString> names{name()};
    collectNames(*this, names);
}

void TDashboardForm::IWImage1Click()
{
    session().releasePage(this);
}

} // namespace vornal::web
