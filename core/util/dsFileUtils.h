#pragma once
// Special folders, the folder dialog and file names. Folders are returned
// with a trailing '/'.
#include <QString>

namespace vornal {

// Shell folder identifiers understood by GetSpecialFolder.
constexpr int CSIDL_PERSONAL = 0x05;
constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_COMMON_APPDATA = 0x23;
constexpr int CSIDL_SYSTEM = 0x25;

QString GetAppFolder();
// The folder (see KnownFolders.h for the mapping), not created; empty for
// an unknown identifier.
QString GetSpecialFolder(int Id);
// The common application-data folder + Name + "/"; not created.
QString GetCommonAppDataFolder(const QString& Name);
// The user's documents folder + Name + "/"; not created.
QString GetDocumentsFolder(const QString& Name);
// The file name without folder ("/" or "\"), cut before its last ".".
QString ExtractFileNameNoExt(const QString& FileName);
// The folder dialog of the current message-box backend (see dsMsgBox.h);
// true and Folder set on OK.
bool BrowseForFolder(const QString& Title, const QString& Root, QString& Folder, bool StatusText);
// 0 on success, else the system's error number.
int DeleteFileGetError(const QString& FileName);
bool DirectoryExistsEx(const QString& Path);
// Whether Path is the folder Root or lies below it (paths cleaned, not resolved).
bool IsInsideFolder(const QString& Root, const QString& Path);

} // namespace vornal
