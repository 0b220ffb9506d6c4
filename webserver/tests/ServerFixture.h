#pragma once
// A dashboard server on a free loopback port over temporary folders: the
// common application-data folder (settings, Users.cfg, Redirect.ini) and the
// server folder of project files; the client helpers follow the server's
// redirects and post control events.
#include "LinkLoginProducer.h"
#include "ServerController.h"
#include "TestFolders.h"
#include "UsersFile.h"
#include "WebTestServer.h"
#include "WebUtils.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

namespace vornal::web::test {

using namespace vornal::test;

// A form value as a browser percent-encodes it.
inline std::string encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value).toStdString();
}

struct TestUser {
    QString name;
    QString password;          // null: no "Password" section
    QString all;               // empty: no "All" section
    QStringList dashboards;    // names of the "Dashboards" sub-sections
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class ServerFixture : public ::testing::Test, public WebTestClient {
protected:
    QString productFolder() const { return folders_.ProductFolder(); }
    QString serverFolder() const { return folders_.ServerFolder(); }

    // Users.cfg through the users-file API, with cheap hashes.
    void writeUsers(const QList<TestUser>& users)
    {
        TdfmSettings settings;
        for (const TestUser& u : users) {
            TSection* user = settings.Sections()->AddSection(u.name);
            if (!u.password.isNull())
                user->Sections()->AddSection(QStringLiteral("Password"))->SetValue(HashPassword(u.password, 1000));
            if (!u.all.isEmpty())
                user->Sections()->AddSection(QStringLiteral("All"))->SetValue(u.all);
            TSection* list = user->Sections()->AddSection(QStringLiteral("Dashboards"));
            for (const QString& d : u.dashboards)
                list->Sections()->AddSection(d);
        }
        SaveUsersFile(settings, productFolder() + QStringLiteral("Users.cfg"));
    }

    void start()
    {
        TServerOptions options;
        options.port = 0;
        options.host = "127.0.0.1";
        controller_ = std::make_unique<TIWServerController>(options);
        port_ = controller_->server().start();
    }

    // Logs in through the form; answers the session id after the login.
    std::string formLogin(const std::string& user, const std::string& password)
    {
        const std::string id = newSession();
        return idOf(click(id, "btnLogin", {{"eUserName", user}, {"ePassword", password}}));
    }

    TestFolders folders_;
    std::unique_ptr<TIWServerController> controller_;
};

} // namespace vornal::web::test
