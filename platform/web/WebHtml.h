#pragma once
// Escaping and small value formatters for the HTML the toolkit writes.
#include <QColor>
#include <QString>

namespace vornal::web {

// Text for an element body or a double-quoted attribute: & < > " ' escaped.
QString htmlEscape(const QString& text);

// A CSS colour ("#rrggbb", or rgba() when not opaque); empty for an invalid colour.
QString cssColor(const QColor& color);

// A free-form CSS value (a font family) with every character that could end
// the declaration or the attribute removed.
QString cssSafe(const QString& value);

} // namespace vornal::web
