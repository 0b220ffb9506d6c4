#pragma once
// Text put into HTML.
#include <QString>

namespace vornal {

// Text for an element body or a double-quoted attribute: & < > " ' escaped.
QString htmlEscape(const QString& text);

} // namespace vornal
