/*
 * Turns a Btrieve status into either a result or an exception. The statuses that callers handle
 * themselves come back unchanged, and any other status raises EBTRVException in the table's frame,
 * unless the error handler clears its raise flag.
 */
#include "BTRVStatusCheck.h"

#include "BTRVAPI32.h"

namespace vornal {

QString BtrvMessageFrame(const QString& componentName, const QString& message, const QString& fileName)
{
    return componentName + QStringLiteral(": ") + message + QStringLiteral("(") + fileName + QStringLiteral(").");
}

std::int16_t CheckStatus(TComponent* sender, const QString& componentName, const QString& tableName, bool varRecs,
                         std::int16_t status, const TStatusErrorEvent& onStatusError)
{
    // On files with variable-length records, status 22 counts as success before any handler sees
    // it.
    if (status == B_DATA_BUFFER_LENGTH && varRecs)
        return B_NO_ERROR;
    switch (status) {
    case B_NO_ERROR:
    case B_KEY_VALUE_NOT_FOUND:
    case B_INVALID_POSITIONING:
    case B_END_OF_FILE:
    case B_INVALID_RECORD_ADDRESS:
    case B_FILE_ALREADY_EXISTS:
    case B_FILTER_LIMIT_REACHED:
        return status;
    default:
        break;
    }
    const QString message =
        componentName + QStringLiteral(" (Status: ") + QString::number(status) + QStringLiteral(" on ") + tableName +
        QStringLiteral(")");
    bool raise = true;
    if (onStatusError)
        onStatusError(sender, status, raise);
    if (raise)
        throw EBTRVException(BtrvMessageFrame(componentName, message, tableName));
    return status;
}

} // namespace vornal
