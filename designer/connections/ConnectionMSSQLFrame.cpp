/*
 * Settings frame of the SQL Server driver, tied to one TConnectionMSSQL for its lifetime. Host and
 * database are editable drop-downs filled on demand: the host list once from FindServers, the
 * database list through the driver each time. The authentication choice enables or disables the
 * credential widgets, and ReadSettings writes credentials only under server authentication.
 */
#include "ConnectionMSSQLFrame.h"

#include "ConnectionMSSQL.h"
#include "MSSQLServerSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vornal {

namespace {

// The position of "SQL Server Authentication" in eAuthentication follows from the addItems order
// in the constructor; index 0 is Windows authentication.
constexpr int kServerAuthenticationIndex = 1;

QLabel* LabelOfRow(QGridLayout& grid, int row)
{
    // itemAtPosition gives null for an empty cell, so this expects AddFrameRow to have put a
    // widget in column 0 of the row.
    return qobject_cast<QLabel*>(grid.itemAtPosition(row, 0)->widget());
}

} // namespace

TConnectionMSSQLFrame::TConnectionMSSQLFrame(TConnectionMSSQL& driver, QWidget* parent)
    : QWidget(parent),
      FindServers(FindSqlServers),
      eHost(new TDropDownComboBox),
      eAuthentication(new QComboBox),
      eUserName(new QLineEdit),
      ePassword(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Sa&ve password"))),
      eDatabase(new TDropDownComboBox),
      driver_(driver)
{
    resize(500, 263);
    eHost->setObjectName(QStringLiteral("eHost"));
    // With NoInsert, typed text is never added to the list, so the list holds only the servers
    // found.
    eHost->setEditable(true);
    eHost->setInsertPolicy(QComboBox::NoInsert);
    eHost->OnDropDown = [this] { eHostDropDown(); };
    eAuthentication->setObjectName(QStringLiteral("eAuthentication"));
    eAuthentication->addItems({QStringLiteral("Windows Authentication"), QStringLiteral("SQL Server Authentication")});
    eUserName->setObjectName(QStringLiteral("eUserName"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    eDatabase->setEditable(true);
    eDatabase->setInsertPolicy(QComboBox::NoInsert);
    eDatabase->OnDropDown = [this] { eDatabaseDropDown(); };

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    AddFrameRow(*grid, 1, QStringLiteral("&Host:"), eHost);
    AddFrameRow(*grid, 2, QStringLiteral("&Authentication:"), eAuthentication);
    AddFrameRow(*grid, 3, QStringLiteral("&Username:"), eUserName);
    AddFrameRow(*grid, 4, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 4, 2);
    AddFrameRow(*grid, 5, QStringLiteral("&Database:"), eDatabase);
    grid->setRowStretch(6, 1);
    // The labels are fetched once the rows exist, so that eAuthenticationChange can grey them out
    // with their edits.
    lUserName_ = LabelOfRow(*grid, 3);
    lPassword_ = LabelOfRow(*grid, 4);

    // A new frame starts with the driver's default, SQL Server authentication.
    eAuthentication->setCurrentIndex(kServerAuthenticationIndex);
    QObject::connect(eAuthentication, &QComboBox::currentIndexChanged, this, [this] { eAuthenticationChange(); });
    // Called once by hand, because the setCurrentIndex above ran before the signal was connected.
    eAuthenticationChange();
}

void TConnectionMSSQLFrame::ReadSettings(TConnection& connection) const
{
    auto& mssql = dynamic_cast<TConnectionMSSQL&>(connection);
    mssql.Server = eHost->currentText();
    mssql.Database = eDatabase->currentText();
    // Windows authentication writes only the kind and returns, so the driver keeps whatever user
    // name and password it held.
    if (eAuthentication->currentIndex() != kServerAuthenticationIndex) {
        mssql.Authentication = auWindows;
        return;
    }
    mssql.Authentication = auServer;
    mssql.UserName = eUserName->text();
    mssql.Password.Plain = ePassword->text();
    mssql.Password.Save = cbSavePassword->isChecked();
}

void TConnectionMSSQLFrame::ShowSettings(const TConnection& connection)
{
    const auto& mssql = dynamic_cast<const TConnectionMSSQL&>(connection);
    eHost->setEditText(mssql.Server);
    eDatabase->setEditText(mssql.Database);
    if (mssql.Authentication == auServer) {
        eAuthentication->setCurrentIndex(kServerAuthenticationIndex);
        eUserName->setText(mssql.UserName);
        ePassword->setText(mssql.Password.Plain);
        cbSavePassword->setChecked(mssql.Password.Save);
    } else {
        // Any Authentication other than auServer shows index 0. The credential edits are not
        // cleared in that case and keep their earlier text.
        eAuthentication->setCurrentIndex(0);
    }
    // Run again because setCurrentIndex emits nothing when the index is already the same.
    eAuthenticationChange();
}

void TConnectionMSSQLFrame::eAuthenticationChange()
{
    const bool server = eAuthentication->currentIndex() == kServerAuthenticationIndex;
    for (QWidget* control : std::initializer_list<QWidget*>{lUserName_, lPassword_, eUserName, ePassword, cbSavePassword})
        control->setEnabled(server);
}

void TConnectionMSSQLFrame::eHostDropDown()
{
    // The server search runs only on the first drop-down; later drop-downs show the list already
    // added.
    if (serversSearched_)
        return;
    serversSearched_ = true;
    // addItems on an empty list selects the first server and replaces the edit text, so the typed
    // host is saved here and put back afterwards.
    const QString typed = eHost->currentText();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList servers;
    // A failing search leaves servers empty, but the wait cursor is still restored.
    // serversSearched_ stays true, so the search is not tried again.
    try {
        servers = FindServers();
    } catch (const Exception&) {
        // nothing found
    }
    QApplication::restoreOverrideCursor();
    eHost->addItems(servers);
    eHost->setEditText(typed);
}

void TConnectionMSSQLFrame::eDatabaseDropDown()
{
    FillDropDownList(
        *eDatabase,
        [this] {
            // ReadFromFrame gets this frame before Connect, so the driver is handed what the
            // widgets now hold. The second lambda, which disconnects, is passed to
            // FillDropDownList as well.
            driver_.ReadFromFrame(*this);
            driver_.Connect();
            return driver_.GetDatabaseNames();
        },
        [this] { driver_.Disconnect(); });
}

} // namespace vornal
