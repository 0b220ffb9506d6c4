#pragma once
// The page of one dashboard: a header with the logo (back to the list) and
// the dashboard read from its project file.
#include "DashboardRight.h"
#include "WebLabels.h"
#include "WebPage.h"

#include <memory>
#include <optional>

namespace vornal::web {

class TDashboard;

class TDashboardForm : public Page {
public:
    explicit TDashboardForm(Session& session);
    ~TDashboardForm() override;

    // Reads the file strictly, opens its project and builds the panels;
    // raises "Reading dfm error: ..." or the file's error.
    // Connections to database servers close; a refresh connects again.
    void idle() override;

    void Load(const QString& FileName, const QString& Header);
    // The user's right to the file, asked before every request of the page.
    void KeepRight(DashboardRight right) { right_ = std::move(right); }
    QString refusal() override;

    TDashboard* Dashboard() const { return dashboard_.get(); }

private:
    void IWImage1Click();
    // Panel names come from the file: a name that a control of the page
    // already has would break every render of the page.
    void CheckControlNames() const;

    Region* pHeader = nullptr;
    Image* IWImage1 = nullptr;
    Label* lblHeader = nullptr;
    Region* pLeft = nullptr;
    Region* dashboardView_ = nullptr;
    std::unique_ptr<TDashboard> dashboard_;
    std::optional<DashboardRight> right_;
};

} // namespace vornal::web
