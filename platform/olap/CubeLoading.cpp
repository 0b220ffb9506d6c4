/*
 * Loads a cube into an OlapControl, letting only one caller at a time work on a given cube file
 * name. A mutex for that name is held while the OLAP tool rebuilds the cube, when an ETL file is
 * given, and while the cube is opened. A saved view is written to a temporary file that is loaded
 * before the cube file is set; otherwise the cube file is opened directly. Either way the control
 * is closed first, the source's first names are bound, and the control is activated last.
 */
#include "CubeLoading.h"

#include "BlockingWork.h"
#include "CubeTempFiles.h"
#include "Exception.h"
#include "OlapTool.h"

#include <QFile>

#include <map>
#include <memory>
#include <mutex>

namespace vornal::olap {

namespace {

// The map holds weak_ptrs, so a path's mutex lives only while a caller holds it, and concurrent
// callers for one path share it; guard protects only the map.
std::shared_ptr<std::mutex> cubePathLock(const QString& path)
{
    static std::mutex guard;
    static std::map<QString, std::weak_ptr<std::mutex>> locks;
    const std::lock_guard<std::mutex> lock(guard);
    // lock() gives null for a new or expired entry, which then gets a fresh mutex.
    std::shared_ptr<std::mutex> m = locks[path].lock();
    if (!m) {
        m = std::make_shared<std::mutex>();
        locks[path] = m;
    }
    return m;
}

void writeViewFile(const QString& fileName, const QStringList& lines)
{
    QFile file(fileName);
    // Lines are joined with '\n' and end with one newline after the last line.
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    // A short write fails the same way as a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("The file %1 cannot be written.").arg(fileName));
}

void bindFirstNames(OlapControl& control, const std::shared_ptr<CubeSource>& source)
{
    // value(0) gives an empty string for an empty list, so a source without names binds empty
    // names instead of throwing.
    const QString first = source->FirstList().value(0);
    const QString second = source->SecondList(first).value(0);
    control.Bind(source, first, second);
}

} // namespace

void LoadCube(OlapControl& Control, const CubeLoadRequest& Request)
{
    const QString& cubeFile = Request.cubeFile;
    const std::shared_ptr<std::mutex> pathLock = cubePathLock(cubeFile);
    // Held across the rebuild and the opening, so a second loader of the same file waits until the
    // first is done.
    const std::lock_guard<std::mutex> lock(*pathLock);
    if (!Request.etlFile.isEmpty()) {
        BlockingWork wait; // other pages may be built meanwhile
        RunOlapTool(OlapToolProgram(), Request.etlFile, Request.toolSeconds);
    }
    if (!Request.view.isEmpty()) {
        const QString viewFile = CreateCubeTempFile(QStringLiteral("cub"));
        // Made before the file is written, so the file is removed even when writing or loading
        // throws.
        const TempFileRemover remover(viewFile);
        writeViewFile(viewFile, Request.view);
        // The control is deactivated and closed before the view is loaded, the cube file is set
        // after it, and activation comes last.
        Control.SetActive(false);
        Control.Close();
        bindFirstNames(Control, Control.LoadView(viewFile));
        Control.SetCubeFile(cubeFile);
        Control.SetActive(true);
    } else {
        Control.Close();
        bindFirstNames(Control, Control.OpenCubeFile(cubeFile, 0));
        Control.SetActive(true);
    }
}

} // namespace vornal::olap
