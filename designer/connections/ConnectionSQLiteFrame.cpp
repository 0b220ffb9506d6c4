/*
 * Edits a SQLite connection's database file name and text encoding, copied to and from a
 * TConnectionSQLite by ReadSettings and ShowSettings. Any other connection type throws
 * std::bad_cast. The "..." button runs ChooseFile, a replaceable function that by default opens a
 * file dialog offering *.db files first.
 */
#include "ConnectionSQLiteFrame.h"

#include "ConnectionSQLite.h"
#include "FrameLayout.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vornal {

TConnectionSQLiteFrame::TConnectionSQLiteFrame(QWidget* parent)
    : QWidget(parent),
      ChooseFile([](QWidget* owner, const QString& startName) {
          // Two filters separated by ";;": database files first, then all files.
          return ChooseExistingFile(owner, startName, QStringLiteral("Database Files (*.db);;All Files (*.*)"));
      }),
      eDatabaseName(new QLineEdit),
      btnDatabaseName(new QPushButton(QStringLiteral("..."))),
      eEncoding(new QLineEdit(QStringLiteral("UTF8")))
{
    resize(512, 347);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    eEncoding->setObjectName(QStringLiteral("eEncoding"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    // The name field spans columns 0 and 1, leaving column 2 for the "..." button.
    grid->addWidget(eDatabaseName, 1, 0, 1, 2);
    grid->addWidget(btnDatabaseName, 1, 2);
    AddFrameRow(*grid, 2, QStringLiteral("&Encoding:"), eEncoding);
    grid->setRowStretch(3, 1);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionSQLiteFrame::btnDatabaseNameClick);
}

void TConnectionSQLiteFrame::ReadSettings(TConnection& connection) const
{
    auto& sqlite = dynamic_cast<TConnectionSQLite&>(connection);
    sqlite.DatabaseName = eDatabaseName->text();
    sqlite.Encoding = eEncoding->text();
}

void TConnectionSQLiteFrame::ShowSettings(const TConnection& connection)
{
    const auto& sqlite = dynamic_cast<const TConnectionSQLite&>(connection);
    eDatabaseName->setText(sqlite.DatabaseName);
    eEncoding->setText(sqlite.Encoding);
}

void TConnectionSQLiteFrame::btnDatabaseNameClick()
{
    const QString chosen = ChooseFile(this, eDatabaseName->text());
    // An empty result means the dialog was cancelled, so the typed name is kept.
    if (!chosen.isEmpty())
        eDatabaseName->setText(chosen);
}

} // namespace vornal
