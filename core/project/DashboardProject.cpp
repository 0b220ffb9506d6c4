/*
 * Builds a project by creating its expression environment first, registering the standard
 * functions and SQLVALUE in it, and pointing it back at the project. The databases and the
 * variables are then created, the variables holding that environment. Items attach themselves, and
 * the destructor tells each one to release the project before the databases are freed.
 */
#include "DashboardProject.h"

#include "DashboardServerSettings.h"
#include "dsExprFunctions.h"

#include <algorithm>

namespace vornal {

const TClassInfo& TDashboardProject::StaticClassInfo()
{
    // The collections are filled in place; there are no setters.
    static const TClassInfo info = DescribeClass<TDashboardProject>([](TPropertyBuilder<TDashboardProject>& p) {
        p.Object("Databases", &TDashboardProject::Databases);
        p.Object("Variables", &TDashboardProject::Variables);
    });
    return info;
}

TDashboardProject::TDashboardProject(TComponent* owner)
    : TComponent(owner), environment_(std::make_unique<TDashboardExprEnvironment>())
{
    RegisterStandardFunctions(*environment_);
    environment_->RegisterFunction<TSQLValue>();
    environment_->Project = this;
    databases_ = std::make_unique<TDashboardDatabases>(this);
    variables_ = std::make_unique<TDashboardVariables>(this, environment_.get());
}

TDashboardProject::~TDashboardProject()
{
    // The loop runs until items_ is empty, so each ReleaseProject must remove its own item from
    // items_ (DetachItem).
    while (!items_.empty())
        items_.back()->ReleaseProject();
    // The variables hold a pointer to environment_, so the environment is freed after them.
    databases_.reset();
    variables_.reset();
    environment_.reset();
}

QString TDashboardProject::ExpandMacros(const QString& text) const
{
    QString result = text;
    DoExpandMacros(nullptr, result);
    return result;
}

void TDashboardProject::DoExpandMacros(TConnection*, QString& Text) const
{
    if (Text.contains(u'%'))
        Text = ExpandDashboardsFolder(Text);
}

void TDashboardProject::AttachItem(IProjectUser* item)
{
    // Attaching an item twice keeps a single entry.
    if (std::find(items_.begin(), items_.end(), item) == items_.end())
        items_.push_back(item);
}

void TDashboardProject::DetachItem(IProjectUser* item)
{
    std::erase(items_, item);
}

} // namespace vornal
