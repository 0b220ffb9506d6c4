/*
 * Reads the "Log" section of an ini file into the one TdsLog that GetLog returns. When sessions
 * are on, the log file name is replaced by the first numbered name that no file uses yet.
 */
#include "dsLog.h"

#include "IniFile.h"
#include "Process.h"
#include "dsIniUtils.h"

#include <QFileInfo>

namespace vornal {

TdsLog& GetLog()
{
    static TdsLog log;
    return log;
}

QString NumberedLogFileName(const QString& FileName)
{
    // Either separator counts as the last folder break. A dot before it belongs to a folder, so
    // the number goes at the end: "C:\a.b\log" has its dot at 3 and its slash at 6, and gives
    // "C:\a.b\log0001".
    const qsizetype slash = qMax(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot <= slash)
        dot = FileName.size();
    const QString stem = FileName.left(dot);
    const QString extension = FileName.mid(dot);
    for (int number = 1;; ++number) {
        // The number is padded to four digits, so 7 gives "log0007.log". Past 9999 it only grows
        // wider. The loop ends only when a free name is found.
        const QString candidate = stem + QStringLiteral("%1").arg(number, 4, 10, QChar(u'0')) + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void TdsLog::LoadSettings()
{
    const QFileInfo program(ApplicationFilePath());
    LoadSettings(GetAppIniFileName(), program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".log"));
}

void TdsLog::LoadSettings(const QString& IniFileName, const QString& DefaultFileName)
{
    const QString section = QStringLiteral("Log");
    const IniFile ini(IniFileName);
    // Only the exact text "1" turns logging on; a missing or any other value leaves it off.
    Enabled = ini.readString(section, QStringLiteral("Enabled")) == QStringLiteral("1");
    FileName = ini.readString(section, QStringLiteral("FileName"), DefaultFileName);
    if (ini.readString(section, QStringLiteral("Sessions")) == QStringLiteral("1"))
        FileName = NumberedLogFileName(FileName);
    // Cleared first so a second load keeps no old groups; the empty pieces that ",," or an empty
    // value give are dropped.
    Groups.clear();
    for (const QString& group : ini.readString(section, QStringLiteral("EnabledGroups")).split(u','))
        if (!group.isEmpty())
            Groups.append(group);
}

} // namespace vornal
