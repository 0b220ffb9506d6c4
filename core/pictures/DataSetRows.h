#pragma once
// Reading every row of an item's data set for a picture or a table.
#include <functional>

namespace vornal {

class TDataSet;

// The data set when it is there and open; null otherwise (an item whose
// database is not connected has none).
TDataSet* OpenRows(TDataSet* Data);

// Calls OnRow at every record from the first, views not told; the cursor goes
// back to where it was, also when OnRow raises.
void ForEachRow(TDataSet& Data, const std::function<void()>& OnRow);

} // namespace vornal
