/*
 * Writes a file atomically through QSaveFile. Opening, setting any requested permissions, a full
 * write and the commit must each succeed, in that order, or nothing is replaced.
 */
#include "SaveFile.h"

#include <QSaveFile>

namespace vornal {

bool SaveFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason,
                   QFileDevice::Permissions permissions)
{
    QSaveFile file(fileName);
    const bool saved = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                       (!permissions || file.setPermissions(permissions)) && file.write(bytes) == bytes.size() &&
                       file.commit();
    if (!saved && reason)
        *reason = file.errorString();
    return saved; // an uncommitted file is discarded with the QSaveFile
}

} // namespace vornal
