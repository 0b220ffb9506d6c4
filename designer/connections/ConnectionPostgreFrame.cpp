/*
 * Edits a PostgreSQL connection and can list the server's databases for it. The database combo is
 * a TDropDownComboBox whose OnDropDown hook calls eDatabaseDropDown. That method works through
 * FillDropDownList, using the driver given at construction to connect, read the database names and
 * disconnect. ReadSettings and ShowSettings copy host, port, database, schema and login between
 * the controls and a TConnectionPostgre, and throw std::bad_cast for any other connection type.
 */
#include "ConnectionPostgreFrame.h"

#include "ConnectionPostgre.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace vornal {

TConnectionPostgreFrame::TConnectionPostgreFrame(TConnectionPostgre& driver, QWidget* parent)
    : QWidget(parent),
      eHost(new QComboBox),
      ePort(new QLineEdit(QString::number(TConnectionPostgre::DefaultPort))),
      eUserName(new QLineEdit),
      ePassword(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Sa&ve password"))),
      eDatabase(new TDropDownComboBox),
      eSchema(new QLineEdit),
      driver_(driver)
{
    resize(500, 263);
    eHost->setObjectName(QStringLiteral("eHost"));
    // The host combo is editable and has no items; ReadSettings reads currentText and ShowSettings
    // sets the edit text, so any host name can be entered.
    eHost->setEditable(true);
    ePort->setObjectName(QStringLiteral("ePort"));
    eUserName->setObjectName(QStringLiteral("eUserName"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    eDatabase->setEditable(true);
    // NoInsert keeps typed names out of the list, so the list holds only names the server
    // returned.
    eDatabase->setInsertPolicy(QComboBox::NoInsert);
    // Opening the drop-down is what triggers the fetch; building the frame does not contact the
    // server.
    eDatabase->OnDropDown = [this] { eDatabaseDropDown(); };
    eSchema->setObjectName(QStringLiteral("eSchema"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    AddFrameRow(*grid, 1, QStringLiteral("&Host:"), eHost);
    AddFrameRow(*grid, 2, QStringLiteral("&Port:"), ePort);
    AddFrameRow(*grid, 3, QStringLiteral("&Username:"), eUserName);
    AddFrameRow(*grid, 4, QStringLiteral("Pa&ssword:"), ePassword);
    grid->addWidget(cbSavePassword, 4, 2);
    AddFrameRow(*grid, 5, QStringLiteral("&Database:"), eDatabase);
    AddFrameRow(*grid, 6, QStringLiteral("Sche&ma:"), eSchema);
    grid->setRowStretch(7, 1);
}

void TConnectionPostgreFrame::ReadSettings(TConnection& connection) const
{
    auto& pg = dynamic_cast<TConnectionPostgre&>(connection);
    pg.Server = eHost->currentText();
    pg.Port = FramePort(ePort->text());
    pg.Database = eDatabase->currentText();
    pg.Schema = eSchema->text();
    pg.UserName = eUserName->text();
    pg.Password.Plain = ePassword->text();
    pg.Password.Save = cbSavePassword->isChecked();
}

void TConnectionPostgreFrame::ShowSettings(const TConnection& connection)
{
    const auto& pg = dynamic_cast<const TConnectionPostgre&>(connection);
    // setEditText shows the stored value in the editable combos even when it is not one of the
    // list entries.
    eHost->setEditText(pg.Server);
    ePort->setText(QString::number(pg.Port));
    eDatabase->setEditText(pg.Database);
    eSchema->setText(pg.Schema);
    eUserName->setText(pg.UserName);
    ePassword->setText(pg.Password.Plain);
    cbSavePassword->setChecked(pg.Password.Save);
}

void TConnectionPostgreFrame::eDatabaseDropDown()
{
    // The first lambda produces the names, and the second is the cleanup that disconnects the
    // driver.
    FillDropDownList(
        *eDatabase,
        [this] {
            driver_.ReadFromFrame(*this);
            // With no database chosen yet the list comes through the maintenance database.
            if (driver_.Database.isEmpty())
                driver_.Database = QStringLiteral("postgres");
            // Connect runs only after the fallback database is set on the driver, so it uses
            // "postgres" when the field was empty. The connection being edited is left unchanged.
            driver_.Connect();
            return driver_.GetDatabaseNames();
        },
        [this] { driver_.Disconnect(); });
}

} // namespace vornal
