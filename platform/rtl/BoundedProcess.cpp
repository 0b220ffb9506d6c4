/*
 * Starts the helper with resource limits set in the child, then polls it every 50 ms, collecting
 * standard output and checking in turn the output bound, its exit, the stop flag and the
 * wall-clock deadline. Any bound crossed kills the child and discards its output. The calling
 * thread is marked blocked for the whole wait.
 */
#include "BoundedProcess.h"

#include "BlockingWork.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace vornal {

namespace {

// How often the flag is looked at while the program runs.
constexpr int kPollMilliseconds = 50;

// Runs in the child between fork and exec: async-signal-safe calls only.
void SetLimit(int resource, rlim_t soft, rlim_t hard)
{
    const struct rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

} // namespace

ProcessOutcome RunBoundedProcess(const QString& program, const QStringList& arguments, const ProcessBounds& bounds,
                                 const StopFlag& flag)
{
    const rlim_t memory = bounds.memoryBytes > 0 ? rlim_t(bounds.memoryBytes) : RLIM_INFINITY;
    // Zero means unlimited; otherwise the CPU soft limit is one second above the wall time, and
    // the hard limit one more: 10 s gives 11 and 12.
    const rlim_t cpu = bounds.time.count() > 0 ? rlim_t(bounds.time.count()) + 1 : RLIM_INFINITY;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The limits are captured by value because the lambda runs in the forked child.
    process.setChildProcessModifier([memory, cpu] {
        SetLimit(RLIMIT_CORE, 0, 0);
        SetLimit(RLIMIT_AS, memory, memory);
        SetLimit(RLIMIT_CPU, cpu, cpu == RLIM_INFINITY ? cpu : cpu + 1);
    });
    ProcessOutcome outcome;
    BlockingWork blocking;
    process.start(QIODevice::ReadOnly);
    // If it cannot start, the outcome stays NotStarted with no output.
    if (!process.waitForStarted(-1))
        return outcome;
    const QDeadlineTimer deadline = bounds.time.count() > 0 ? QDeadlineTimer(bounds.time) : QDeadlineTimer::Forever;
    const auto kill = [&](ProcessOutcome::Ending ending) {
        process.kill();
        process.waitForFinished(-1);
        outcome.ending = ending;
        outcome.output.clear();
        return outcome;
    };
    for (;;) {
        // Returns on new data or after 50 ms, so the flag and deadline are looked at at least that
        // often.
        process.waitForReadyRead(kPollMilliseconds);
        outcome.output += process.readAllStandardOutput();
        if (bounds.outputBytes > 0 && outcome.output.size() > bounds.outputBytes)
            return kill(ProcessOutcome::OutputExceeded);
        // Output is read before the exit check, and once more after the loop, so nothing written
        // before exiting is lost.
        if (process.state() == QProcess::NotRunning)
            break;
        if (flag && flag->raised())
            return kill(ProcessOutcome::Stopped);
        if (deadline.hasExpired())
            return kill(ProcessOutcome::TimedOut);
    }
    outcome.output += process.readAllStandardOutput();
    if (bounds.outputBytes > 0 && outcome.output.size() > bounds.outputBytes)
        return kill(ProcessOutcome::OutputExceeded);
    if (process.exitStatus() == QProcess::NormalExit) {
        outcome.ending = ProcessOutcome::Exited;
        outcome.code = process.exitCode();
    } else {
        // A crash: Qt keeps the signal as the exit code.
        outcome.code = process.exitCode();
        // SIGXCPU is what the soft CPU limit sends, so dying of it counts as running out of time.
        outcome.ending = outcome.code == SIGXCPU ? ProcessOutcome::TimedOut : ProcessOutcome::Signalled;
    }
    return outcome;
}

} // namespace vornal
