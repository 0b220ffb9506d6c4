#pragma once
// A compound-file container (version 3, 512-byte sectors) holding one stream,
// as Excel's binary workbooks are stored.
#include <QByteArray>
#include <QString>

namespace vornal {

// Streams below 4096 bytes are padded with zeros to that size so that the
// container needs no mini stream.
QByteArray CompoundFileWithStream(const QString& StreamName, QByteArray Stream);

} // namespace vornal
