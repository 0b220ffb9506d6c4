#pragma once
// Runs a helper program that may misbehave (a reader of files whose library
// can crash or loop on damaged input) with bounds on its time, memory and
// output, and tells how it ended.
#include "StopFlag.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

namespace vornal {

struct ProcessBounds {
    std::chrono::seconds time{0}; // wall-clock time; its CPU time is bounded a little above
    qint64 memoryBytes = 0;       // address space of the program
    qint64 outputBytes = 0;       // standard output kept at most
};

struct ProcessOutcome {
    enum Ending {
        Exited,         // `code` is its exit code, `output` all it wrote
        Signalled,      // `code` is the signal that ended it
        TimedOut,       // past the time (or its CPU time): killed
        Stopped,        // the stop flag went up: killed
        OutputExceeded, // wrote more than the output bound: killed
        NotStarted
    };
    Ending ending = NotStarted;
    int code = 0;
    QByteArray output;
};

// Starts `program` with `arguments` (an argument vector), standard input and
// error on /dev/null, no core file, and waits for it within the bounds,
// watching `flag` (may be null). The calling thread counts as blocked while
// it waits (BlockingWork).
ProcessOutcome RunBoundedProcess(const QString& program, const QStringList& arguments, const ProcessBounds& bounds,
                                 const StopFlag& flag);

} // namespace vornal
