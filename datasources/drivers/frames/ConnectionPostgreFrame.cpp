/*
 * The PostgreSQL settings frame: ShowSettings and ReadSettings copy a TConnectionPostgre's
 * settings to and from the controls. The database box lists the server's databases when it opens.
 * The listing goes through the driver the frame was made for: the frame's settings are read into
 * it, then it connects, reads the names and disconnects.
 */
#include "ConnectionPostgreFrame.h"

#include "ConnectionPostgre.h"
#include "Format.h"
#include "dsMsgBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace vornal {

// driver_ is held by reference, so the driver must outlive the frame.
TConnectionPostgreFrame::TConnectionPostgreFrame(TConnectionPostgre& driver, QWidget* parent)
    : QWidget(parent),
      eHost(new QComboBox),
      ePort(new QLineEdit(QString::number(TConnectionPostgre::DefaultPort))),
      eUserName(new QLineEdit),
      ePassword(new QLineEdit),
      cbSavePassword(new QCheckBox(QStringLiteral("Save password"))),
      eDatabase(new TDropDownComboBox),
      eSchema(new QLineEdit),
      driver_(driver)
{
    resize(500, 263);
    eHost->setObjectName(QStringLiteral("eHost"));
    eHost->setEditable(true);
    ePort->setObjectName(QStringLiteral("ePort"));
    eUserName->setObjectName(QStringLiteral("eUserName"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    eDatabase->setEditable(true);
    // Typed names are not added to the list, which holds only the names read from the server.
    eDatabase->setInsertPolicy(QComboBox::NoInsert);
    // Opening the list first fills it from the server.
    eDatabase->OnDropDown = [this] { eDatabaseDropDown(); };
    eSchema->setObjectName(QStringLiteral("eSchema"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    const auto addRow = [grid](int row, const QString& caption, QWidget* edit) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addRow(1, QStringLiteral("&Host:"), eHost);
    addRow(2, QStringLiteral("&Port:"), ePort);
    addRow(3, QStringLiteral("&Username:"), eUserName);
    addRow(4, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 4, 2);
    addRow(5, QStringLiteral("&Database:"), eDatabase);
    addRow(6, QStringLiteral("Schema:"), eSchema);
    grid->setRowStretch(7, 1);
}

void TConnectionPostgreFrame::ReadSettings(TConnection& connection) const
{
    auto& pg = dynamic_cast<TConnectionPostgre&>(connection);
    // The host and database are combo boxes, so their typed text is read as currentText.
    pg.Server = eHost->currentText();
    const qint64 port = StrToInt(ePort->text());
    if (port < std::numeric_limits<int>::min() || port > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(ePort->text()));
    pg.Port = int(port);
    pg.Database = eDatabase->currentText();
    pg.Schema = eSchema->text();
    pg.UserName = eUserName->text();
    pg.Password.Plain = ePassword->text();
    pg.Password.Save = cbSavePassword->isChecked();
}

void TConnectionPostgreFrame::ShowSettings(const TConnection& connection)
{
    const auto& pg = dynamic_cast<const TConnectionPostgre&>(connection);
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
    const QString typed = eDatabase->currentText();
    // Clearing the box also clears its edit text, so the typed name is put back at once.
    eDatabase->clear();
    eDatabase->setEditText(typed);
    QStringList names;
    try {
        // The driver's own settings are overwritten with what the frame shows before it connects.
        driver_.ReadFromFrame(*this);
        // With no database chosen yet the list comes through the maintenance database.
        if (driver_.Database.isEmpty())
            driver_.Database = QStringLiteral("postgres");
        driver_.Connect();
        names = driver_.GetDatabaseNames();
        driver_.Disconnect();
    } catch (const EAbort&) {
        driver_.Disconnect();
        return;
    } catch (const Exception& e) {
        driver_.Disconnect();
        ShowError(e.message());
        return;
    }
    // Adding items to the emptied box makes the first name current, so the typed text is restored
    // afterwards.
    eDatabase->addItems(names);
    eDatabase->setEditText(typed);
}

} // namespace vornal
