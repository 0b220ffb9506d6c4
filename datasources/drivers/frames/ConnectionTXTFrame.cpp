/*
 * The text-file driver's settings frame, and the step that turns a finished import wizard into a
 * table. ReadSettings and ShowSettings move only the folder. Add and Delete change the driver's
 * table list at once, and RefreshTableList rebuilds the list widget from it, so list row i shows
 * driver table i. Add takes a file through ChooseFile, checks that it lies in the folder and runs
 * the wizard through ShowWizard; both are replaceable functions.
 */
#include "ConnectionTXTFrame.h"

#include "ConnectionTXT.h"
#include "EventGuard.h"
#include "FTxtWizard.h"
#include "FrameLayout.h"
#include "dsFileUtils.h"
#include "dsMsgBox.h"
#include "dsTxtWizard.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vornal {

namespace {

// The wizard's type list in its order.
constexpr TTxtDataType kWizardTypes[] = {tdtString, tdtInteger, tdtFloat, tdtFloat, tdtBool, tdtDate, tdtTime};

// A folder as the file system names it, so that two spellings of one folder
// compare equal; letter case counts.
QString CanonicalFolder(const QString& folder)
{
    // canonicalFilePath is empty for a folder that does not exist, and the absolute path is used
    // then.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical);
}

} // namespace

void TableFromWizard(const TTxtImportWizardForm& wizard, const QString& fileName, TTxtTable& table)
{
    table.FileName = fileName;
    table.FileType = wizard.rbDelimited->isChecked() ? tftDelimiter : tftFixed;
    // Fixed-width files, and delimited ones with no delimiter chosen or typed, keep a null
    // delimiter.
    table.Delimiter = QChar(0);
    if (table.FileType == tftDelimiter) {
        // The radio buttons win over the typed delimiter, of which only the first character
        // counts.
        if (wizard.rbTab->isChecked())
            table.Delimiter = u'\t';
        else if (wizard.rbSemicolon->isChecked())
            table.Delimiter = u';';
        else if (wizard.rbComma->isChecked())
            table.Delimiter = u',';
        else if (!wizard.eDelimiter->text().isEmpty())
            table.Delimiter = wizard.eDelimiter->text().at(0);
    }
    table.Options = wizard.cbHeader->isChecked() ? TTxtFileOptions{tfoHeader} : TTxtFileOptions{};
    table.FloatFormat = wizard.FloatFormat;
    table.ThousandSeparator = wizard.ThousandSeparator;
    table.DecimalSeparator = wizard.DecimalSeparator;
    table.DateFormat = wizard.DateFormat;
    table.EmptyDate = wizard.EmptyDate;
    table.TimeFormat = wizard.TimeFormat;
    table.EmptyTime = wizard.EmptyTime;
    table.BoolTrue = wizard.BoolTrue;
    table.BoolFalse = wizard.BoolFalse;
    table.TrimStrings = wizard.TrimStrings;
    table.CsvFormat = wizard.GetCsvFormat();
    table.Fields()->Clear();
    for (const TTxtColumn& column : wizard.Preview->Rules.Columns) {
        // Wizard type indexes map through kWizardTypes: index 3 gives tdtFloat like index 2, and
        // an index of 7 or more gives tdtString.
        const TTxtDataType type = column.DataType < std::size(kWizardTypes) ? kWizardTypes[column.DataType] : tdtString;
        table.Fields()->Add(column.Name, type, column.Width);
    }
}

// ChooseFile and ShowWizard default to the real file dialog and the modal wizard.
TConnectionTXTFrame::TConnectionTXTFrame(TConnectionTXT& driver, QWidget* parent)
    : QWidget(parent),
      ChooseFile([](QWidget* owner, const QString& startFolder) {
          return ChooseExistingFile(owner, startFolder, QStringLiteral("All files (*.txt *.csv)"));
      }),
      ShowWizard([](TTxtImportWizardForm& wizard) { return wizard.exec() == QDialog::Accepted; }),
      eDatabase(new QLineEdit), btnDatabaseName(new QPushButton(QStringLiteral("..."))), eTables(new QListWidget),
      btnAdd(new QPushButton(QStringLiteral("&Add"))), btnDelete(new QPushButton(QStringLiteral("&Delete"))),
      driver_(driver)
{
    resize(512, 263);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    eTables->setObjectName(QStringLiteral("eTables"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));

    auto* grid = new QGridLayout(this);
    AddFrameHeading(*grid, QStringLiteral("Definition"));
    AddFrameRow(*grid, 1, QStringLiteral("&Database:"), eDatabase);
    grid->addWidget(btnDatabaseName, 1, 2);
    AddFrameRow(*grid, 2, QStringLiteral("Tables:"), eTables);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 2);
    grid->setRowStretch(2, 1);

    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionTXTFrame::btnDatabaseNameClick);
    // btnAddClick rethrows what the wizard raises; the click reaches it through RunGuarded.
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnAddClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, &TConnectionTXTFrame::btnDeleteClick);
}

void TConnectionTXTFrame::ReadSettings(TConnection& connection) const
{
    dynamic_cast<TConnectionTXT&>(connection).Database = eDatabase->text();
}

void TConnectionTXTFrame::ShowSettings(const TConnection& connection)
{
    eDatabase->setText(dynamic_cast<const TConnectionTXT&>(connection).Database);
    // The table list is read from the frame's own driver, not from connection.
    RefreshTableList();
}

void TConnectionTXTFrame::btnDatabaseNameClick()
{
    QString folder = eDatabase->text();
    if (!BrowseForFolder(QStringLiteral("Select folder"), QString(), folder, false))
        return;
    // The chosen folder gets a trailing slash.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    eDatabase->setText(folder);
}

void TConnectionTXTFrame::btnAddClick()
{
    // Macros in the typed folder are expanded and backslashes are turned into slashes before the
    // folder starts the chooser and is compared.
    const QString folder = driver_.ExpandMacros(eDatabase->text()).replace(u'\\', u'/');
    const QString chosen = ChooseFile(this, folder);
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // Folders are compared after canonicalising, so a link or a relative spelling of the folder
    // matches; letter case still counts.
    if (CanonicalFolder(file.absolutePath()) != CanonicalFolder(folder)) {
        ShowError(QStringLiteral("Table must be in the same folder as defined for a database."));
        return;
    }
    // The wait cursor stays on while the wizard is built and until it closes.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TTxtImportWizardForm> wizard;
    bool accepted = false;
    try {
        wizard = std::make_unique<TTxtImportWizardForm>();
        wizard->FileName = file.absoluteFilePath();
        accepted = ShowWizard(*wizard);
    } catch (...) {
        // Every stacked override cursor is popped, on failure before rethrowing just as on
        // success.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        throw;
    }
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (accepted)
        TableFromWizard(*wizard, file.fileName(), *driver_.Tables()->Add());
    RefreshTableList();
}

void TConnectionTXTFrame::btnDeleteClick()
{
    const int row = eTables->currentRow();
    // The list row serves as the index into the driver's tables, and it is checked against their
    // count first.
    if (row < 0 || row >= driver_.Tables()->Count() || !AskYesNo(QStringLiteral("Delete selected table?")))
        return;
    driver_.Tables()->Delete(row);
    RefreshTableList();
}

void TConnectionTXTFrame::RefreshTableList()
{
    eTables->clear();
    for (int i = 0; i < driver_.Tables()->Count(); ++i)
        eTables->addItem(driver_.Tables()->Items(i)->TableName());
}

} // namespace vornal
