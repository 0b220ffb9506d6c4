#include "DashboardRight.h"

#include "Exception.h"
#include "SharedFileReads.h"
#include "UsersFile.h"

namespace vornal::web {

DashboardRight::DashboardRight(QString userName, QString fileName)
    : userName_(std::move(userName)), fileName_(std::move(fileName))
{
}

bool DashboardRight::Holds()
{
    const QString path = UsersFileName();
    // Taken before the reading: a change during it is seen by the next look.
    const QString now = FileIdentity(path);
    if (looked_ && now == stamp_)
        return holds_;
    TdfmSettings users;
    try {
        if (!now.isEmpty())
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
