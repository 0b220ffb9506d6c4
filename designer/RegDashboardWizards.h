#pragma once
// Binds every item kind to its desktop frame, in the order in which the frame
// registry looks them up (see DashboardWizards.h).
namespace vornal::desktop {

// Grid, Gauge, Pie, Bar, HBar, Line, Cube, Compare4, Text, Url, Filter; a kind
// whose frame does not exist yet is not bound, and a kind without its editor
// answers false to EditDashboardItem.
void RegisterDashboardWizards();

} // namespace vornal::desktop
