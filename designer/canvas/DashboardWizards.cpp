/*
 * Keeps a process-wide list of wizard entries, each pairing an item class with a frame factory and
 * an editor. Registering a class again replaces its entry in place, so the entry keeps its
 * position. Lookup returns the first entry whose class the item inherits from, so registration
 * order decides between a base class and a derived class.
 */
#include "DashboardWizards.h"

#include "DashboardItem.h"

namespace vornal::desktop {

namespace {

std::vector<TDashboardWizard>& Registry()
{
    // A function-local static, created on first use.
    static std::vector<TDashboardWizard> entries;
    return entries;
}

} // namespace

void RegisterDashboardWizard(const TClassInfo& ItemClass, TFrameFactory FrameClass, TItemEditor Editor)
{
    for (TDashboardWizard& entry : Registry())
        if (entry.ItemClass == &ItemClass) {
            entry.FrameClass = std::move(FrameClass);
            entry.Editor = std::move(Editor);
            return;
        }
    Registry().push_back({&ItemClass, std::move(FrameClass), std::move(Editor)});
}

const std::vector<TDashboardWizard>& DashboardWizards()
{
    return Registry();
}

const TDashboardWizard* FindDashboardWizard(const TDashboardItem& Item)
{
    for (const TDashboardWizard& entry : Registry())
        if (Item.InheritsFrom(*entry.ItemClass))
            return &entry;
    return nullptr;
}

bool EditDashboardItem(TDashboardItem* Item)
{
    const TDashboardWizard* entry = Item ? FindDashboardWizard(*Item) : nullptr;
    // Returns false when there is no entry or no editor, or when the editor returns false.
    return entry && entry->Editor && entry->Editor(Item);
}

} // namespace vornal::desktop
