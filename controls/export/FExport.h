#pragma once
// The export dialog: the grid's rows to a delimited, fixed-length, Excel,
// Word, HTML or XML file chosen in a save dialog.
#include "GridExport.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vornal {

class TDBGridEh;

namespace desktop {
class IFileDialogs;
}

class TExportForm : public QDialog {
    Q_OBJECT
public:
    // Without file dialogs: the desktop's.
    explicit TExportForm(QWidget* Parent = nullptr, desktop::IFileDialogs* FileDialogs = nullptr);
    ~TExportForm() override;

    // The grid to export, set before the dialog is shown.
    TDBGridEh* Grid = nullptr;

    QRadioButton* rbCSV;
    QLineEdit* eDelimiter;
    QRadioButton* rbTEXT;
    QRadioButton* rbXLS;
    QRadioButton* rbRTF;
    QRadioButton* rbHTML;
    QRadioButton* rbXML;
    QCheckBox* cbOpen;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The save dialog's default extension and filter for the selected format.
    struct TFormatChoice {
        TExportFormat Format;
        QString DefaultExt;
        QString Filter;
    };
    TFormatChoice SelectedFormat() const;

private:
    void btnOkClick();

    std::unique_ptr<desktop::IFileDialogs> ownDialogs_;
    desktop::IFileDialogs* fileDialogs_;
};

} // namespace vornal
