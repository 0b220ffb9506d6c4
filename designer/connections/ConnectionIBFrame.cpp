/*
 * Settings frame of the TConnectionIB driver: the database file, user name, password and
 * save-password flag. ShowSettings copies all four from the driver into the widgets. ReadSettings
 * copies them back: the database name and save flag always, the user name and password only when
 * the driver is not connected.
 */
#include "ConnectionIBFrame.h"

#include "ConnectionIB.h"
#include "FrameLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vornal {

TConnectionIBFrame::TConnectionIBFrame(QWidget* parent)
    : QWidget(parent),
      ChooseFile([](QWidget* owner, const QString& startName) {
          // The filter offers .fdb and .gdb files, with an all-files fallback.
          return ChooseExistingFile(owner, startName, QStringLiteral("Firebird/Interbase Database Files (*.fdb *.gdb);;All Files (*.*)"));
      }),
      eDatabase(new QLineEdit),
      btnDatabaseName(new QPushButton(QStringLiteral("..."))),
      eUserName(new QLineEdit),
      ePassword(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Sa&ve password")))
{
    resize(500, 263);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    eUserName->setObjectName(QStringLiteral("eUserName"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    // The database edit sits in a labelled row, and the "..." button takes column 2 beside it.
    AddFrameRow(*grid, 1, QStringLiteral("&Database:"), eDatabase);
    grid->addWidget(btnDatabaseName, 1, 2);
    AddFrameRow(*grid, 2, QStringLiteral("&Username:"), eUserName);
    AddFrameRow(*grid, 3, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 4, 1);
    grid->setRowStretch(5, 1);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionIBFrame::btnDatabaseNameClick);
}

void TConnectionIBFrame::ReadSettings(TConnection& connection) const
{
    auto& ib = dynamic_cast<TConnectionIB&>(connection);
    ib.DatabaseName = eDatabase->text();
    if (!ib.IsConnected()) {
        ib.UserName = eUserName->text();
        ib.Password.Plain = ePassword->text();
    }
    // Save is written even while connected, so the flag can change without dropping the
    // connection.
    ib.Password.Save = cbSavePassword->isChecked();
}

void TConnectionIBFrame::ShowSettings(const TConnection& connection)
{
    const auto& ib = dynamic_cast<const TConnectionIB&>(connection);
    eDatabase->setText(ib.DatabaseName);
    eUserName->setText(ib.UserName);
    ePassword->setText(ib.Password.Plain);
    cbSavePassword->setChecked(ib.Password.Save);
}

void TConnectionIBFrame::btnDatabaseNameClick()
{
    const QString chosen = ChooseFile(this, eDatabase->text());
    if (!chosen.isEmpty())
        eDatabase->setText(chosen);
}

} // namespace vornal
