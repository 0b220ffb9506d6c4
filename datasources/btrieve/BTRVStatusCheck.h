// Status errors of Btrieve tables and databases: the exceptions, the message
// frame and the check that ends nearly every table operation.
#pragma once

#include "Exception.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vornal {

class TComponent;

class EBTRVException : public Exception {
public:
    using Exception::Exception;
};

class EBTRVBadRecordDef : public EBTRVException {
public:
    using EBTRVException::EBTRVException;
};

// Told of a status error; setting RaiseException to false suppresses it.
using TStatusErrorEvent = std::function<void(TComponent* Sender, std::int16_t Status, bool& RaiseException)>;

// name, ": ", message, "(", file, ")."
QString BtrvMessageFrame(const QString& componentName, const QString& message, const QString& fileName);

// The status check of a table with its last status: 22 counts as 0 for files
// with variable-length records; 0, 4, 8, 9, 43, 59 and 64 pass; any other
// status raises EBTRVException in the table's frame unless OnStatusError
// suppresses it. Returns the status left.
std::int16_t CheckStatus(TComponent* sender, const QString& componentName, const QString& tableName, bool varRecs,
                         std::int16_t status, const TStatusErrorEvent& onStatusError);

} // namespace vornal
