#pragma once
// Temporary folders for the life of the object: the shared settings folder,
// the documents folder and a server folder (what "%DashboardsFolder%" names),
// entered in the shared settings file.
#include "ScopedEnv.h"

#include <QTemporaryDir>

namespace vornal::test {

class TestFolders {
public:
    TestFolders();
    // The temporary folder holding the others, ending in "/".
    QString Path() const { return dir_.path() + u'/'; }
    // The server folder, ending in "/".
    QString ServerFolder() const { return Path() + QStringLiteral("server/"); }
    // The folder of the shared settings file and Users.cfg, ending in "/".
    QString ProductFolder() const;
    // Writes the shared settings file's "Settings" section.
    void WriteSettings(const QString& serverFolder, const QString& port = QString()) const;

private:
    QTemporaryDir dir_;
    ScopedEnv common_;
    ScopedEnv documents_;
};

} // namespace vornal::test
