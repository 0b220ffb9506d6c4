#pragma once
// A logged-in user's right to one dashboard as the users file gives it now.
// The file is read again only when it has changed, so that every request of
// an open dashboard can ask.
#include <QString>

namespace vornal::web {

// Shown when the users file no longer lets the user open the dashboard.
inline constexpr const char* kRightWithdrawn = "You may no longer open this dashboard.";

class DashboardRight {
public:
    // The user as the users file names them; the project file's name without folder.
    DashboardRight(QString userName, QString fileName);

    // Whether the users file (UsersFileName) lets the user open the file;
    // read anew when its inode, size or times have changed since the last look.
    bool Holds();

private:
    QString userName_;
    QString fileName_;
    bool looked_ = false;
    QString stamp_; // FileIdentity of the users file; empty: missing
    bool holds_ = false;
};

} // namespace vornal::web
