#pragma once
// Settings frame of the XML driver: the folder and the list of tables, which
// Add describes through the XML import wizard and Delete removes.
#include "FolderTablesFrame.h"

namespace vornal {

class TConnectionXML;
class TXmlImportWizardForm;
class TXmlTable;

// The table a finished wizard describes for the file fileName (without folder).
void TableFromWizard(const TXmlImportWizardForm& wizard, const QString& fileName, TXmlTable& table);

class TConnectionXMLFrame : public TFolderTablesFrame {
public:
    explicit TConnectionXMLFrame(TConnectionXML& driver, QWidget* parent = nullptr);

    // Shows the wizard modally: true on OK (tests put their own here).
    std::function<bool(TXmlImportWizardForm& wizard)> ShowWizard;

protected:
    // The wizard reads the file first: a file it cannot read shows its
    // message and adds nothing.
    void AddTable(const QFileInfo& file) override;
    void DeleteTable(int index) override;

private:
    TConnectionXML& driver_;
};

} // namespace vornal
