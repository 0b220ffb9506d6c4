/*
 * The MySQL settings frame. Its constructor builds the form; ShowSettings copies a
 * TConnectionMySQL's settings into the edits and ReadSettings copies them back.
 */
#include "ConnectionMySQLFrame.h"

#include "ConnectionMySQL.h"
#include "Format.h"
#include "FrameLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace vornal {

// The port edit starts at the driver's default port.
TConnectionMySQLFrame::TConnectionMySQLFrame(QWidget* parent)
    : QWidget(parent),
      eHost(new QLineEdit),
      ePort(new QLineEdit(QString::number(TConnectionMySQL::DefaultPort))),
      eUsername(new QLineEdit),
      ePassword(new QLineEdit),
      eDatabaseName(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Save password")))
{
    resize(500, 263);
    eHost->setObjectName(QStringLiteral("eHost"));
    ePort->setObjectName(QStringLiteral("ePort"));
    eUsername->setObjectName(QStringLiteral("eUsername"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    // Each caption is the buddy of its edit, so its &-marked letter moves focus to the edit.
    const auto addRow = [grid](int row, const QString& caption, QLineEdit* edit) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addRow(1, QStringLiteral("&Host:"), eHost);
    addRow(2, QStringLiteral("&Port:"), ePort);
    addRow(3, QStringLiteral("&Username:"), eUsername);
    addRow(4, QStringLiteral("Pa&ssword:"), ePassword);
    // The save-password box sits beside the password, in a third column.
    grid->addWidget(cbSavePassword, 4, 2);
    addRow(5, QStringLiteral("&Database Name:"), eDatabaseName);
    // The empty stretching row below keeps the rows at the top when the frame grows.
    grid->setRowStretch(6, 1);
}

void TConnectionMySQLFrame::ReadSettings(TConnection& connection) const
{
    auto& mysql = dynamic_cast<TConnectionMySQL&>(connection);
    mysql.Host = eHost->text();
    // Host is set before the port is checked and the other settings after it, so a bad port leaves
    // the driver with only the new host. A port outside int raises the same message as a text that
    // is no number.
    const qint64 port = StrToInt(ePort->text());
    if (port < std::numeric_limits<int>::min() || port > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(ePort->text()));
    mysql.Port = int(port);
    mysql.DatabaseName = eDatabaseName->text();
    mysql.UserName = eUsername->text();
    mysql.Password.Plain = ePassword->text();
    mysql.Password.Save = cbSavePassword->isChecked();
}

void TConnectionMySQLFrame::ShowSettings(const TConnection& connection)
{
    const auto& mysql = dynamic_cast<const TConnectionMySQL&>(connection);
    eHost->setText(mysql.Host);
    ePort->setText(QString::number(mysql.Port));
    eDatabaseName->setText(mysql.DatabaseName);
    eUsername->setText(mysql.UserName);
    ePassword->setText(mysql.Password.Plain);
    cbSavePassword->setChecked(mysql.Password.Save);
}

} // namespace vornal
