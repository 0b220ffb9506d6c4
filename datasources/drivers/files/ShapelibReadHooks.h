#pragma once
// shapelib's file hooks for reading only, through a buffer of each file's
// own: moving from record to record reads the file a block at a time rather
// than costing a seek and a read each.
#include <shapefil.h>

namespace vornal {

// The hooks for DBFOpenLL; a file opened for writing through them fails to open.
SAHooks BufferedReadHooks();

} // namespace vornal
