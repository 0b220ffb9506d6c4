#pragma once
// What /proc tells of the test process itself.
#include <QFile>

namespace vornal::web::test {

// A memory figure of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes; -1
// when it cannot be read.
inline qint64 ProcessMemory(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Starts "VmHWM:" again from the memory held now, so that a test weighs its
// own peak and not that of a test before it.
inline void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace vornal::web::test
