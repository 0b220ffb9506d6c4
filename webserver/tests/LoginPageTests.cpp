/*
 * Tests of the login page, link login, redirect mode and the dashboard list shown after login,
 * driven through the server fixture's helpers that start sessions, post clicks and read pages.
 * LoginPage writes a users file of four accounts and then starts the server; DashboardList fills
 * the server folder first and then runs LoginPage's setup, so its files are in place before
 * start(). Most checks compare exact HTML fragments, the session id before and after a click, or
 * the HTTP status of a raw post. Link-login addresses are built here by scrambling the password
 * and a login stamp with the running controller's settings.
 */
#include "LoginStamp.h"
#include "ProductLogo.h"
#include "ProjectFiles.h"
#include "ServerFixture.h"

#include <QImage>


using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Fixture whose SetUp writes the users file before starting the server; subclasses write their own
// files first and call it last.
class LoginPage : public ServerFixture {
protected:
    void SetUp() override
    {
        // Anna may open every file ("All" 1); bob only gamma.vdash ("All" 0); carl has no "All"
        // entry and lists ALPHA.VDASH in other case; nopass has no password entry at all.
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("s3cret Pass"), QStringLiteral("1"), {}},
                    {QStringLiteral("bob"), QStringLiteral("bobpw"), QStringLiteral("0"), {QStringLiteral("gamma.vdash")}},
                    {QStringLiteral("carl"), QStringLiteral("carlpw"), QString(), {QStringLiteral("ALPHA.VDASH")}},
                    {QStringLiteral("nopass"), QString(), QStringLiteral("1"), {}}});
        start();
    }

    // The start address of a link login as its producer builds it.
    std::string linkLoginQuery(const QString& user, const QString& password, const QDateTime& when) const
    {
        // The settings come from the running controller, so the scrambled values match the
        // alphabet and key this server unscrambles with.
        const LinkLoginSettings& s = controller_->linkLogin();
        // Only the password and the stamp are scrambled; the user name goes as it is, only
        // URL-encoded.
        return "?username=" + encoded(user) + "&password=" + encoded(Scramble(password, s)) +
               "&key=" + encoded(Scramble(LoginStamp(when), s));
    }

    // Needs the list heading and no user name edit, so a page showing both is not taken for the
    // list.
    static bool onList(const std::string& html) { return shows(html, "Select dashboard") && !hasControl(html, "eUserName"); }
    static bool onLoginForm(const std::string& html) { return hasControl(html, "eUserName") && hasControl(html, "btnLogin"); }
};

TEST_F(LoginPage, ShowsTheLoginFormAsDesigned)
{
    const std::string html = page(newSession());
    EXPECT_TRUE(onLoginForm(html));
    EXPECT_TRUE(shows(html, ">Vornal dashboard<"));
    EXPECT_TRUE(shows(html, ">Username:<") && shows(html, ">Password:<") && shows(html, ">Login</button>"));
    // Position and size come from the designed form and must match to the pixel.
    EXPECT_TRUE(shows(html, R"(id="eUserName" class="vw-c vw-edit" style="left:160px;top:81px;width:177px;height:30px;)"));
    EXPECT_TRUE(shows(html, R"(id="btnLogin")"));
    EXPECT_TRUE(shows(html, R"(type="password")"));
    EXPECT_FALSE(hasControl(html, "lblError"));
    EXPECT_FALSE(hasControl(html, "pList"));
    // This label only appears in redirect mode, as the redirect test shows.
    EXPECT_FALSE(hasControl(html, "lblPreusmeri"));
    // Without scripts the browser shows why Login does nothing.
    EXPECT_TRUE(shows(html, "<noscript>Logging in needs JavaScript"));
}

TEST_F(LoginPage, TheBrowsersIconIsTheProductLogo)
{
    const auto answer = client().Get("/favicon.ico");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "image/png");
    // Compared as decoded images, so the test holds whatever PNG encoding the server uses.
    const QImage icon = QImage::fromData(QByteArray::fromStdString(answer->body), "PNG");
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon, QImage::fromData(LogoPng(32, 32), "PNG"));
}

