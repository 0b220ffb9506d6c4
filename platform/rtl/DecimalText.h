#pragma once
// Exact decimal numbers kept as text, for values (database DECIMAL columns)
// that hold more digits than a double. The canonical form has an optional
// "-", the integer digits without leading zeros, and a "." with the fraction
// digits when the fraction is not zero: "-12345678901234567.89", "0.5", "10".
#include <QString>

#include <string_view>

namespace vornal {

// The canonical form of a decimal text written with the given separator
// (blanks around it allowed, no exponent); false when it is not one.
bool TryCanonicalDecimal(QStringView text, QChar decimalSeparator, QString& canonical);
// The same for a Latin-1 text, written to out, which has room for the text's
// length + 2; the canonical form's length, or -1 when the text is not one.
qsizetype CanonicalDecimalInto(std::string_view text, char decimalSeparator, char* out);
// The canonical form of a double in the fewest digits that read back as it.
QString CanonicalDecimal(double value);
// The double nearest to the fewest decimal digits that read back as the
// single-precision value: 0.1f gives 0.1, not 0.100000001490116.
double WidenFloat(float value);
// The nearest double to a canonical text; false for any other text.
bool TryDecimalToDouble(QStringView canonical, double& value);
bool TryDecimalToDouble(std::string_view canonical, double& value);

} // namespace vornal
