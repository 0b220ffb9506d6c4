#pragma once
// Settings frame of the text-file driver: the folder (typed or chosen with
// "...") and the list of tables, which Add defines through the text import
// wizard and Delete removes. The frame edits the tables of the driver it was
// made for directly; the folder is read back with the other settings.
#include "ConnectionFrame.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vornal {

class TConnectionTXT;
class TTxtImportWizardForm;
class TTxtTable;

// The table a finished wizard describes for the file fileName (without folder).
void TableFromWizard(const TTxtImportWizardForm& wizard, const QString& fileName, TTxtTable& table);

class TConnectionTXTFrame : public QWidget, public IConnectionFrame {
public:
    explicit TConnectionTXTFrame(TConnectionTXT& driver, QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "...": the folder dialog, starting at the typed folder.
    void btnDatabaseNameClick();
    // A file of the folder, described with the wizard, becomes a table.
    void btnAddClick();
    // The selected table, after asking.
    void btnDeleteClick();
    void RefreshTableList();

    // The file chooser (tests put their own here): the chosen file's full
    // name, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& startFolder)> ChooseFile;
    // Shows the wizard modally: true on OK (tests put their own here).
    std::function<bool(TTxtImportWizardForm& wizard)> ShowWizard;

    QLineEdit* eDatabase;
    QPushButton* btnDatabaseName;
    QListWidget* eTables;
    QPushButton* btnAdd;
    QPushButton* btnDelete;

private:
    TConnectionTXT& driver_;
};

} // namespace vornal
