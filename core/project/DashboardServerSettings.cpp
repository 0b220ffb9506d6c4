/*
 * Reads the web servers' settings from the ini file's "Settings" section, opening the file anew on
 * every call. Integer settings fall back to fixed defaults when they are missing or out of range.
 * The ODBC driver names can be overridden by environment variables. The "%DashboardsFolder%" macro
 * is expanded from the server folder.
 */
#include "DashboardServerSettings.h"

#include "IniFile.h"
#include "dsFileUtils.h"

#include <limits>

namespace vornal {

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kMacro = QStringLiteral("%DashboardsFolder%");

// Whole seconds, at most a day; anything else gives the fallback.
int PositiveSetting(const char* key, int fallback)
{
    const qint64 value = IniFile(GetServerSettingsFileName()).readInteger(kSection, QString::fromLatin1(key), fallback);
    // Accepts 1 to 86400 only, so 0, a negative value or 90000 gives the fallback. For example,
    // GetPageWaitSeconds then gives 20.
    return value > 0 && value <= 24 * 3600 ? int(value) : fallback;
}

// The environment's value, else the setting, else the fallback.
QString OverridableSetting(const char* environment, const char* key, const char* fallback)
{
    const QString value = qEnvironmentVariable(environment);
    // An environment variable that is set but empty counts as unset.
    if (!value.isEmpty())
        return value;
    const QString setting = IniFile(GetServerSettingsFileName()).readString(kSection, QString::fromLatin1(key));
    return setting.isEmpty() ? QString::fromLatin1(fallback) : setting;
}

} // namespace

QString GetServerSettingsFileName()
{
    return GetCommonAppDataFolder(QStringLiteral("VornalDashboard")) + QStringLiteral("VornalDashboard.ini");
}

QString GetServerFolder()
{
    QString folder = IniFile(GetServerSettingsFileName()).readString(kSection, QStringLiteral("ServerFolder"));
    if (folder.isEmpty())
        folder = GetDocumentsFolder(QStringLiteral("VornalDashboard")) + QStringLiteral("Samples/");
    // Either separator ends a folder, so a path ending in a backslash gets nothing more, and
    // "/srv/dash" becomes "/srv/dash/".
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder;
}

int GetServerPort()
{
    // Unlike the other integer settings, the port is used as read, with no range check.
    return int(IniFile(GetServerSettingsFileName()).readInteger(kSection, QStringLiteral("ServerPort"), 8080));
}

int GetMySQLTimeout()
{
    return PositiveSetting("MySQLTimeoutSeconds", 300);
}

int GetOlapToolSeconds()
{
    return PositiveSetting("OlapToolTimeoutSeconds", 300);
}

int GetPageWaitSeconds()
{
    return PositiveSetting("PageWaitSeconds", 20);
}

int GetDatabaseIdleSeconds()
{
    return PositiveSetting("DatabaseIdleSeconds", 120);
}

int GetMaxConnectionsPerAddress()
{
    constexpr int fallback = 1000;
    const qint64 value =
        IniFile(GetServerSettingsFileName()).readInteger(kSection, QStringLiteral("MaxConnectionsPerAddress"), fallback);
    // The only bound is what an int can hold, so 5000000 is kept, while 0 or a negative value
    // gives 1000.
    return value > 0 && value <= std::numeric_limits<int>::max() ? int(value) : fallback;
}

int GetMaxProjectFileMB()
{
    return PositiveSetting("MaxProjectFileMB", 16);
}

int GetQueryTimeLimitSeconds()
{
    return PositiveSetting("QueryTimeLimitSeconds", 300);
}

int GetMaxResultMB()
{
    return PositiveSetting("MaxResultMB", 256);
}

QString GetMSSQLOdbcDriver()
{
    return OverridableSetting("VORNAL_MSSQL_ODBC_DRIVER", "MSSQLOdbcDriver", "FreeTDS");
}

QString GetOracleOdbcDriver()
{
    return OverridableSetting("VORNAL_ORACLE_ODBC_DRIVER", "OracleOdbcDriver", "Oracle");
}

QString GetMSSQLBrowseAddress()
{
    const QString address =
        IniFile(GetServerSettingsFileName()).readString(kSection, QStringLiteral("MSSQLBrowseAddress"));
    // A missing or empty value gives the broadcast address on port 1434.
    return address.isEmpty() ? QStringLiteral("255.255.255.255:1434") : address;
}

QString ExpandDashboardsFolder(const QString& Text)
{
    // The settings file is read only when the macro occurs. The match is case-sensitive, so
    // "%dashboardsfolder%" stays as written.
    if (!Text.contains(kMacro, Qt::CaseSensitive))
        return Text;
    QString result = Text;
    return result.replace(kMacro, GetServerFolder(), Qt::CaseSensitive);
}

} // namespace vornal
