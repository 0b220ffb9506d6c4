/*
 * Maps a MySQL connection's settings onto six controls and back. The constructor lays them out in
 * a grid under a "Database" heading. ReadSettings copies the controls into the connection, and
 * ShowSettings copies the connection into the controls. Both need a TConnectionMySQL, because the
 * dynamic_cast to a reference throws std::bad_cast for any other connection type.
 */
#include "ConnectionMySQLFrame.h"

#include "ConnectionMySQL.h"
#include "FrameLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace vornal {

TConnectionMySQLFrame::TConnectionMySQLFrame(QWidget* parent)
    : QWidget(parent),
      eHost(new QLineEdit),
      ePort(new QLineEdit(QString::number(TConnectionMySQL::DefaultPort))),
      eUsername(new QLineEdit),
      ePassword(new QLineEdit),
      eDatabaseName(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Sa&ve password")))
{
    // This is only the starting size; after it, the grid layout places and sizes the controls.
    resize(500, 263);
    eHost->setObjectName(QStringLiteral("eHost"));
    ePort->setObjectName(QStringLiteral("ePort"));
    eUsername->setObjectName(QStringLiteral("eUsername"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    // Password echo mode shows placeholder characters, so a saved password put back by
    // ShowSettings is not readable on screen.
    ePassword->setEchoMode(QLineEdit::Password);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    AddFrameRow(*grid, 1, QStringLiteral("&Host:"), eHost);
    AddFrameRow(*grid, 2, QStringLiteral("&Port:"), ePort);
    AddFrameRow(*grid, 3, QStringLiteral("&Username:"), eUsername);
    AddFrameRow(*grid, 4, QStringLiteral("Pa&ssword:"), ePassword);
    // The checkbox shares row 4 with the password and sits in column 2, after the field.
    grid->addWidget(cbSavePassword, 4, 2);
    AddFrameRow(*grid, 5, QStringLiteral("&Database Name:"), eDatabaseName);
    // Stretching the empty row 6 takes up extra height, so the fields stay packed at the top of a
    // taller frame.
    grid->setRowStretch(6, 1);
}

void TConnectionMySQLFrame::ReadSettings(TConnection& connection) const
{
    auto& mysql = dynamic_cast<TConnectionMySQL&>(connection);
    mysql.Host = eHost->text();
    mysql.Port = FramePort(ePort->text());
    mysql.DatabaseName = eDatabaseName->text();
    mysql.UserName = eUsername->text();
    mysql.Password.Plain = ePassword->text();
    mysql.Password.Save = cbSavePassword->isChecked();
}

void TConnectionMySQLFrame::ShowSettings(const TConnection& connection)
{
    const auto& mysql = dynamic_cast<const TConnectionMySQL&>(connection);
    eHost->setText(mysql.Host);
    // The port is shown as a decimal number, the form FramePort reads back; for example, a Port of
    // 3307 appears as "3307".
    ePort->setText(QString::number(mysql.Port));
    eDatabaseName->setText(mysql.DatabaseName);
    eUsername->setText(mysql.UserName);
    ePassword->setText(mysql.Password.Plain);
    cbSavePassword->setChecked(mysql.Password.Save);
}

} // namespace vornal
