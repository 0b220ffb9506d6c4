/*
 * Builds text-file table definitions from the text import wizard and manages them through the
 * folder frame. TConnectionTXTFrame supplies the two hooks TFolderTablesFrame calls. AddTable runs
 * the wizard on the chosen file and, on OK, appends a new table to the driver and fills it with
 * TableFromWizard. DeleteTable removes a table by index from the driver's list.
 */
#include "ConnectionTXTFrame.h"

#include "CodePage.h"
#include "ConnectionTXT.h"
#include "FTxtWizard.h"
#include "dsTxtWizard.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace vornal {

namespace {

// The wizard's type list in its order.
constexpr TTxtDataType kWizardTypes[] = {tdtString, tdtInteger, tdtFloat, tdtFloat, tdtBool, tdtDate, tdtTime};

} // namespace

void TableFromWizard(const TTxtImportWizardForm& wizard, const QString& fileName, TTxtTable& table)
{
    table.FileName = fileName;
    table.FileType = wizard.rbDelimited->isChecked() ? tftDelimiter : tftFixed;
    // The delimiter starts as a null character, which fixed-width files keep.
    table.Delimiter = QChar(0);
    if (table.FileType == tftDelimiter) {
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
    // Assigns only the TTextValueFormats base part of the table from the wizard's formats.
    static_cast<TTextValueFormats&>(table) = wizard.Formats;
    table.TrimStrings = wizard.TrimStrings;
    table.CsvFormat = wizard.GetCsvFormat();
    const QString& encoding = wizard.Preview->Rules.Encoding;
    // An encoding equal, ignoring case, to what ProcessCodePage returns is stored as empty; any
    // other encoding is stored as given.
    table.Encoding = encoding.compare(ProcessCodePage(), Qt::CaseInsensitive) == 0 ? QString() : encoding;
    // Old fields are cleared first, so a replaced definition keeps none of its previous columns.
    table.Fields()->Clear();
    for (const TTxtColumn& column : wizard.Preview->Rules.Columns) {
        // Both index 2 and index 3 map to tdtFloat. An index of 7 or more falls outside
        // kWizardTypes and becomes tdtString.
        const TTxtDataType type = column.DataType < std::size(kWizardTypes) ? kWizardTypes[column.DataType] : tdtString;
        table.Fields()->Add(column.Name, type, column.Width);
    }
}

TConnectionTXTFrame::TConnectionTXTFrame(TConnectionTXT& driver, QWidget* parent)
    : TFolderTablesFrame(driver, QStringLiteral("Definition"), QStringLiteral("&Database:"),
                         QStringLiteral("All files (*.txt *.csv)"), parent),
      ShowWizard([](TTxtImportWizardForm& wizard) { return wizard.exec() == QDialog::Accepted; }), driver_(driver)
{
}

void TConnectionTXTFrame::AddTable(const QFileInfo& file)
{
    TTxtImportWizardForm wizard(this);
    wizard.FileName = file.absoluteFilePath();
    if (ShowWizard(wizard))
        TableFromWizard(wizard, file.fileName(), *driver_.Tables()->Add());
}

void TConnectionTXTFrame::DeleteTable(int index)
{
    driver_.Tables()->Delete(index);
}

} // namespace vornal
