#pragma once
// The model's log hook: query texts, variable changes and editor values that
// failed to convert. Only the desktop's log window sets it (GUI thread).
#include <QString>

namespace vornal {

class TStrings;

extern TStrings* LogSink;

// Appends Text as one entry to LogSink when it is set.
void AddLogLine(const QString& Text);

} // namespace vornal
