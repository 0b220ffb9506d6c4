#pragma once
// Starting programs, temporary files and facts about the running program.
#include <QString>
#include <QStringList>
#include <QVersionNumber>

namespace vornal {

// Starts `program` with `arguments` as an argument vector (no shell, no
// quoting) in the current directory, standard input from /dev/null. With
// `wait` it blocks until the program ends and returns its exit code; otherwise
// it returns 0 as soon as the program runs. -1 when it cannot be started or,
// when waited for, dies of a signal.
int StartProcess(const QString& program, const QStringList& arguments, bool wait);

// Creates a new empty file `prefix` + six random characters + ".tmp" in
// `folder` (exclusive create, so no other process can take the same name) and
// leaves it in place. Returns its path, or an empty string on failure.
QString CreateTempFile(const QString& folder, const QString& prefix);

// The running program's file and folder (the folder with a trailing '/').
QString ApplicationFilePath();
QString ApplicationFolder();

// The product version of the build: major, minor, release, build.
QVersionNumber ProductVersion();

} // namespace vornal
