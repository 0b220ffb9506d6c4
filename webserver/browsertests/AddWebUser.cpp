// add_web_user <user name> <password> <dashboard file>...
//
// Adds a web user who may open only the named project files ("All" = "0")
// to the users file of the common application-data folder
// (VORNAL_COMMON_APPDATA), with the password stored hashed. Other users are
// kept; an earlier entry of the same name is replaced.
#include "Exception.h"
#include "UsersFile.h"

#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace vornal;
    if (argc < 4) {
        std::fprintf(stderr, "usage: add_web_user <user name> <password> <dashboard file>...\n");
        return 2;
    }
    try {
        const QString userName = QString::fromLocal8Bit(argv[1]);
        TdfmSettings users;
        const QString fileName = UsersFileName();
        if (QFileInfo::exists(fileName))
            users.LoadFromFile(fileName);
        while (TSection* old = users.FindSection(userName))
            users.Sections()->Delete(old->Index());
        TSection* user = users.Sections()->AddSection(userName);
        SetUserPassword(*user, QString::fromLocal8Bit(argv[2]));
        user->Sections()->AddSection(QStringLiteral("All"))->SetValue(QStringLiteral("0"));
        TSection* dashboards = user->Sections()->AddSection(QStringLiteral("Dashboards"));
        for (int i = 3; i < argc; ++i)
            dashboards->Sections()->AddSection(QString::fromLocal8Bit(argv[i]));
        SaveUsersFile(users, fileName);
    } catch (const Exception& e) {
        std::fprintf(stderr, "add_web_user: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
