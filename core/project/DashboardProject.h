#pragma once
// The project of a dashboard: its databases, its variables and the expression
// environment (built-in functions and SQLVALUE) in which they are evaluated.
#include "ClassDescription.h"
#include "DashboardDatabases.h"
#include "DashboardExprEnvironment.h"
#include "DashboardInterfaces.h"
#include "DashboardVariables.h"
#include "FormatSettings.h"

#include <memory>
#include <vector>

namespace vornal {

class TConnection;

class TDashboardProject : public TComponent {
    VORNAL_CLASS(TDashboardProject, TComponent)

    // The name a project always carries inside a dashboard file.
    static constexpr const char* DefaultName = "DashboardProject";

    explicit TDashboardProject(TComponent* owner = nullptr);
    ~TDashboardProject() override;

    TDashboardDatabases* Databases() const { return databases_.get(); }
    TDashboardVariables* Variables() const { return variables_.get(); }
    TDashboardExprEnvironment* Environment() const { return environment_.get(); }

    // The locale in which variables parse and format their values.
    FormatSettings Settings = FormatSettings::defaults();

    // Text with "%DashboardsFolder%" (exact case) replaced by the server folder.
    QString ExpandMacros(const QString& text) const;
    // The connections' macro hook: the same, in place.
    void DoExpandMacros(TConnection* Sender, QString& Text) const;

    // Items that refer to this project; they let go of it (and of the data
    // their connections gave them) before the databases are freed.
    void AttachItem(IProjectUser* item);
    void DetachItem(IProjectUser* item);

private:
    std::unique_ptr<TDashboardExprEnvironment> environment_;
    std::unique_ptr<TDashboardDatabases> databases_;
    std::unique_ptr<TDashboardVariables> variables_;
    std::vector<IProjectUser*> items_;
};

} // namespace vornal
