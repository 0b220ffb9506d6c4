/*
 * Settings frame for the TConnectionABS driver: a database file name with a "..." chooser, a
 * password, and whether to save it. ShowSettings copies the driver's fields into the widgets and
 * ReadSettings copies them back. Both cast the connection to TConnectionABS by reference, so any
 * other driver class throws std::bad_cast.
 */
#include "ConnectionABSFrame.h"

#include "ConnectionABS.h"
#include "FrameLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vornal {

// ChooseFile defaults to the open-file dialog filtered to .abs files, and it can be replaced
// before "..." is clicked.
TConnectionABSFrame::TConnectionABSFrame(QWidget* parent)
    : QWidget(parent),
      ChooseFile([](QWidget* owner, const QString& startName) {
          return ChooseExistingFile(owner, startName,
                                    QStringLiteral("Absolute Database Files (*.abs);;All Files (*.*)"));
      }),
      eDatabaseName(new QLineEdit), btnDatabaseName(new QPushButton(QStringLiteral("..."))),
      ePassword(new QLineEdit), cbSavePassword(new QCheckBox(QStringLiteral("Sa&ve password")))
{
    resize(512, 347);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));

    // The rows below start at 1, under the heading. The file name spans columns 0 and 1, with the
    // button in column 2, and the stretch on row 4 keeps the rows packed at the top.
    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    grid->addWidget(eDatabaseName, 1, 0, 1, 2);
    grid->addWidget(btnDatabaseName, 1, 2);
    AddFrameRow(*grid, 2, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 3, 1);
    grid->setRowStretch(4, 1);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionABSFrame::btnDatabaseNameClick);
}

void TConnectionABSFrame::ReadSettings(TConnection& connection) const
{
    auto& abs = dynamic_cast<TConnectionABS&>(connection);
    abs.DatabaseName = eDatabaseName->text();
    // Plain takes the typed text whether or not Save is checked.
    abs.Password.Plain = ePassword->text();
    abs.Password.Save = cbSavePassword->isChecked();
}

void TConnectionABSFrame::ShowSettings(const TConnection& connection)
{
    const auto& abs = dynamic_cast<const TConnectionABS&>(connection);
    eDatabaseName->setText(abs.DatabaseName);
    ePassword->setText(abs.Password.Plain);
    cbSavePassword->setChecked(abs.Password.Save);
}

void TConnectionABSFrame::btnDatabaseNameClick()
{
    // An empty result from the chooser means it was cancelled, and the typed name is left as it
    // is.
    const QString chosen = ChooseFile(this, eDatabaseName->text());
    if (!chosen.isEmpty())
        eDatabaseName->setText(chosen);
}

} // namespace vornal
