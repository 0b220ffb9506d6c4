#pragma once
// Base of every item kind: caption, description, project, open and close,
// refresh, the answer to a changed variable, and the registry of kinds.
#include "ClassDescription.h"
#include "DashboardInterfaces.h"
#include "Strings.h"

#include <functional>
#include <memory>
#include <vector>

namespace vornal {

class TDashboardProject;

class TDashboardItem : public TComponent, public IProjectUser {
    VORNAL_CLASS(TDashboardItem, TComponent)

    explicit TDashboardItem(TComponent* owner = nullptr);
    ~TDashboardItem() override;

    // --- published ---
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    TStrings* Description() const { return description_.get(); }
    void SetDescription(const TStrings* lines) { description_->Assign(lines); }

    // --- not stored ---
    TDashboardProject* Project() const { return project_; }
    // The containers set it on every item after a project was read or assigned.
    // When the project is freed first, the item closes and lets go of it.
    void SetProject(TDashboardProject* project);
    void ReleaseProject() override { SetProject(nullptr); }
    bool Active() const { return active_; }
    // True: Open; False: Close; only on a change.
    void SetActive(bool active);
    // Fired by Reload with the item; a display frame binds it to redraw.
    std::function<void(TDashboardItem* Sender)> OnChange;

    // Fetches the item's data (query items run their SQL).
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Copies the kind's settings from another item.
    virtual void AssignSettings(const TDashboardItem* Source);
    // A dashboard variable was set: Reload and true when the item uses it.
    virtual bool VariableChanged(const QString& VarName, const QString& Value);
    // Whether what the item shows follows the variable of that name: the
    // item takes a value from a variable whose result reads it. None here.
    virtual bool UsesVariable(const QString& VarName);
    // A JSON description of the item and its rows.
    virtual QString GetJSON() = 0;
    // What went wrong reading the item's data, which was read all the same
    // (shown as the item's error); empty when nothing did.
    virtual QString ReadProblems() const { return QString(); }
    // True for the Filter kind: editing it rebuilds the filter editors.
    virtual bool AffectsFilters() const { return false; }

    // Class operations of the kind ("Add dashboard" list).
    static QString KindName() { return QString(); }
    static QString KindDescription() { return QString(); }
    static int KindImageIndex() { return 0; }

    // Close, Open, then OnChange.
    void Reload();

    // A parent read around the item that is an IDashboardPanelHost gets it.
    bool HasParent() const override { return true; }
    void SetParentComponent(TComponent* parent) override;

protected:
    // The project is about to go: drop everything its connections gave.
    virtual void ReleaseProjectData() {}
    // The platform's error for an operation a kind does not provide.
    [[noreturn]] static void AbstractError();

private:
    QString caption_;
    std::unique_ptr<TStringList> description_;
    TDashboardProject* project_ = nullptr;
    bool active_ = false;
};

// One registered item kind.
struct TRegisteredDashboardItem {
    const TClassInfo* ItemClass;
    QString KindName;
    QString KindDescription;
    int KindImageIndex;
};

// The kinds in registration order (the "Add dashboard" list). Filled at start,
// read afterwards.
const std::vector<TRegisteredDashboardItem>& RegisteredItems();
// Appends the kind (once) and registers its class for streaming.
void RegisterDashboardItem(const TClassInfo& ItemClass, const QString& KindName, const QString& KindDescription,
                           int KindImageIndex);
template <class T>
void RegisterDashboardItem()
{
    static_assert(std::is_base_of_v<TDashboardItem, T>);
    RegisterDashboardItem(T::StaticClassInfo(), T::KindName(), T::KindDescription(), T::KindImageIndex());
}
// The entry of the kind the class is or descends from; null when none.
const TRegisteredDashboardItem* FindRegisteredItem(const TClassInfo& itemClass);

} // namespace vornal
