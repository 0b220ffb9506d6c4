#pragma once
// The text import wizard's "Advanced settings": number, date, time and
// Boolean formats, CSV quoting and string trimming. The wizard fills it and
// reads it back on OK.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace vornal {

class TTxtImportWizardAdvancedForm : public QDialog {
public:
    explicit TTxtImportWizardAdvancedForm(QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QLineEdit* eFloatFormat = nullptr;
    QLineEdit* eThousandSep = nullptr;
    QLineEdit* eDecimalSep = nullptr;
    QLineEdit* eDateFormat = nullptr;
    QLineEdit* eEmptyDate = nullptr;
    QLineEdit* eTimeFormat = nullptr;
    QLineEdit* eEmptyTime = nullptr;
    QLineEdit* eTrue = nullptr;
    QLineEdit* eFalse = nullptr;
    QCheckBox* eCsvFormat = nullptr;
    QCheckBox* eTrimStr = nullptr;
};

} // namespace vornal
