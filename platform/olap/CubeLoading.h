#pragma once
// Loading a cube into an OLAP control as a cube item asks, the same for the
// desktop and the web frame: the OLAP tool rebuilds the cube when there is an
// ETL file, then the saved view is applied to the cube file, or the cube file
// is opened in its default layout.
#include "OlapControl.h"

namespace vornal::olap {

struct CubeLoadRequest {
    QString cubeFile;     // expanded
    QString etlFile;      // expanded; empty: no rebuild
    QStringList view;     // saved view lines; empty: none
    int toolSeconds = 0;  // how long the tool may run
};

// Throws with the tool's, the cube file's or the view's message. Rebuilding
// and opening hold a lock of the cube file's name, so no thread reads a cube
// another one is rebuilding. The view goes through a temporary "cub" file in
// the private folder, deleted in every case.
void LoadCube(OlapControl& Control, const CubeLoadRequest& Request);

} // namespace vornal::olap
