/*
 * Runs the login page and the list of dashboards. The constructor places a login region and a
 * hidden list region. IWAppFormCreate then moves the list over the login region, swaps the login
 * controls for a redirect link when a redirect file exists, and tries a link login from the start
 * parameters. Login checks the stamp, the throttle and the hash gate before the password. On
 * success it hides the login region and fills the list with one link per dashboard file the user
 * may see. OpenDashboard checks the right again and then shows a new dashboard page.
 */
#include "FMainWeb.h"

#include "DashboardRight.h"
#include "FDashboardWeb.h"
#include "IniFile.h"
#include "LoginStamp.h"
#include "ProductLogo.h"
#include "UsersFile.h"
#include "DashboardServerSettings.h"
#include "WebDashboards.h"
#include "WebSession.h"
#include "WebSessionRegistry.h"
#include "WebStyle.h"
#include "dsFileUtils.h"

#include <QDir>
#include <QFileInfo>

namespace vornal::web {

namespace {

// The first list entry sits at 80 and each further entry 30 below it; the third entry, for
// example, is at 140.
constexpr int kListTop = 80;
constexpr int kListStep = 30;
const QColor kUnreadableColor(0x80, 0x80, 0x80);
// Longer descriptions are cut in the list.
constexpr qsizetype kListDescriptionLength = 200;

// Builds a black band 58 high and as wide as the parent. The logo and caption are handed back
// through the reference parameters, so the caller's members point at them.
Region* header(Region& parent, const QString& name, Image*& logo, const QString& logoName, Label*& caption,
               const QString& captionName, const QString& text)
{
    auto* region = parent.add<Region>(name);
    region->setBounds(0, 0, parent.width(), 58);
    region->setColor(Qt::black);
    logo = region->add<Image>(logoName);
    logo->setBounds(4, 4, 48, 48);
    logo->setPicture(LogoPng(48, 48));
    logo->setAltText(QStringLiteral("Vornal Dashboard"));
    caption = region->add<Label>(captionName);
    caption->setBounds(64, 16, 400, 26);
    caption->setFont(PageFont(14, kHighlightTextColor));
    caption->setText(text);
    return region;
}

template <class C>
C* placed(Region& parent, const QString& name, int left, int top, int width, int height)
{
    auto* c = parent.add<C>(name);
    c->setBounds(left, top, width, height);
    c->setFont(PageFont());
    return c;
}

bool isWebAddress(const QString& link)
{
    return link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

// When this file exists, IWAppFormCreate switches the page to show only the redirect link.
QString RedirectFileName()
{
    return GetCommonAppDataFolder(QStringLiteral("VornalDashboard")) + QStringLiteral("Redirect.ini");
}

TMainForm::TMainForm(Session& session, LinkLoginSettings linkLogin, LoginThrottle& throttle, LoginHashGate& hashGate)
    : Page(session, QStringLiteral("MainForm")), linkLogin_(std::move(linkLogin)), throttle_(throttle), hashGate_(hashGate)
{
    setTitle(QStringLiteral("Vornal Dashboard"));
    setBounds(0, 0, 931, 606);

    pLogin = add<Region>(QStringLiteral("pLogin"));
    pLogin->setBounds(4, 4, 920, 242);
    IWRegion2 = header(*pLogin, QStringLiteral("IWRegion2"), IWImage1, QStringLiteral("IWImage1"), IWLabel3,
                       QStringLiteral("IWLabel3"), QStringLiteral("Vornal dashboard"));
    IWLabel1 = placed<Label>(*pLogin, QStringLiteral("IWLabel1"), 32, 85, 120, 26);
    IWLabel1->setText(QStringLiteral("Username:"));
    eUserName = placed<Edit>(*pLogin, QStringLiteral("eUserName"), 160, 81, 177, 30);
    IWLabel2 = placed<Label>(*pLogin, QStringLiteral("IWLabel2"), 32, 121, 120, 26);
    IWLabel2->setText(QStringLiteral("Password:"));
    ePassword = placed<PasswordEdit>(*pLogin, QStringLiteral("ePassword"), 160, 117, 177, 30);
    btnLogin = placed<Button>(*pLogin, QStringLiteral("btnLogin"), 160, 160, 177, 33);
    btnLogin->setCaption(QStringLiteral("Login"));
    btnLogin->setOnClick([this] { btnLoginClick(); });
    lblError = placed<Label>(*pLogin, QStringLiteral("lblError"), 352, 168, 313, 25);
    // The error label starts hidden; showError replaces its text and shows it.
    lblError->font().color = Qt::red;
    lblError->setText(QStringLiteral("Wrong username or password"));
    lblError->setVisible(false);
    // Logging in posts through the page's script.
    lblNoScript = placed<HtmlBlock>(*pLogin, QStringLiteral("lblNoScript"), 32, 202, 633, 36);
    lblNoScript->font().color = Qt::red;
    lblNoScript->setHtml(QStringLiteral("<noscript>Logging in needs JavaScript, which this browser has switched off. "
                                        "Switch it on and load the page again.</noscript>"));
    // The link shares the username label's position, because the redirect mode hides the login
    // controls.
    lblPreusmeri = placed<Link>(*pLogin, QStringLiteral("lblPreusmeri"), 32, 85, 600, 24);
    lblPreusmeri->font().size = 12;
    lblPreusmeri->font().underline = true;
    lblPreusmeri->setText(QStringLiteral("Preusmeri"));
    lblPreusmeri->setOnClick([this] { lblPreusmeriClick(); });
    lblPreusmeri->setVisible(false);
    setDefaultButton(QStringLiteral("btnLogin"));

    pList = add<Region>(QStringLiteral("pList"));
    pList->setBounds(0, 0, 920, 242);
    pList->setVisible(false);
    IWRegion1 = header(*pList, QStringLiteral("IWRegion1"), IWImage2, QStringLiteral("IWImage2"), lblHeader,
                       QStringLiteral("lblHeader"), QStringLiteral("Select dashboard"));

    IWAppFormCreate();
}

void TMainForm::IWAppFormCreate()
{
    // With the same position, switching visibility in Login swaps the two regions in place.
    pList->setLeft(pLogin->left());
    pList->setTop(pLogin->top());

    const QString redirectFile = RedirectFileName();
    if (QFileInfo::exists(redirectFile)) {
        lblPreusmeri->setText(IniFile(redirectFile).readString(QStringLiteral("Settings"), QStringLiteral("Caption")));
        lblPreusmeri->setVisible(true);
        for (Control* c : std::initializer_list<Control*>{IWLabel1, IWLabel2, eUserName, ePassword, btnLogin})
            c->setVisible(false);
        // The login controls are hidden, so Enter must not press the Login button.
        setDefaultButton({});
    }

    // Without start parameters the page is a plain login page.
    if (session().startParameters().isEmpty())
        return;
    const QString userName = session().startParameter(QStringLiteral("username"));
    const QString scrambledPassword = session().startParameter(QStringLiteral("password"));
    const QString scrambledKey = session().startParameter(QStringLiteral("key"));
    // The parameters are dropped before the enabled check, so they are used at most once even when
    // link login is off.
    session().dropStartParameters();
    if (!linkLogin_.enabled)
        return;
    // The page is being created for the first request: a failure here is
    // shown as an alert instead of failing the request.
    try {
        // Both values are unscrambled with the configured key and alphabet. The key then serves as
        // the login stamp, so a link with a stale or wrong key is turned away silently by the
        // stamp check.
        Login(userName, Unscramble(scrambledPassword, linkLogin_.key, linkLogin_.alphabet),
              Unscramble(scrambledKey, linkLogin_.key, linkLogin_.alphabet));
    } catch (const SessionLimitReached&) {
        // Caught ahead of the general handler and thrown on, so it is not turned into an alert
        // like the other exceptions.
        throw;
    } catch (const Exception& e) {
        session().addAlert(e.message());
    }
}

void TMainForm::btnLoginClick()
{
    // A form login stamps itself with the current time.
    Login(eUserName->text(), ePassword->text(), LoginStamp(QDateTime::currentDateTime()));
}

void TMainForm::lblPreusmeriClick()
{
    const QString link =
        IniFile(RedirectFileName()).readString(QStringLiteral("Settings"), QStringLiteral("Link")).trimmed();
    // Only http and https addresses are followed; anything else raises.
    if (!isWebAddress(link))
        throw Exception(QStringLiteral("The redirect link must be an http or https address."));
    session().redirectTo(link);
}

void TMainForm::Login(const QString& UserName, const QString& Password, const QString& Stamp)
{
    // An invalid stamp and a missing users file both end the login without any message.
    if (!IsLoginStampValid(Stamp, QDateTime::currentDateTime()))
        return;
    const QString usersFile = UsersFileName();
    if (!QFileInfo::exists(usersFile))
        return;
    const QString address = session().clientAddress();
    if (const auto wait = throttle_.waitBefore(UserName, address); wait.count() > 0) {
        showError(QStringLiteral("Too many failed logins: wait %1 s")
                      .arg((wait.count() + 999) / 1000));
        return;
    }
    TdfmSettings users;
    // The users file is read anew at every login, so changes to it apply to the next attempt.
    users.LoadFromFile(usersFile);
    const TSection* user = nullptr;
    {
        // The place is held for the check alone.
        const std::optional<LoginHashGate::Pass> hashing =
            hashGate_.enter(address, LoginHashIterations(users, UserName));
        if (!hashing) {
            showError(QString::fromLatin1(kOtherLoginsOfTheAddress));
            return;
        }
        // The check runs inside the block, so the gate's pass is given back as soon as the block
        // ends.
        user = CheckLogin(users, UserName, Password);
    }
    if (!user) {
        // A failure counts against both the name and the address; a success is recorded for the
        // name only.
        throttle_.failed(UserName, address);
        showError(QStringLiteral("Wrong username or password"));
        return;
    }
    throttle_.succeeded(UserName);
    session().logIn(UserName);
    // The name comes from the matched section; OpenDashboard later uses it to ask for the right.
    userName_ = user->Name();
    lblError->setVisible(false);
    pLogin->setVisible(false);
    pList->setVisible(true);
    BuildList(*user);
}

void TMainForm::showError(const QString& text)
{
    lblError->setText(text);
    lblError->setVisible(true);
}

void TMainForm::BuildList(const TSection& user)
{
    const QString folder = GetServerFolder();
    int top = kListTop;
    // An unreadable folder only adds a grey notice, and the list is still searched.
    if (!QDir(folder).isReadable()) {
        qWarning("web: the dashboard folder %s cannot be read", qUtf8Printable(folder));
        auto* missing = placed<Label>(*pList, QStringLiteral("lblNoFolder"), 20, top, 900, 24);
        missing->font().color = kUnreadableColor;
        missing->setText(QStringLiteral("The dashboard folder cannot be read."));
        top += kListStep;
    }
    QStringList files;
    FindFiles(QStringLiteral("*.vdash"), folder, false, true, files);
    for (qsizetype n = 0; n < files.size(); ++n) {
        const QString fileName = QFileInfo(files[n]).fileName();
        // Files the user may not see are skipped, and nothing about them is shown.
        if (!UserMaySeeDashboard(user, fileName))
            continue;
        // The name uses the file's index, so skipped files leave gaps in the numbering but names
        // stay unique.
        const QString name = QStringLiteral("lblDashboard%1").arg(n);
        const QString title = ExtractFileNameNoExt(fileName);
        QString description;
        try {
            description = ReadDashboardDescription(files[n]);
        } catch (const Exception& e) {
            // Listed greyed with the reading error beside its name, and not
            // opened; the alert says it too.
            const QString message = ServerRelativePaths(e.message(), folder);
            session().addAlert(QStringLiteral("%1: %2").arg(fileName, message));
            auto* entry = placed<Label>(*pList, name, 20, top, 900, 24);
            entry->font().color = kUnreadableColor;
            entry->setText(title + QStringLiteral(" - ") + message);
            top += kListStep;
            continue;
        }
        auto* link = placed<Link>(*pList, name, 20, top, 900, 24);
        // Long descriptions are cut to 200 characters: a text of 250 keeps its first 197
        // characters and gains "...".
        if (description.size() > kListDescriptionLength)
            description = description.left(kListDescriptionLength - 3) + QStringLiteral("...");
        const QString text = description.isEmpty() ? title : title + QStringLiteral(" - ") + description;
        link->setText(text);
        // The path and text are copied into the click handler, so it does not depend on the list
        // of files found.
        const QString file = files[n];
        link->setOnClick([this, file, text] { OpenDashboard(file, text); });
        top += kListStep;
    }
    // The list is at least as high as the login region, and the page at least its designed 606.
    pList->setHeight(qMax(pLogin->height(), top + 10));
    setHeight(qMax(606, pList->top() + pList->height() + 4));
}

void TMainForm::OpenDashboard(const QString& fileName, const QString& header)
{
    // The right as the users file gives it now, not as when the list was
    // built; the page asks again at every request.
    DashboardRight right(userName_, QFileInfo(fileName).fileName());
    // A right withdrawn after the list was built raises here before any page is built.
    if (!right.Holds())
        throw Exception(QString::fromLatin1(kRightWithdrawn));
    auto page = std::make_unique<TDashboardForm>(session());
    try {
        // If Load fails, the page is discarded and the error is raised again with paths relative
        // to the server folder.
        page->Load(fileName, header);
    } catch (const Exception& e) {
        throw Exception(ServerRelativePaths(e.message(), GetServerFolder()));
    }
    // The right is kept only after a successful load, so refusal can check it at every request of
    // the page.
    page->KeepRight(std::move(right));
    session().showPage(std::move(page));
}

} // namespace vornal::web
