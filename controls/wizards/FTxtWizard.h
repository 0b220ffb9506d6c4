#pragma once
// The text import wizard: on a chosen file, whether it is delimited or of
// fixed width, has a header line and its encoding (page 1), its delimiter or column breaks
// (page 2), and each column's name, type and size (page 3), with the number,
// date, time and Boolean formats in "Advanced settings". The caller sets
// FileName, shows it modally and reads the choices back on OK.
#include "FWizard.h"
#include "dsTextFormats.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace vornal {

class TTxtWizard;
class TTxtImportWizardAdvancedForm;

class TTxtImportWizardForm : public TWizardForm {
public:
    explicit TTxtImportWizardForm(QWidget* parent = nullptr);
    ~TTxtImportWizardForm() override;

    QString FileName;

    // The formats of the table (Formats), read back after OK.
    QString FloatFormat = QStringLiteral("#0.00");
    TTextValueFormats Formats;
    bool TrimStrings = false;
    bool GetCsvFormat() const;

    TTxtWizard* Preview = nullptr;
    QScrollBar* FHorzBar = nullptr;
    QScrollBar* FVertBar = nullptr;
    // Page 1.
    QRadioButton* rbDelimited = nullptr;
    QRadioButton* rbFixed = nullptr;
    QCheckBox* cbHeader = nullptr;
    // The encoding the preview was read in; choosing another reads it again.
    QComboBox* cbEncoding = nullptr;
    // Page 2.
    QWidget* TabSheet2 = nullptr;
    QWidget* pDelimited = nullptr;
    QRadioButton* rbTab = nullptr;
    QRadioButton* rbSemicolon = nullptr;
    QRadioButton* rbComma = nullptr;
    QRadioButton* rbOther = nullptr;
    QLineEdit* eDelimiter = nullptr;
    QWidget* pFixed = nullptr;
    // Page 3.
    QWidget* TabSheet3 = nullptr;
    QLineEdit* eFieldName = nullptr;
    QComboBox* eDataType = nullptr;
    QLabel* lblSize = nullptr;
    QLineEdit* eSize = nullptr;
    QPushButton* btnAdvanced = nullptr;

    // Shows the advanced settings modally: true on OK (tests put their own here).
    std::function<bool(TTxtImportWizardAdvancedForm& form)> ShowAdvanced;

    // The handlers of the controls.
    void rbOtherClick();
    void cbEncodingChange();
    void eFieldNameChange();
    void eDataTypeChange();
    void eSizeChange();
    void btnAdvancedClick();
    void ShowColumn();

protected:
    void InitWizard() override;
    void PageChanging(int OldPage, int NewPage, bool Forward) override;
    void PageChanged(int OldPage, int NewPage, bool Forward) override;

private:
    void MoveControls(int PageNo);
    void UpdateSizeVisibility();
    // The file read into the preview in encoding (empty: as it looks).
    void LoadPreview(const QString& encoding);

    QWidget* previewBox_ = nullptr;
    // Set while the editors show a column, so that their change handlers keep still.
    bool showing_ = false;
};

} // namespace vornal
