/*
 * Finds the application and shell folders, builds named subfolder paths below them ending in '/',
 * and gives small file-name and file-system checks. Folder look-ups map shell identifiers onto
 * SpecialFolderPath. The folder dialog is handed to the current message-box backend.
 */
#include "dsFileUtils.h"

#include "Process.h"
#include "KnownFolders.h"
#include "dsMsgBox.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace vornal {

namespace {

QString withTrailingSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

QString GetAppFolder()
{
    return ApplicationFolder();
}

QString GetSpecialFolder(int Id)
{
    switch (Id) {
    case CSIDL_PERSONAL:
        return SpecialFolderPath(SpecialFolder::Documents);
    case CSIDL_APPDATA:
        return SpecialFolderPath(SpecialFolder::UserAppData);
    case CSIDL_COMMON_APPDATA:
        return SpecialFolderPath(SpecialFolder::CommonAppData);
    case CSIDL_SYSTEM:
        return SpecialFolderPath(SpecialFolder::System);
    default:
        return {};
    }
}

QString GetCommonAppDataFolder(const QString& Name)
{
    // Each call adds '/' only when missing, so "/data" and "App" give "/data/App/" with exactly
    // one slash at each joint.
    return withTrailingSlash(withTrailingSlash(GetSpecialFolder(CSIDL_COMMON_APPDATA)) + Name);
}

QString GetDocumentsFolder(const QString& Name)
{
    return withTrailingSlash(withTrailingSlash(GetSpecialFolder(CSIDL_PERSONAL)) + Name);
}

QString ExtractFileNameNoExt(const QString& FileName)
{
    // Both '/' and '\\' count as folder separators, and when neither occurs max gives -1, so the
    // whole name is kept: "a\\b.tar.gz" gives "b.tar".
    const QString name = FileName.mid(std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool BrowseForFolder(const QString& Title, const QString& Root, QString& Folder, bool StatusText)
{
    return MessageBoxes().browseForFolder(Title, Root, Folder, StatusText);
}

int DeleteFileGetError(const QString& FileName)
{
    // errno is read directly after the failing unlink, before any other call can change it.
    return ::unlink(QFile::encodeName(FileName).constData()) == 0 ? 0 : errno;
}

bool DirectoryExistsEx(const QString& Path)
{
    return !Path.isEmpty() && QFileInfo(Path).isDir();
}

bool IsInsideFolder(const QString& Root, const QString& Path)
{
    const QString root = QDir::cleanPath(QDir(Root).absolutePath());
    const QString path = QDir::cleanPath(QDir(Path).absolutePath());
    // The '/' appended to root stops "/data/app2" from counting as inside "/data/app". A root of
    // "/" already ends in '/'.
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

} // namespace vornal