TEST_F(LoginPage, FormLoginMatchesTheUserIgnoringCaseAndThePasswordExactly)
{
    struct Case {
        const char* user;
        const char* password;
        bool accepted;
    };
    // Worked cases: "aNNA" passes because names ignore case, while "s3cret pass" and a trailing
    // space fail because the password must match exactly; nopass fails even with an empty
    // password.
    const Case cases[] = {
        {"Anna", "s3cret Pass", true},
        {"aNNA", "s3cret Pass", true},
        {"Anna", "s3cret pass", false},
        {"Anna", "s3cret Pass ", false},
        {"Anne", "s3cret Pass", false},
        {"nopass", "", false}, // no "Password" entry
        {"", "", false},
    };
    for (const Case& c : cases) {
        const std::string before = newSession();
        // idOf takes the session id out of what click answers; an accepted login moves the session
        // to a new id.
        const std::string after = idOf(click(before, "btnLogin", {{"eUserName", c.user}, {"ePassword", c.password}}));
        const std::string html = page(after);
        if (c.accepted) {
            EXPECT_NE(after, before) << c.user << ": the session id is renewed at login";
            EXPECT_TRUE(onList(html)) << c.user;
            // The old id leads this browser to the session, and another nowhere near it.
            auto old = client().Get(("/s/" + before + "/").c_str());
            ASSERT_TRUE(old);
            EXPECT_EQ(old->status, 303);
            EXPECT_EQ(idOf(old->get_header_value("Location")), after);
            auto elsewhere = client();
            // A client with another browser cookie asking for the old id is sent to some other
            // session, neither the old id nor the renewed one.
            elsewhere.set_default_headers({{"Cookie", std::string(kBrowserCookie) + "=" + newSessionId().toStdString()}});
            auto other = elsewhere.Get(("/s/" + before + "/").c_str());
            ASSERT_TRUE(other);
            EXPECT_EQ(other->status, 303);
            EXPECT_NE(idOf(other->get_header_value("Location")), after);
            EXPECT_NE(idOf(other->get_header_value("Location")), before);
        } else {
            EXPECT_EQ(after, before) << c.user;
            EXPECT_TRUE(onLoginForm(html)) << c.user;
            EXPECT_TRUE(shows(html, ">Wrong username or password<")) << c.user;
        }
    }
}

TEST_F(LoginPage, WithoutUsersFileALoginChangesNothing)
{
    // With no users file the click keeps the session id and shows no error label, unlike a refused
    // login.
    ASSERT_TRUE(QFile::remove(productFolder() + QStringLiteral("Users.cfg")));
    const std::string id = newSession();
    const std::string after = idOf(click(id, "btnLogin", {{"eUserName", "Anna"}, {"ePassword", "s3cret Pass"}}));
    const std::string html = page(after);
    EXPECT_EQ(after, id);
    EXPECT_TRUE(onLoginForm(html));
    EXPECT_FALSE(hasControl(html, "lblError"));
}

TEST_F(LoginPage, LinkLoginTakesScrambledPasswordAndKeyWithinFiveMinutes)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* what;
        QString user;
        QString password;
        QDateTime when;
        bool accepted;
        bool error;
    };
    // Key ages: two minutes old passes, ten minutes old or ten minutes ahead is refused; only a
    // wrong password shows the error text, a bad key just leaves the form.
    const Case cases[] = {
        {"current key", QStringLiteral("anna"), QStringLiteral("s3cret Pass"), now, true, false},
        {"key two minutes old", QStringLiteral("Anna"), QStringLiteral("s3cret Pass"), now.addSecs(-120), true, false},
        {"stale key", QStringLiteral("Anna"), QStringLiteral("s3cret Pass"), now.addSecs(-10 * 60), false, false},
        {"key from the future", QStringLiteral("Anna"), QStringLiteral("s3cret Pass"), now.addSecs(10 * 60), false, false},
        {"wrong password", QStringLiteral("Anna"), QStringLiteral("wrong"), now, false, true},
    };
    for (const Case& c : cases) {
        const std::string html = landing(linkLoginQuery(c.user, c.password, c.when));
        EXPECT_EQ(onList(html), c.accepted) << c.what;
        EXPECT_EQ(onLoginForm(html), !c.accepted) << c.what;
        EXPECT_EQ(shows(html, ">Wrong username or password<"), c.error) << c.what;
    }
    // Sent as it is, the password does not pass: it must arrive scrambled.
    const std::string plain = "?username=Anna&password=" + encoded(QStringLiteral("s3cret Pass")) + "&key=" +
                              encoded(Scramble(LoginStamp(now), controller_->linkLogin()));
    EXPECT_TRUE(shows(landing(plain), ">Wrong username or password<"));
}

