#pragma once
// The cube's temporary files: a private folder of the process (mode 0700,
// removed when the process ends), the process-wide lock around choosing
// snapshot names, and the table lines of an exported page.
#include <QMutex>
#include <QString>
#include <QStringList>

namespace vornal::olap {

// The private folder, ending with '/'; made on first use.
QString CubeTempFolder();
// Held while a snapshot name is chosen (and, on the web, until the snapshot
// is read and deleted).
QMutex& CubeSnapshotLock();

// Creates prefix + N + "." + extension in the private folder, N the first of
// 1, 2, 3 ... for which no file exists, exclusively (never an existing file,
// never one another thread creates at the same time). Returns its path.
QString CreateSnapshotFile(const QString& prefix, const QString& extension);
// Creates a new file prefix + random characters in the private folder, exclusively.
QString CreateCubeTempFile(const QString& prefix);

// Deletes the file when it goes out of scope.
class TempFileRemover {
public:
    explicit TempFileRemover(QString fileName) : fileName_(std::move(fileName)) {}
    ~TempFileRemover();
    TempFileRemover(const TempFileRemover&) = delete;
    TempFileRemover& operator=(const TempFileRemover&) = delete;

private:
    QString fileName_;
};

// The lines of an exported page that belong to its tables: from each
// outermost line holding "<TABLE" through the line holding its "</TABLE>"
// (both case-sensitive), nested tables included; everything else dropped.
QStringList TableLines(const QStringList& lines);

} // namespace vornal::olap
