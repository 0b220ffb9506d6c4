// Upper and lower case of the expression language's texts.
#pragma once

#include <QString>

namespace vornal {

// The text in upper (or lower) case as QString's case change gives it, full
// mappings included ("ß" becomes "SS"), in one pass however many characters
// grow; "Text too long." when the result would pass the language's limit.
QString ChangeCase(const QString& text, bool upper);

} // namespace vornal
