/*
 * Builds the export dialog and runs an export when OK is pressed. The checked radio button picks
 * the format and its save-dialog extension and filter, the save dialog picks the file, and the
 * grid in Grid is turned into an export table and written to that file. File dialogs come from the
 * caller or, when none is passed, from a desktop implementation the form owns. The OK handler's
 * work runs inside RunGuarded, and the dialog is accepted only after the write returns without
 * raising.
 */
#include "FExport.h"

#include "ActionGuard.h"
#include "DBGridEh.h"
#include "Exception.h"
#include "FileDialogs.h"
#include "OpenDocument.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vornal {

TExportForm::TExportForm(QWidget* Parent, desktop::IFileDialogs* FileDialogs)
    : QDialog(Parent), fileDialogs_(FileDialogs)
{
    // A null FileDialogs makes the form create its own dialogs; fileDialogs_ then points into
    // ownDialogs_, which lives as long as the form.
    if (!fileDialogs_) {
        ownDialogs_ = std::make_unique<desktop::TQtFileDialogs>();
        fileDialogs_ = ownDialogs_.get();
    }
    setWindowTitle(QStringLiteral("Export"));
    setFixedSize(275, 263);

    rbCSV = new QRadioButton(QStringLiteral("Delimited"), this);
    eDelimiter = new QLineEdit(QStringLiteral(";"), this);
    // Limits the delimiter to a single character, because only one character is used as the
    // separator.
    eDelimiter->setMaxLength(1);
    eDelimiter->setFixedWidth(30);
    rbTEXT = new QRadioButton(QStringLiteral("Fixed length"), this);
    rbXLS = new QRadioButton(QStringLiteral("Excel"), this);
    rbRTF = new QRadioButton(QStringLiteral("Word"), this);
    rbHTML = new QRadioButton(QStringLiteral("Html"), this);
    rbXML = new QRadioButton(QStringLiteral("XML"), this);
    cbOpen = new QCheckBox(QStringLiteral("Open file after export"), this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Delimited is checked at start, which matches SelectedFormat's fallback and leaves the
    // delimiter field enabled.
    rbCSV->setChecked(true);

    auto* formats = new QGridLayout;
    formats->addWidget(rbCSV, 0, 0);
    formats->addWidget(eDelimiter, 0, 1, Qt::AlignLeft);
    int row = 1;
    // The other formats fill rows 1 to 5 of column 0, below the delimited row and its delimiter
    // field.
    for (QRadioButton* button : {rbTEXT, rbXLS, rbRTF, rbHTML, rbXML})
        formats->addWidget(button, row++, 0);
    formats->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(formats);
    layout->addWidget(cbOpen);
    layout->addStretch();
    layout->addLayout(buttons);

    // toggled passes the checked state straight to setEnabled, so the delimiter can be edited only
    // while Delimited is checked.
    connect(rbCSV, &QRadioButton::toggled, eDelimiter, &QLineEdit::setEnabled);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TExportForm::~TExportForm() = default;

// Tests the buttons in a fixed order and falls back to Delimited when none of the others is
// checked. For example, rbXLS gives Excel, "xls" and "XLS files (*.xls)".
TExportForm::TFormatChoice TExportForm::SelectedFormat() const
{
    if (rbTEXT->isChecked())
        return {TExportFormat::FixedLength, QStringLiteral("txt"), QStringLiteral("TXT files (*.txt)")};
    if (rbXLS->isChecked())
        return {TExportFormat::Excel, QStringLiteral("xls"), QStringLiteral("XLS files (*.xls)")};
    if (rbRTF->isChecked())
        return {TExportFormat::Word, QStringLiteral("rtf"), QStringLiteral("RTF files (*.rtf)")};
    if (rbHTML->isChecked())
        return {TExportFormat::Html, QStringLiteral("htm"), QStringLiteral("HTML files (*.htm)")};
    if (rbXML->isChecked())
        return {TExportFormat::Xml, QStringLiteral("xml"), QStringLiteral("XML files (*.xml)")};
    return {TExportFormat::Delimited, QStringLiteral("csv"), QStringLiteral("CSV files (*.csv)")};
}

void TExportForm::btnOkClick()
{
    desktop::RunGuarded([this] {
        const TFormatChoice choice = SelectedFormat();
        const QString fileName = fileDialogs_->GetSaveFileName(this, choice.Filter, choice.DefaultExt);
        // An empty name, as from a cancelled save dialog, ends the handler before the grid is
        // checked.
        if (fileName.isEmpty())
            return; // the dialog stays open
        // The wait cursor lasts until the lambda returns or throws, so it covers reading the grid
        // and writing the file.
        desktop::TWaitCursor wait;
        // This check comes after the file is chosen, so a missing grid is reported only once a
        // name has been picked.
        if (!Grid)
            throw Exception(QStringLiteral("Grid not assigned."));
        TExportTable table = GridExportTable(*Grid);
        const QString delimiter = eDelimiter->text();
        // An empty delimiter field gives the default separator ';'.
        ExportTableToFile(table, choice.Format, fileName,
                          delimiter.isEmpty() ? kDefaultExportSeparator : delimiter.at(0));
        // The file is opened only after ExportTableToFile has returned, so a failed write opens
        // nothing.
        if (cbOpen->isChecked())
            desktop::OpenDocument(fileName);
        accept();
    });
}

} // namespace vornal
