/*
 * Turns SIGTERM and SIGINT into Qt signals: the signals stay blocked in every thread, a signalfd
 * collects them, and a socket notifier on the event loop of the thread that creates the notifier
 * reads the descriptor and emits received once per signal.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vornal {

namespace {

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void BlockStopSignals()
{
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignalNotifier::StopSignalNotifier(QObject* parent) : QObject(parent)
{
    const sigset_t set = stopSignalSet();
    // The signals reach the descriptor only while blocked; unblocked, their default action ends
    // the process first.
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        // Unwatched, the signals end the process as they would without us.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignalNotifier::readSignal);
}

StopSignalNotifier::~StopSignalNotifier()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void StopSignalNotifier::readSignal()
{
    signalfd_siginfo info;
    // The descriptor is nonblocking, so the loop drains every queued signal and stops once a read
    // returns no full record.
    while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info))
        emit received(int(info.ssi_signo));
}

} // namespace vornal
