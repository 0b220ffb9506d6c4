#include "DashboardRight.h"

#include "Exception.h"
#include "UsersFile.h"

#include <QFile>

namespace vornal::web {

bool DashboardRight::Stamp::operator==(const Stamp& o) const
{
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

DashboardRight::DashboardRight(QString userName, QString fileName)
    : userName_(std::move(userName)), fileName_(std::move(fileName))
{
}

std::optional<DashboardRight::Stamp> DashboardRight::StampOf(const QString& path)
{
    struct stat s {};
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return std::nullopt;
    return Stamp{s.st_dev, s.st_ino, s.st_size, s.st_mtim, s.st_ctim};
}

bool DashboardRight::Holds()
{
    const QString path = UsersFileName();
    // Taken before the reading: a change during it is seen by the next look.
    const std::optional<Stamp> now = StampOf(path);
    if (looked_ && now == stamp_)
        return holds_;
    TdfmSettings users;
    try {
        if (now)
            users.LoadFromFile(path);
        const TSection* user = users.FindSection(userName_);
        holds_ = user && UserMaySeeDashboard(*user, fileName_);
    } catch (const Exception& e) {
        // A file that cannot be read grants nothing, as at the login.
        qWarning("web: the users file cannot be read: %s", qUtf8Printable(e.message()));
        holds_ = false;
    }
    stamp_ = now;
    looked_ = true;
    return holds_;
}

} // namespace vornal::web
