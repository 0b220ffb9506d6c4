#pragma once
// A CUPS job followed after Qt handed it over: its state is read on a thread
// of its own until it ends, and what keeps it from printing (held, stopped,
// waiting on a stopped printer, aborted, cancelled) is reported on the GUI
// thread with the printer's reason.
#include <QString>

#include <functional>

namespace vornal {

// The newest job of this user on the printer with the title; 0 without one.
int CupsNewestJob(const QString& Printer, const QString& Title);

// A job's state as the server tells it, with its printer's.
struct TCupsJobState {
    int Job = 0;            // IPP job state
    QString JobMessage;     // job-printer-state-message
    int Printer = 0;        // IPP printer state
    QString PrinterMessage; // printer-state-message
};

// Whether a job in that IPP state is over, printed or not.
bool CupsJobEnded(int JobState);

// What keeps the job from printing, as "job 12 was aborted: <reason>" or
// "job 12 is waiting: the printer is stopped: <reason>"; empty while it is
// printing or waits on a working printer, and once printed.
QString CupsJobNotice(int Id, const TCupsJobState& State);

// Follows job Id on the current thread's print server until it ends; each
// new notice reaches OnNotice on the GUI thread, with whether the job ended.
// The watch ends with the application.
void FollowCupsJob(int Id, std::function<void(const QString& Notice, bool Ended)> OnNotice);

} // namespace vornal