TEST_F(LoginPage, RedirectModeShowsOnlyTheLinkWhichSendsTheBrowserOn)
{
    // A Redirect.ini with a caption and link replaces the form with one underlined link label.
    writeFile(productFolder() + QStringLiteral("Redirect.ini"),
              "[Settings]\r\nCaption=Go to the portal\r\nLink=https://portal.example.com/login?from=dash\r\n");
    const std::string id = newSession();
    const std::string html = page(id);
    EXPECT_TRUE(shows(html, R"(id="lblPreusmeri")"));
    EXPECT_TRUE(shows(html, ">Go to the portal</a>"));
    EXPECT_TRUE(shows(html, "text-decoration:underline"));
    EXPECT_FALSE(hasControl(html, "eUserName") || hasControl(html, "ePassword") || hasControl(html, "btnLogin") ||
                 hasControl(html, "IWLabel1") || hasControl(html, "IWLabel2"));
    // Clicking the label answers with the configured address itself instead of a session address.
    EXPECT_EQ(click(id, "lblPreusmeri"), "https://portal.example.com/login?from=dash");

    // The login form is gone, but a link login still works.
    EXPECT_TRUE(onList(landing(linkLoginQuery(QStringLiteral("Anna"), QStringLiteral("s3cret Pass"),
                                              QDateTime::currentDateTime()))));

    // Only web addresses are followed.
    for (const char* link : {"javascript:alert(1)", "/s/other/", "file:///etc/passwd", ""}) {
        writeFile(productFolder() + QStringLiteral("Redirect.ini"),
                  QByteArray("[Settings]\r\nCaption=Portal\r\nLink=") + link + "\r\n");
        const std::string other = newSession();
        EXPECT_EQ(idOf(click(other, "lblPreusmeri")), other) << link;
        EXPECT_TRUE(shows(page(other), "The redirect link must be an http or https address.")) << link;
    }
}

// Adds a server folder of three dashboards, a text file and a subfolder, to check what the list
// takes in.
class DashboardList : public LoginPage {
protected:
    void SetUp() override
    {
        // The ampersand and angle brackets check that the description is HTML-escaped in the link.
        writeFile(serverFolder() + QStringLiteral("Alpha.vdash"), SalesProject(QStringLiteral("First & <best>")));
        // Upper-case extension, still listed; notes.txt and sub/delta.vdash are not.
        writeFile(serverFolder() + QStringLiteral("beta.VDASH"), SalesProject(QStringLiteral("Second")));
        writeFile(serverFolder() + QStringLiteral("gamma.vdash"), SalesProject(QStringLiteral("Third")));
        writeFile(serverFolder() + QStringLiteral("notes.txt"), "not a dashboard");
        QDir(serverFolder()).mkdir(QStringLiteral("sub"));
        writeFile(serverFolder() + QStringLiteral("sub/delta.vdash"), SalesProject(QStringLiteral("Nested")));
        LoginPage::SetUp();
    }

