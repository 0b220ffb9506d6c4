/*
 * Hands log lines to an optional string list and drops them while none is set.
 */
#include "DashboardLog.h"

#include "Strings.h"

namespace vornal {

TStrings* LogSink = nullptr;

void AddLogLine(const QString& Text)
{
    if (LogSink)
        LogSink->Add(Text);
}

} // namespace vornal
