/*
 * Builds the temporary folders for a test, points two environment variables at subfolders of the
 * temporary directory for the object's lifetime, and writes the server folder into the shared
 * settings file.
 */
#include "TestFolders.h"

#include "DashboardServerSettings.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace vornal::test {

// dir_ is declared before common_ and documents_, so it already exists when their initializers
// read its path. That member order must stay.
TestFolders::TestFolders()
    : common_("VORNAL_COMMON_APPDATA", (dir_.path() + QStringLiteral("/common")).toUtf8()),
      documents_("VORNAL_DOCUMENTS", (dir_.path() + QStringLiteral("/documents")).toUtf8())
{
    QDir().mkpath(ServerFolder());
    WriteSettings(ServerFolder());
}

QString TestFolders::ProductFolder() const
{
    return QFileInfo(GetServerSettingsFileName()).path() + u'/';
}

void TestFolders::WriteSettings(const QString& serverFolder, const QString& port) const
{
    QDir().mkpath(ProductFolder());
    IniFile ini(GetServerSettingsFileName());
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("ServerFolder"), serverFolder);
    // An empty port leaves any ServerPort value in the file unchanged.
    if (!port.isEmpty())
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("ServerPort"), port);
}

} // namespace vornal::test
