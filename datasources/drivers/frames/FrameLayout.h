#pragma once
// Pieces the driver frames share.
#include <QString>

class QGridLayout;

namespace vornal {

// The heading label with a bevel line beside it, across the first row of the grid.
void AddFrameHeading(QGridLayout& grid, const QString& caption);

} // namespace vornal
