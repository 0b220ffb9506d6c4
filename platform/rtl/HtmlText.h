#pragma once
// Text put into HTML.
#include <QString>

namespace vornal {

// Text for an element body or a double-quoted attribute: & < > " ' escaped,
// control characters (NUL, ESC; not tab or line breaks) as U+FFFD.
QString htmlEscape(const QString& text);

} // namespace vornal
