#pragma once
// SIGTERM and SIGINT as a Qt signal of the GUI thread, so that a program
// with a window ends through its normal close when it is told to stop.
#include <QObject>

class QSocketNotifier;

namespace vornal {

// Blocks SIGTERM and SIGINT in the calling thread and in every thread it
// starts afterwards; call it first in main(), before any thread exists.
void BlockStopSignals();

// Reports the blocked stop signals; needs the application object.
class StopSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit StopSignalNotifier(QObject* parent = nullptr);
    ~StopSignalNotifier() override;

signals:
    void received(int signal);

private:
    void readSignal();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vornal
