/*
 * Thin wrappers over Qt for starting programs, creating temporary files and finding the running
 * executable and the build version.
 */
#include "Process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace vornal {

int StartProcess(const QString& program, const QStringList& arguments, bool wait)
{
    if (!wait)
        return QProcess::startDetached(program, arguments, QDir::currentPath()) ? 0 : -1;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // The child writes straight to this process's stdout and stderr, so no pipe can fill up and
    // block the wait.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    // A crash or a signal ends the process abnormally, and then its exit code means nothing.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString CreateTempFile(const QString& folder, const QString& prefix)
{
    QTemporaryFile file(QDir(folder).filePath(prefix + QStringLiteral("XXXXXX.tmp")));
    // With auto-remove off, the file outlives the QTemporaryFile and the caller must delete it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

QString ApplicationFilePath()
{
    // /proc/self/exe is a Linux link to the running executable; the canonical path resolves any
    // symlinks.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ApplicationFolder()
{
    return QFileInfo(ApplicationFilePath()).absolutePath() + u'/';
}

QVersionNumber ProductVersion()
{
    QVersionNumber v = QVersionNumber::fromString(QStringLiteral(VORNAL_VERSION));
    QList<int> parts = v.segments();
    // The version is padded to four segments, so "3.2" gives 3.2.0.0.
    while (parts.size() < 4)
        parts.append(0);
    return QVersionNumber(parts);
}

} // namespace vornal
