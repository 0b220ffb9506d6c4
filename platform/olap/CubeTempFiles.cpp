/*
 * Manages a private temporary folder per process and the files in it. CubeTempFolder makes the
 * folder once; CreateSnapshotFile claims numbered names by exclusive creation; CreateCubeTempFile
 * delegates to CreateTempFile; TempFileRemover deletes a file when it leaves scope. TableLines
 * keeps only the table lines of an exported page.
 */
#include "CubeTempFiles.h"

#include "Exception.h"
#include "Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vornal::olap {

QString CubeTempFolder()
{
    // A function-local static is made once on first call; a failure to create it is kept too, so
    // every later call throws again.
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vornal-cube-XXXXXX"));
    if (!folder.isValid())
        throw Exception(QStringLiteral("The folder for the cube's temporary files cannot be made."));
    return folder.path() + u'/';
}

QMutex& CubeSnapshotLock()
{
    static QMutex lock;
    return lock;
}

QString CreateSnapshotFile(const QString& prefix, const QString& extension)
{
    const QString folder = CubeTempFolder();
    // O_EXCL makes open fail with EEXIST when the name is taken, so the loop tries the next
    // number: with snap1 and snap2 present it creates snap3.
    for (int n = 1; n > 0; ++n) {
        const QString name = folder + prefix + QString::number(n) + u'.' + extension;
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Any error other than an existing name ends the search and throws.
        if (errno != EEXIST)
            break;
    }
    throw Exception(QStringLiteral("No snapshot file %1N.%2 can be created in %3.").arg(prefix, extension, folder));
}

QString CreateCubeTempFile(const QString& prefix)
{
    const QString name = CreateTempFile(CubeTempFolder(), prefix);
    // CreateTempFile signals failure with an empty name.
    if (name.isEmpty())
        throw Exception(QStringLiteral("No temporary file can be created in %1.").arg(CubeTempFolder()));
    return name;
}

TempFileRemover::~TempFileRemover()
{
    // The result of remove is ignored, so a file that is already gone raises no error.
    QFile::remove(fileName_);
}

QStringList TableLines(const QStringList& lines)
{
    QStringList taken;
    int depth = 0;
    for (const QString& line : lines) {
        // depth counts nesting: a one-line table raises it to 1 and lowers it to 0 on the same
        // line, and that line is kept once.
        if (line.contains(QLatin1String("<TABLE")))
            ++depth;
        if (line.contains(QLatin1String("</TABLE>"))) {
            --depth;
            if (depth == 0) {
                taken << line;
                continue;
            }
        }
        // Lines before the first table and between tables are dropped.
        if (depth > 0)
            taken << line;
    }
    return taken;
}

} // namespace vornal::olap
