#pragma once
// Binds every item kind to its desktop frame and its editor, in the order in
// which the frame registry looks them up (see DashboardWizards.h).
namespace vornal::desktop {

class TItemEditors;

// Grid, Gauge, Pie, Bar, HBar, Line, Cube, Compare4, Text, Url, Filter. The
// editors are those of Editors while it lives; without it every kind answers
// false to EditDashboardItem.
void RegisterDashboardWizards(TItemEditors* Editors = nullptr);

} // namespace vornal::desktop