    // Expected anchor for the link numbered n; n keeps the file's place in the folder, top = 80 +
    // 30 for each row shown before it (bob's only link is number 2 at top 80).
    static std::string link(int n, int top, const std::string& text)
    {
        return "<a href=\"#\" id=\"lblDashboard" + std::to_string(n) + "\" class=\"vw-c vw-link\" style=\"left:20px;top:" +
               std::to_string(top) + "px;width:900px;height:24px;font-family:Arial, Sans-Serif, Verdana;font-size:14pt;\"" +
               " data-vw-control=\"lblDashboard" + std::to_string(n) + "\" data-vw-event=\"click\" role=\"button\" tabindex=\"0\">" +
               text + "</a>";
    }
    // A listed file that cannot be read: greyed, not clickable, its text starting so.
    static std::string unreadable(int n, int top, const std::string& textStart)
    {
        // Grey label without data-vw-control, so the page gives it no click; the error text
        // follows textStart.
        return "<div id=\"lblDashboard" + std::to_string(n) + "\" class=\"vw-c vw-label\" style=\"left:20px;top:" +
               std::to_string(top) + "px;width:900px;height:24px;font-family:Arial, Sans-Serif, Verdana;font-size:14pt;" +
               "color:#808080;\">" + textStart;
    }
};

TEST_F(DashboardList, EachUserSeesTheFilesOfTheFolderTheyMayOpen)
{
    const std::string anna = page(formLogin("Anna", "s3cret Pass"));
    // Order ignores case: Alpha, beta, gamma become numbers 0, 1, 2 at tops 80, 110, 140.
    EXPECT_TRUE(shows(anna, link(0, 80, "Alpha - First &amp; &lt;best&gt;"))) << anna;
    EXPECT_TRUE(shows(anna, link(1, 110, "beta - Second")));
    EXPECT_TRUE(shows(anna, link(2, 140, "gamma - Third")));
    EXPECT_FALSE(hasControl(anna, "lblDashboard3"));
    EXPECT_FALSE(shows(anna, "delta") || shows(anna, "notes"));

    // "All" 0 and one listed file: only that link, keeping its position in the folder.
    const std::string bob = page(formLogin("bob", "bobpw"));
    EXPECT_TRUE(shows(bob, link(2, 80, "gamma - Third")));
    EXPECT_FALSE(hasControl(bob, "lblDashboard0") || hasControl(bob, "lblDashboard1"));

    // No "All" entry counts as 0; the listed name matches ignoring case.
    const std::string carl = page(formLogin("carl", "carlpw"));
    EXPECT_TRUE(shows(carl, link(0, 80, "Alpha - First &amp; &lt;best&gt;")));
    EXPECT_FALSE(hasControl(carl, "lblDashboard1") || hasControl(carl, "lblDashboard2"));
}

TEST_F(DashboardList, AFileThatCannotBeReadIsListedGreyedWithItsErrorAndDoesNotOpen)
{
    // Broken sorts between beta and gamma ignoring case, taking number 2 at top 140 and pushing
    // gamma to 3 at 170 and Web to 4 at 200.
    writeFile(serverFolder() + QStringLiteral("Broken.vdash"), "this is not a dashboard");
    // The one-panel project holds a URL object, which reading reports as a dfm error.
    writeFile(serverFolder() + QStringLiteral("Web.vdash"),
              OnePanelProject(QStringLiteral("    object Url1: TDashboardUrl\r\n      Caption = 'Site'\r\n    end\r\n")));
    const std::string id = formLogin("Anna", "s3cret Pass");
    const std::string html = page(id);
    EXPECT_TRUE(shows(html, unreadable(2, 140, "Broken - "))) << html;
    EXPECT_TRUE(shows(html, unreadable(4, 200, "Web - Reading dfm error: ")));
    EXPECT_FALSE(shows(html, "data-vw-control=\"lblDashboard2\"") || shows(html, "data-vw-control=\"lblDashboard4\""));
    EXPECT_TRUE(shows(html, link(3, 170, "gamma - Third"))) << "the files after it are still listed";
    // Each unreadable file also adds a hidden alert naming the file and its error.
    EXPECT_TRUE(shows(html, "<div class=\"vw-alert\" hidden>Broken.vdash: "));
    EXPECT_TRUE(shows(html, "<div class=\"vw-alert\" hidden>Web.vdash: Reading dfm error: "));

    // It takes no click: a posted one is refused and the list stays.
    std::smatch serial;
    // A raw post needs the page's current _serial value, read from its hidden field.
    ASSERT_TRUE(std::regex_search(html, serial, std::regex(R"re(name="_serial" value="(\d+)")re")));
    auto res = client().Post(("/s/" + id + "/").c_str(),
                             httplib::Params{{"_serial", serial[1].str()}, {"_control", "lblDashboard4"}, {"_event", "click"}});
    ASSERT_TRUE(res);
    // A click on an unreadable entry is refused with 400 and the session stays on the list.
    EXPECT_EQ(res->status, 400);
    const std::string after = page(id);
    EXPECT_TRUE(onList(after));
    EXPECT_FALSE(shows(after, "DashboardDashboard"));
}

