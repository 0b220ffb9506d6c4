#pragma once
// The first page of every session: the login form (or only the redirect link
// when Redirect.ini exists), link login from the start address, and after a
// successful login the list of the dashboards the user may open.
#include "LoginHashGate.h"
#include "LoginThrottle.h"
#include "WebInputs.h"
#include "WebLabels.h"
#include "WebPage.h"
#include "WebUtils.h"

namespace vornal {
class TSection;
}

namespace vornal::web {

class TMainForm : public Page {
public:
    TMainForm(Session& session, LinkLoginSettings linkLogin, LoginThrottle& throttle, LoginHashGate& hashGate);

    // Checks the stamp, the delay after failed logins, then, with a place
    // for its hashing among the logins of its address, the user and password
    // against Users.cfg; on success logs the session in (new id) and shows
    // the user's dashboard list.
    void Login(const QString& UserName, const QString& Password, const QString& Stamp);

private:
    void IWAppFormCreate();
    void btnLoginClick();
    void lblPreusmeriClick();
    void showError(const QString& text);
    void BuildList(const TSection& user);
    void OpenDashboard(const QString& fileName, const QString& header);

    LinkLoginSettings linkLogin_;
    LoginThrottle& throttle_;
    LoginHashGate& hashGate_;
    QString userName_; // as the users file names the logged-in user

    Region* pLogin = nullptr;
    Region* IWRegion2 = nullptr;
    Image* IWImage1 = nullptr;
    Label* IWLabel3 = nullptr;
    Label* IWLabel1 = nullptr;
    Edit* eUserName = nullptr;
    Label* IWLabel2 = nullptr;
    PasswordEdit* ePassword = nullptr;
    Button* btnLogin = nullptr;
    Label* lblError = nullptr;
    HtmlBlock* lblNoScript = nullptr; // says why Login does nothing without scripts
    Link* lblPreusmeri = nullptr;
    Region* pList = nullptr;
    Region* IWRegion1 = nullptr;
    Image* IWImage2 = nullptr;
    Label* lblHeader = nullptr;
};

// GetCommonAppDataFolder("VornalDashboard") + "Redirect.ini".
QString RedirectFileName();

} // namespace vornal::web
