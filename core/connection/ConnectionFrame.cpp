/*
 * Keeps a process-wide list of settings-frame factories keyed by driver class name, compared
 * without regard to case. Both functions take the same mutex, and a lookup returns a copy of the
 * factory, or an empty one when no name matches.
 */
#include "ConnectionFrame.h"

#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace vornal {

namespace {

struct TFrameBinding {
    QString className;
    TConnectionFrameFactory factory;
};

QMutex& FramesLock()
{
    static QMutex lock;
    return lock;
}

std::vector<TFrameBinding>& Frames()
{
    static std::vector<TFrameBinding> frames;
    return frames;
}

} // namespace

void RegisterConnectionFrame(const QString& className, TConnectionFrameFactory factory)
{
    QMutexLocker locker(&FramesLock());
    // An existing name keeps its original spelling and position; only its factory is replaced.
    for (TFrameBinding& b : Frames())
        if (b.className.compare(className, Qt::CaseInsensitive) == 0) {
            b.factory = std::move(factory);
            return;
        }
    Frames().push_back({className, std::move(factory)});
}

TConnectionFrameFactory ConnectionFrameFactory(const QString& className)
{
    QMutexLocker locker(&FramesLock());
    for (const TFrameBinding& b : Frames())
        if (b.className.compare(className, Qt::CaseInsensitive) == 0)
            return b.factory;
    return {};
}

} // namespace vornal
