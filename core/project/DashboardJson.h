#pragma once
// The JSON pieces of the items' descriptions.
#include <QString>

namespace vornal {

// Text escaped for use between double quotes in JSON: quotes, backslashes
// and control characters.
QString EscapeQuotes(const QString& Text);
// Text between double quotes, escaped.
QString JsonString(const QString& Text);
// A number as JSON writes it ("." and no thousands separators); null when
// it is not finite.
QString JsonNumber(double Value);

} // namespace vornal
