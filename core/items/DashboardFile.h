#pragma once
// Reading and opening a project file, for both programs:
//
//   desktop:  auto* dashboard = new desktop::TDashboard(...);
//             TProjectOpenResult r = OpenDashboardFile(*dashboard, file, TProjectReading::Lenient);
//             (then build each panel's frame from panel->Item() / panel->OpenError())
//   web:      OpenDashboardFile(*dashboard, file, TProjectReading::Strict)  // raises "Reading dfm error: ..."
//
// The item kinds and the program's TDashboard / TDashboardPanel classes must
// be registered first.
#include "DashboardBase.h"

#include <QStringList>

namespace vornal {

enum class TProjectReading {
    // The first reading error raises "Reading dfm error: " + its message.
    Strict,
    // Reading errors are passed over and returned; what could not be read is
    // kept and written back on saving.
    Lenient,
};

// Reads the component text into an empty root (a project it already has is
// dropped first); text outside the grammar raises "<message> on line <n>".
// Returns the errors a lenient read passed over.
QStringList ReadDashboard(TDashboardBase& root, const QStringList& lines, TProjectReading mode);
// The same from a file in the code page of project files.
QStringList ReadDashboardFile(TDashboardBase& root, const QString& fileName, TProjectReading mode);
// ReadDashboardFile, then OpenProject: the project adopted (or an empty one
// made), the databases connected, the items given the project and opened.
TProjectOpenResult OpenDashboardFile(TDashboardBase& root, const QString& fileName, TProjectReading mode);

// Writes the root's component text; a failed write leaves the old file whole.
void WriteDashboardFile(const TDashboardBase& root, const QString& fileName);

} // namespace vornal
