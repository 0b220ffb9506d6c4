#pragma once
// A dashboard server on a free loopback port over temporary folders: the
// common application-data folder (settings, Users.cfg, Redirect.ini) and the
// server folder of project files; and a small browser that follows the
// server's redirects and posts control events.
#include "LinkLoginProducer.h"
#include "ScopedEnv.h"
#include "ServerController.h"
#include "UsersFile.h"
#include "WebUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace vornal::web::test {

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

class ServerFixture : public ::testing::Test {
protected:
    ServerFixture()
        : appDataEnv_("VORNAL_COMMON_APPDATA", appData_.path().toUtf8()),
          docsEnv_("VORNAL_DOCUMENTS", docs_.path().toUtf8())
    {
        QDir(appData_.path()).mkpath(QStringLiteral("VornalDashboard"));
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\n").arg(serverFolder_.path()).toUtf8());
    }

    QString productFolder() const { return appData_.path() + QStringLiteral("/VornalDashboard/"); }
    QString serverFolder() const { return serverFolder_.path() + u'/'; }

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

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(20, 0);
        return c;
    }

    static std::string idOf(const std::string& location)
    {
        std::smatch m;
        return std::regex_match(location, m, std::regex("/s/([0-9a-f]{32})/")) ? m[1].str() : std::string();
    }

    // Starts a session (with a query such as "?username=..."); answers its id.
    std::string newSession(const std::string& query = {}) const
    {
        auto res = client().Get(("/" + query).c_str());
        EXPECT_TRUE(res && res->status == 303);
        return res ? idOf(res->get_header_value("Location")) : std::string();
    }

    std::string page(const std::string& id) const
    {
        auto res = client().Get(("/s/" + id + "/").c_str());
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200);
        return res->body;
    }

    // Posts a click on the control with the page's current inputs; answers the
    // Location of the answer (the session's page, or a redirect).
    std::string click(const std::string& id, const std::string& control, httplib::Params inputs = {}) const
    {
        const std::string html = page(id);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(html, m, std::regex(R"re(name="_serial" value="(\d+)")re")));
        inputs.emplace("_serial", m[1].str());
        inputs.emplace("_control", control);
        inputs.emplace("_event", "click");
        auto res = client().Post(("/s/" + id + "/").c_str(), inputs);
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 303) << res->body;
        return res->get_header_value("Location");
    }

    // Logs in through the form; answers the session id after the login.
    std::string formLogin(const std::string& user, const std::string& password)
    {
        const std::string id = newSession();
        return idOf(click(id, "btnLogin", {{"eUserName", user}, {"ePassword", password}}));
    }

    static bool shows(const std::string& html, const std::string& text) { return html.find(text) != std::string::npos; }
    static bool hasControl(const std::string& html, const std::string& name)
    {
        return shows(html, "id=\"" + name + "\"");
    }

    QTemporaryDir appData_;
    QTemporaryDir docs_;
    QTemporaryDir serverFolder_;
    ScopedEnv appDataEnv_;
    ScopedEnv docsEnv_;
    std::unique_ptr<TIWServerController> controller_;
    int port_ = 0;
};

} // namespace vornal::web::test
