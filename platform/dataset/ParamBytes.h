#pragma once
// Binary parameter values: texts holding one byte per character.
#include <QByteArray>
#include <QString>

namespace vornal {

// The bytes of a text bound to a binary column: each character one byte, as
// binary values are read; a character beyond U+00FF raises, naming the parameter.
QByteArray BinaryParamBytes(const QString& text, const QString& name);

} // namespace vornal
