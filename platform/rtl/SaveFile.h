#pragma once
// Replacing a file whole or not at all.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace vornal {

// Writes bytes to a new file beside fileName and renames it over the old one,
// so that readers see the old file or the new one, never a part of it. The
// write is unbuffered: Qt commits a buffered write that a full disk or a file
// size limit cut short as if it were whole. False, with the reason when asked
// for, when the file could not be replaced; the old file is then as it was.
bool SaveFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr,
                   QFileDevice::Permissions permissions = {});

} // namespace vornal
