#pragma once
// The log settings of the desktop program, read from the ini file beside it
// (section "Log"). They are kept for the program to show; nothing writes a
// log file.
#include <QString>
#include <QStringList>

namespace vornal {

class TdsLog {
public:
    bool Enabled = false;
    QString FileName;
    QStringList Groups;
    QString TimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");

    // Reads GetAppIniFileName(); the log file defaults to the program's path
    // with ".log".
    void LoadSettings();
    void LoadSettings(const QString& IniFileName, const QString& DefaultFileName);
};

// The one log of the process (GUI thread).
TdsLog& GetLog();

// FileName with "0001", "0002", ... put before its extension: the first for
// which no file exists. Both "/" and "\" separate folders.
QString NumberedLogFileName(const QString& FileName);

} // namespace vornal
