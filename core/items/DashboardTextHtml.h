#pragma once
// The HTML that the desktop and web text frames show for a text item.
#include <QString>

namespace vornal {

class TDashboardText;

// The item's Text with every "%field%" of the current row and then every
// "%VarName%" of the project replaced in one pass (exact case; a field wins
// over a variable of the same name). The inserted values are HTML-escaped and
// never looked at again; the authored text is left as it is. Every
// variable's result is computed, so one that fails makes the whole text fail.
// Without a row (no rows, or a query that failed) every other "%name%" is
// left out: no field placeholder shows unreplaced.
QString TextItemHtml(TDashboardText& Item);

} // namespace vornal