// The resident memory of this process, in bytes.
qint64 residentBytes()
{
    // VmRSS in /proc/self/status is given in kB, hence the factor 1024; -1 when the file or line
    // is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

TEST_F(DashboardList, OversizedFilesAndTextsAreListedUnreadableAndDescriptionsCut)
{
    // 12,800,000 characters exceed the 4,194,304-character text limit in the expected message.
    writeFile(serverFolder() + QStringLiteral("Huge.vdash"), SalesProject(QString(12'800'000, u'x')));
    // 17 MB of padding makes the file larger than the 16 MB limit of MaxProjectFileMB.
    writeFile(serverFolder() + QStringLiteral("Padded.vdash"),
              SalesProject(QStringLiteral("Padded")) + QByteArray(17 * 1024 * 1024, ' '));
    // A 500-character description shows as its first 197 characters plus "...", 200 in all.
    writeFile(serverFolder() + QStringLiteral("Long.vdash"), SalesProject(QString(500, u'y')));
    // Forty listings in a row: each page stays under 64 KiB and the process under 1 GiB resident
    // at the end.
    for (int login = 0; login < 40; ++login) {
        const std::string html = page(formLogin("Anna", "s3cret Pass"));
        ASSERT_TRUE(onList(html));
        EXPECT_LT(html.size(), 64u * 1024u);
        EXPECT_TRUE(std::regex_search(
            html, std::regex("color:#808080;\">Huge - Text longer than 4194304 characters")))
            << html.substr(0, 4096);
        EXPECT_TRUE(std::regex_search(
            html, std::regex("color:#808080;\">Padded - The file is larger than 16 MB \\(setting MaxProjectFileMB\\)")));
        EXPECT_TRUE(shows(html, ">Long - " + std::string(197, 'y') + "...</a>"));
    }
    EXPECT_LT(residentBytes(), qint64(1) << 30);
}

TEST_F(DashboardList, AClickOpensTheListedFileAndTheLogoReturnsToTheList)
{
    // A name holding " - " still opens its own file; one without a description is its name alone.
    writeFile(serverFolder() + QStringLiteral("Sales - 2024.vdash"), SalesProject(QStringLiteral("Year view")));
    // An empty description makes the link text the bare file name.
    writeFile(serverFolder() + QStringLiteral("zeta.vdash"), SalesProject(QString()));
    const std::string id = formLogin("Anna", "s3cret Pass");
    const std::string list = page(id);
    // Sorted Alpha, beta, gamma, Sales - 2024, zeta: numbers 3 and 4 at tops 170 and 200.
    ASSERT_TRUE(shows(list, link(3, 170, "Sales - 2024 - Year view")));
    EXPECT_TRUE(shows(list, link(4, 200, "zeta"))) << list;

    EXPECT_EQ(idOf(click(id, "lblDashboard3")), id);
    const std::string dashboard = page(id);
    EXPECT_TRUE(shows(dashboard, R"(id="lblHeader")"));
    // The header repeats the list text, description included.
    EXPECT_TRUE(shows(dashboard, ">Sales - 2024 - Year view</div>"));
    EXPECT_TRUE(shows(dashboard, R"(id="Dashboard1TopLabel")"));
    EXPECT_TRUE(shows(dashboard, ">Choose a region</div>"));
    EXPECT_TRUE(shows(dashboard, ">Key figures</div>"));
    EXPECT_TRUE(shows(dashboard, ">Region is North</div>"));
    // The sales project names a database that is absent; its error is shown escaped in the panel.
    EXPECT_TRUE(shows(dashboard, ">Can&#39;t find database &quot;Missing&quot;.</div>")) << dashboard;
    EXPECT_FALSE(hasControl(dashboard, "lblDashboard0"));

    // The logo image is the way back to the list, keeping the same session id.
    EXPECT_EQ(idOf(click(id, "IWImage1")), id);
    const std::string back = page(id);
    EXPECT_TRUE(shows(back, link(3, 170, "Sales - 2024 - Year view")));
    EXPECT_FALSE(hasControl(back, "Dashboard1TopLabel"));
}

TEST_F(DashboardList, OnlyListedLinksCanBeClickedAndAFailingOpenIsAnAlert)
{
    // Bob's list has only number 2, so a posted click on number 0 names a control the page lacks.
    const std::string id = formLogin("bob", "bobpw");
    const std::string html = page(id);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex(R"re(name="_serial" value="(\d+)")re")));
    // A link of another user's file does not exist on this page.
    auto res = client().Post(("/s/" + id + "/").c_str(),
                             httplib::Params{{"_serial", m[1].str()}, {"_control", "lblDashboard0"}, {"_event", "click"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);

    // The file went away after the list was built: the page stays, with the error.
    ASSERT_TRUE(QFile::remove(serverFolder() + QStringLiteral("gamma.vdash")));
    // The link still exists on the page, so the click is taken; opening then fails and the list
    // stays.
    EXPECT_EQ(idOf(click(id, "lblDashboard2")), id);
    const std::string after = page(id);
    EXPECT_TRUE(shows(after, link(2, 80, "gamma - Third")));
    // Named from the server folder, which the visitor has no business knowing.
    EXPECT_TRUE(std::regex_search(after, std::regex("<div class=\"vw-alert\" hidden>[^<]*&quot;gamma.vdash&quot;")))
        << after;
    // The alert names the file alone, never the server folder path.
    EXPECT_FALSE(shows(after, serverFolder().toStdString()));
}

TEST_F(DashboardList, OpeningADashboardChecksTheUsersFileAsItIsNow)
{
    // Both sessions log in and get their lists before the users file changes.
    const std::string anna = formLogin("Anna", "s3cret Pass");
    const std::string bob = formLogin("bob", "bobpw");
    ASSERT_TRUE(shows(page(anna), link(0, 80, "Alpha - First &amp; &lt;best&gt;")));
    ASSERT_TRUE(shows(page(bob), link(2, 80, "gamma - Third")));
    // Anna is removed, and bob may open another file instead.
    writeUsers({{QStringLiteral("bob"), QStringLiteral("bobpw"), QStringLiteral("0"), {QStringLiteral("Alpha.vdash")}}});
    for (const auto& [id, control] : {std::pair{anna, "lblDashboard0"}, std::pair{bob, "lblDashboard2"}}) {
        EXPECT_EQ(idOf(click(id, control)), id);
        const std::string after = page(id);
        EXPECT_TRUE(onList(after)) << after;
        EXPECT_FALSE(hasControl(after, "Dashboard1TopLabel"));
        EXPECT_TRUE(shows(after, "<div class=\"vw-alert\" hidden>You may no longer open this dashboard.</div>"));
    }
}

TEST_F(DashboardList, AMissingServerFolderIsSaidOnTheList)
{
    // With the folder gone the list still shows, with a message and no links.
    ASSERT_TRUE(QDir(serverFolder()).removeRecursively());
    const std::string list = page(formLogin("Anna", "s3cret Pass"));
    EXPECT_TRUE(onList(list));
    EXPECT_TRUE(shows(list, ">The dashboard folder cannot be read.</div>")) << list;
    EXPECT_FALSE(hasControl(list, "lblDashboard0"));
}

} // namespace
