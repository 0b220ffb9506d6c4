#pragma once
// A CUPS job followed after Qt handed it over: its state is read on a thread
// of its own for a while, and a job the server ends unprinted (aborted,
// cancelled or stopped) is reported once on the GUI thread.
#include <QString>

#include <functional>

namespace vornal {

// The newest job of this user on the printer with the title; 0 without one.
int CupsNewestJob(const QString& Printer, const QString& Title);

// Why the job ended or stopped unprinted, as "job 12 was aborted: <the
// printer's message>"; empty while it is pending or printing and once done.
QString CupsJobFailure(int Id, int State, const QString& PrinterMessage);

// Follows job Id on the current thread's print server; OnFailure gets the
// reason on the GUI thread. The watch ends with the application.
void FollowCupsJob(int Id, std::function<void(const QString& Reason)> OnFailure);

// "host:port" of the current thread's print server, or its socket path.
QString CupsServerName();

// Whether the print server answers a connection within the time.
bool CupsServerReachable(int Milliseconds);

} // namespace vornal
