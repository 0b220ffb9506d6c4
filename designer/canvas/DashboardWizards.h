#pragma once
// The frame registry: each item class bound to the display frame that shows
// it and to the editor the main window offers for it. Filled at start; the
// first entry in registration order whose item class the item is or descends
// from serves it.
#include "FrmDashboard.h"

#include <functional>
#include <vector>

namespace vornal {
struct TClassInfo;
}

namespace vornal::desktop {

// Creates the kind's frame with its parent.
using TFrameFactory = std::function<TDashboardFrame*(QWidget* Parent)>;
// Shows the kind's editor for the item; true when the user confirmed it.
using TItemEditor = std::function<bool(TDashboardItem* Item)>;

struct TDashboardWizard {
    const TClassInfo* ItemClass = nullptr;
    TFrameFactory FrameClass;
    TItemEditor Editor;
};

// Appends an entry; an item class bound before keeps its place and takes the
// new frame and editor.
void RegisterDashboardWizard(const TClassInfo& ItemClass, TFrameFactory FrameClass, TItemEditor Editor);
template <class TItem, class TFrame>
void RegisterDashboardWizard(TItemEditor Editor)
{
    RegisterDashboardWizard(
        TItem::StaticClassInfo(), [](QWidget* parent) -> TDashboardFrame* { return new TFrame(parent); },
        std::move(Editor));
}

const std::vector<TDashboardWizard>& DashboardWizards();
// The entry that serves the item; null when none does.
const TDashboardWizard* FindDashboardWizard(const TDashboardItem& Item);
// Runs the editor of the item's entry; false without one.
bool EditDashboardItem(TDashboardItem* Item);

} // namespace vornal::desktop
