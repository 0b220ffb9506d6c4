/*
 * Settings frame of the TConnectionBDE driver. It holds one database name, typed or picked with a
 * folder chooser, which ShowSettings and ReadSettings copy to and from DatabaseName.
 */
#include "ConnectionBDEFrame.h"

#include "ConnectionBDE.h"
#include "FrameLayout.h"
#include "dsFileUtils.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vornal {

TConnectionBDEFrame::TConnectionBDEFrame(QWidget* parent)
    : QWidget(parent),
      ChooseFolder([](const QString& title, const QString& root, QString& folder) {
          return BrowseForFolder(title, root, folder, false);
      }),
      eDatabaseName(new QLineEdit), btnDatabaseName(new QPushButton(QStringLiteral("...")))
{
    resize(512, 347);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Database"));
    grid->addWidget(eDatabaseName, 1, 0, 1, 2);
    grid->addWidget(btnDatabaseName, 1, 2);
    grid->setRowStretch(2, 1);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionBDEFrame::btnDatabaseNameClick);
}

void TConnectionBDEFrame::ReadSettings(TConnection& connection) const
{
    dynamic_cast<TConnectionBDE&>(connection).DatabaseName = eDatabaseName->text();
}

void TConnectionBDEFrame::ShowSettings(const TConnection& connection)
{
    eDatabaseName->setText(dynamic_cast<const TConnectionBDE&>(connection).DatabaseName);
}

void TConnectionBDEFrame::btnDatabaseNameClick()
{
    QString folder = eDatabaseName->text();
    // The typed text serves as both the root and the starting folder. ChooseFolder writes its
    // result into folder, and returning false leaves the edit as it was.
    if (!ChooseFolder(QStringLiteral("Set DatabaseName"), folder, folder))
        return;
    // Strips trailing slashes and backslashes, so "/data/tables//" becomes "/data/tables". A lone
    // "/" is kept because the size must stay above 1.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    eDatabaseName->setText(folder);
}

} // namespace vornal
