#pragma once
// Registration of the ten item kinds in their fixed order (Grid, Gauge, Pie,
// Bar, HBar, Line, Cube, Compare4, Text, Filter), with the project and the
// series classes. Both programs call it at start; calling it again does nothing.
namespace vornal {

void RegisterDashboardItemKinds();

} // namespace vornal
