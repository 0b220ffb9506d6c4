#pragma once
// Ini file names of the program and single-value access in the manner of the
// platform's profile-string calls. Text is in the process code page.
#include <QString>

namespace vornal {

// The program's own path with the extension ".ini".
QString GetAppIniFileName();
// GetCommonAppDataFolder(Name) + the program's name + ".ini".
QString GetCommonIniFileName(const QString& Name);
// The user's application-data folder + Name + "/" + the program's name + ".ini".
QString GetUserIniFileName(const QString& Name);

// Default when the key is missing. Values are cut at 4096 characters, as the
// platform call with its buffer of 4097 characters returns them.
QString ReadIniString(const QString& File, const QString& Section, const QString& Key, const QString& Default);
// As the platform's profile-integer call: Default when the key is missing or
// empty, else the leading integer of the value ("0x" hexadecimal), 0 when the
// value does not start with one.
int ReadIniInteger(const QString& File, const QString& Section, const QString& Key, int Default);
// Replaces the file through a temporary file; true on success.
bool WriteIniString(const QString& File, const QString& Section, const QString& Key, const QString& Value);

} // namespace vornal
