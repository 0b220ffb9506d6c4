/*
 * Resolves a special folder in two steps. A non-empty override variable wins and is only cleaned;
 * otherwise a default per folder is built from XDG variables, the home folder or fixed system
 * paths.
 */
#include "KnownFolders.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace vornal {

namespace {

QString fromEnv(const char* name)
{
    return QDir::cleanPath(qEnvironmentVariable(name));
}

QString xdgHome(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative or empty XDG value is ignored, and the fallback under the home folder is used.
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + u'/' + QLatin1StringView(fallback);
}

QString defaultPath(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::CommonAppData:
        // The effective user id picks the shared location: root gets /var/lib, any other user a
        // folder of their own.
        return geteuid() == 0 ? QStringLiteral("/var/lib") : xdgHome("XDG_DATA_HOME", ".local/share");
    case SpecialFolder::UserAppData:
        return xdgHome("XDG_CONFIG_HOME", ".config");
    case SpecialFolder::Documents: {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Qt can return an empty path when it knows no documents folder; home/Documents is used
        // then.
        return docs.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : docs;
    }
    case SpecialFolder::System:
        return QStringLiteral("/usr/bin");
    case SpecialFolder::Temp:
        return QDir::cleanPath(QDir::tempPath());
    }
    return {};
}

const char* overrideVariable(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::CommonAppData:
        return "VORNAL_COMMON_APPDATA";
    case SpecialFolder::UserAppData:
        return "VORNAL_USER_APPDATA";
    case SpecialFolder::Documents:
        return "VORNAL_DOCUMENTS";
    case SpecialFolder::System:
        return "VORNAL_SYSTEM";
    case SpecialFolder::Temp:
        return "VORNAL_TEMP";
    }
    return "";
}

} // namespace

QString SpecialFolderPath(SpecialFolder folder)
{
    const char* variable = overrideVariable(folder);
    // An override that is set but empty counts as unset.
    if (qEnvironmentVariableIsEmpty(variable))
        return defaultPath(folder);
    return fromEnv(variable);
}

} // namespace vornal
