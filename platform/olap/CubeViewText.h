#pragma once
// A saved view of a cube as text lines, the form a cube item keeps in its
// View property:
//
//   CubeView=1
//   Cube=<cube name>
//   Rows=<dimension>\t<dimension>...      outermost first
//   Columns=<dimension>...
//   Measures=<measure>...
//   Hidden=<dimension>\t<member>          one line per member filtered out
//   CollapsedRows=<member>\t<member>...   one line per collapsed node
//   CollapsedColumns=<member>...
//   Totals=1 or 0
//
// Fields are separated by tabs; in a field a backslash, and every character
// that is not printable ASCII, is written as \\, \t, \n, \r or \uXXXX, so any
// text survives 8-bit project files and line-based storage.
#include "Pivot.h"

namespace vornal::olap {

struct SavedView {
    QString cube;
    PivotLayout layout;
};

QStringList WriteViewLines(const SavedView& view);
// Throws vornal::Exception("The saved view of the cube cannot be read.") on
// any line it does not understand.
SavedView ReadViewLines(const QStringList& lines);

} // namespace vornal::olap
