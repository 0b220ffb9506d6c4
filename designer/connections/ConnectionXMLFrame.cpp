/*
 * Turns results of the XML import wizard into XML table definitions for the folder frame. AddTable
 * loads the chosen file into the wizard and shows it through ShowWizard. On OK it appends a table
 * to the driver and fills it with TableFromWizard. DeleteTable removes a table by index.
 */
#include "ConnectionXMLFrame.h"

#include "ConnectionXML.h"
#include "FXmlWizard.h"

#include <QCheckBox>
#include <QFileInfo>

namespace vornal {

void TableFromWizard(const TXmlImportWizardForm& wizard, const QString& fileName, TXmlTable& table)
{
    table.FileName = fileName;
    table.Root = wizard.GetRootPath();
    table.RecordNode = wizard.GetRecordNodePath();
    table.AttributesAsFields = wizard.cbAttributesAsFields->isChecked();
    table.ExpandNodeAsFields = wizard.cbExpandNodeAsFields->isChecked();
    // Only the TTextValueFormats part of the table is assigned from the wizard.
    static_cast<TTextValueFormats&>(table) = wizard.Formats;
    // Clearing first means a replaced definition keeps none of its old fields.
    table.Fields()->Clear();
    for (const TXmlColumn& column : wizard.Columns())
        table.Fields()->Add(column.Name, TTxtDataType(column.DataType), column.Size);
}

TConnectionXMLFrame::TConnectionXMLFrame(TConnectionXML& driver, QWidget* parent)
    : TFolderTablesFrame(driver, QStringLiteral("Database"), QStringLiteral("&Database name:"),
                         QStringLiteral("XML files (*.xml)"), parent),
      ShowWizard([](TXmlImportWizardForm& wizard) { return wizard.exec() == QDialog::Accepted; }), driver_(driver)
{
}

void TConnectionXMLFrame::AddTable(const QFileInfo& file)
{
    TXmlImportWizardForm wizard(this);
    wizard.LoadFile(file.absoluteFilePath());
    if (ShowWizard(wizard))
        TableFromWizard(wizard, file.fileName(), *driver_.Tables()->Add());
}

void TConnectionXMLFrame::DeleteTable(int index)
{
    driver_.Tables()->Delete(index);
}

} // namespace vornal
