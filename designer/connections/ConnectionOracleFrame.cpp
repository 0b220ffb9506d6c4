/*
 * Edits an Oracle connection's server, user name, password and save flag through four controls on
 * a grid. ReadSettings and ShowSettings copy the same four values in opposite directions. Both
 * need a TConnectionOracle, since any other connection type makes the reference dynamic_cast throw
 * std::bad_cast.
 */
#include "ConnectionOracleFrame.h"

#include "ConnectionOracle2.h"
#include "FrameLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace vornal {

TConnectionOracleFrame::TConnectionOracleFrame(QWidget* parent)
    : QWidget(parent),
      eServer(new QLineEdit),
      eUserName(new QLineEdit),
      ePassword(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Sa&ve password")))
{
    resize(500, 263);
    eServer->setObjectName(QStringLiteral("eServer"));
    eUserName->setObjectName(QStringLiteral("eUserName"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    // Masked, so a password put back by ShowSettings is not shown in clear text.
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    AddFrameRow(*grid, 1, QStringLiteral("&Server:"), eServer);
    AddFrameRow(*grid, 2, QStringLiteral("&Username:"), eUserName);
    AddFrameRow(*grid, 3, QStringLiteral("&Password:"), ePassword);
    // Placed on the password's row, in column 2 after the field.
    grid->addWidget(cbSavePassword, 3, 2);
    // The empty row 4 absorbs extra height, so the three rows stay at the top.
    grid->setRowStretch(4, 1);
}

void TConnectionOracleFrame::ReadSettings(TConnection& connection) const
{
    auto& oracle = dynamic_cast<TConnectionOracle&>(connection);
    oracle.Server = eServer->text();
    oracle.UserName = eUserName->text();
    oracle.Password.Plain = ePassword->text();
    oracle.Password.Save = cbSavePassword->isChecked();
}

void TConnectionOracleFrame::ShowSettings(const TConnection& connection)
{
    const auto& oracle = dynamic_cast<const TConnectionOracle&>(connection);
    eServer->setText(oracle.Server);
    eUserName->setText(oracle.UserName);
    ePassword->setText(oracle.Password.Plain);
    cbSavePassword->setChecked(oracle.Password.Save);
}

} // namespace vornal
