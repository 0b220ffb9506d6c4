#pragma once
// Settings frame of the SQL Server driver: host (its list searched once per
// frame when it first opens), authentication (the login fields enabled only
// for SQL Server authentication, where a new frame starts), user name,
// password (with "Save password") and database (its list read from the
// server when it opens).
#include "ConnectionFrame.h"
#include "FrameLayout.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vornal {

class TConnectionMSSQL;

class TConnectionMSSQLFrame : public QWidget, public IConnectionFrame {
public:
    // The frame lists the databases through this driver (not owned).
    explicit TConnectionMSSQLFrame(TConnectionMSSQL& driver, QWidget* parent = nullptr);

    // Host and database; with "SQL Server Authentication" also the user,
    // password and saving, else Windows authentication with those kept.
    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // The login fields follow the authentication.
    void eAuthenticationChange();
    // The first time only (also when the search fails): the servers found
    // fill the host list.
    void eHostDropDown();
    // The frame's settings into the driver, connect, the server's databases,
    // disconnect; an error goes to the message boxes and leaves the list empty.
    void eDatabaseDropDown();

    // The server search; FindSqlServers unless a test sets another.
    std::function<QStringList()> FindServers;

    TDropDownComboBox* eHost;
    QComboBox* eAuthentication;
    QLineEdit* eUserName;
    QLineEdit* ePassword;
    QCheckBox* cbSavePassword;
    TDropDownComboBox* eDatabase;

private:
    TConnectionMSSQL& driver_;
    QLabel* lUserName_ = nullptr;
    QLabel* lPassword_ = nullptr;
    bool serversSearched_ = false;
};

} // namespace vornal
