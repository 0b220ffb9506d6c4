#pragma once
// Settings frame of the text-file driver: the folder and the list of tables,
// which Add defines through the text import wizard and Delete removes.
#include "FolderTablesFrame.h"

namespace vornal {

class TConnectionTXT;
class TTxtImportWizardForm;
class TTxtTable;

// The table a finished wizard describes for the file fileName (without folder).
void TableFromWizard(const TTxtImportWizardForm& wizard, const QString& fileName, TTxtTable& table);

class TConnectionTXTFrame : public TFolderTablesFrame {
public:
    explicit TConnectionTXTFrame(TConnectionTXT& driver, QWidget* parent = nullptr);

    // Shows the wizard modally: true on OK (tests put their own here).
    std::function<bool(TTxtImportWizardForm& wizard)> ShowWizard;

protected:
    void AddTable(const QFileInfo& file) override;
    void DeleteTable(int index) override;

private:
    TConnectionTXT& driver_;
};

} // namespace vornal
