/*
 * Base frame for connections whose tables are files in one folder, with a folder field, a table
 * list and Add and Delete buttons. Subclasses supply AddTable and DeleteTable. This class picks
 * the file, checks that it lies in the database folder and handles a table name that is already
 * defined. After each change it reloads the list from the driver's table names. ReadSettings and
 * ShowSettings move only the folder, and ShowSettings also reloads the list.
 */
#include "FolderTablesFrame.h"

#include "EventGuard.h"
#include "FolderConnection.h"
#include "FrameLayout.h"
#include "dsFileUtils.h"
#include "dsMsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornal {

namespace {

// A folder as the file system names it, so that two spellings of one folder
// compare equal; letter case counts.
QString CanonicalFolder(const QString& folder)
{
    // canonicalFilePath resolves links, "." and ".." but returns empty for a path that does not
    // exist, so the absolute path is used in that case.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical);
}

} // namespace

TFolderTablesFrame::TFolderTablesFrame(TFolderConnection& driver, const QString& heading,
                                       const QString& databaseCaption, const QString& filter, QWidget* parent)
    : QWidget(parent),
      ChooseFile([filter](QWidget* owner, const QString& startFolder) {
          return ChooseExistingFile(owner, startFolder, filter);
      }),
      eDatabase(new QLineEdit), btnDatabaseName(new QPushButton(QStringLiteral("..."))), eTables(new QListWidget),
      btnAdd(new QPushButton(QStringLiteral("&Add"))), btnDelete(new QPushButton(QStringLiteral("De&lete"))),
      driver_(driver)
{
    resize(512, 263);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    eTables->setObjectName(QStringLiteral("eTables"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, heading);
    AddFrameRow(*grid, 1, databaseCaption, eDatabase);
    grid->addWidget(btnDatabaseName, 1, 2);
    AddFrameRow(*grid, 2, QStringLiteral("Ta&bles:"), eTables);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 2);
    grid->setRowStretch(2, 1);

    connect(btnDatabaseName, &QPushButton::clicked, this, &TFolderTablesFrame::btnDatabaseNameClick);
    // Add alone is wrapped in RunGuarded, which receives any exception btnAddClick lets through.
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnAddClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, &TFolderTablesFrame::btnDeleteClick);
}

void TFolderTablesFrame::ReadSettings(TConnection& connection) const
{
    dynamic_cast<TFolderConnection&>(connection).Database = eDatabase->text();
}

void TFolderTablesFrame::ShowSettings(const TConnection& connection)
{
    eDatabase->setText(dynamic_cast<const TFolderConnection&>(connection).Database);
    RefreshTableList();
}

void TFolderTablesFrame::btnDatabaseNameClick()
{
    QString folder = eDatabase->text();
    if (!BrowseForFolder(QStringLiteral("Select folder"), QString(), folder, false))
        return;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    eDatabase->setText(folder);
}

void TFolderTablesFrame::btnAddClick()
{
    const QString typed = eDatabase->text().trimmed();
    // Macros are expanded and backslashes turned into slashes before the folders are compared; for
    // example, "C:\data" becomes "C:/data".
    const QString folder = driver_.ExpandMacros(typed).replace(u'\\', u'/');
    // With no folder typed, the chooser gets an empty start; otherwise it starts at the expanded
    // folder's absolute path.
    const QString chosen = ChooseFile(this, typed.isEmpty() ? QString() : QDir(folder).absolutePath());
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // No folder yet: the file's folder becomes the database's.
    if (typed.isEmpty())
        eDatabase->setText(file.absolutePath() + u'/');
    else if (CanonicalFolder(file.absolutePath()) != CanonicalFolder(folder)) {
        ShowError(QStringLiteral("Table must be in the same folder as defined for a database."));
        return;
    }
    // A second table of a name would never be reached: it replaces the first.
    const QString name = ExtractFileNameNoExt(file.fileName());
    const QStringList names = TableNames();
    int existing = -1;
    // The match ignores case, so "Orders" finds "ORDERS", and the loop stops at the first match.
    for (int i = 0; i < names.size() && existing < 0; ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            existing = i;
    if (existing >= 0 &&
        !AskYesNo(QStringLiteral("A table named %1 is defined already. Replace its definition?").arg(name)))
        return;
    // Comparing this count afterwards shows whether AddTable really appended a table, since it
    // adds none when the wizard is cancelled.
    const qsizetype before = names.size();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = [] {
        // Pops every override cursor on the stack, including any pushed inside AddTable, not only
        // the one set here.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    };
    try {
        AddTable(file);
    } catch (...) {
        // On failure the cursor is restored and the list redrawn before the exception goes on to
        // RunGuarded.
        restore();
        RefreshTableList();
        throw;
    }
    restore();
    // The old definition is removed only if a new one was appended; for example, with 3 tables
    // before, 4 after and a match at 1, index 1 is deleted. The new table sits at the end, so the
    // old one's index is unchanged.
    if (existing >= 0 && TableNames().size() > before)
        DeleteTable(existing);
    RefreshTableList();
}

void TFolderTablesFrame::btnDeleteClick()
{
    const int row = eTables->currentRow();
    // No selection gives -1, and a row past the driver's current table count is ignored, as is a
    // "No" answer.
    if (row < 0 || row >= TableNames().size() || !AskYesNo(QStringLiteral("Delete selected table?")))
        return;
    DeleteTable(row);
    RefreshTableList();
}

QStringList TFolderTablesFrame::TableNames() const
{
    QStringList names;
    // The names come from the driver on every call and are not cached, so the list always reflects
    // the driver's current tables.
    driver_.GetTableNames(names);
    return names;
}

void TFolderTablesFrame::RefreshTableList()
{
    eTables->clear();
    eTables->addItems(TableNames());
}

} // namespace vornal
