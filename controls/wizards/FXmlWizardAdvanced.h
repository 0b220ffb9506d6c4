#pragma once
// The XML import wizard's "Advanced settings": number separators, date and
// time masks with their empty texts, and the Boolean texts. The wizard fills
// it and reads it back on OK.
#include <QDialog>

class QLineEdit;
class QTabWidget;

namespace vornal {

class TXmlImportWizardAdvancedForm : public QDialog {
public:
    explicit TXmlImportWizardAdvancedForm(QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QLineEdit* eThousandSep = nullptr;
    QLineEdit* eDecimalSep = nullptr;
    QLineEdit* eDateFormat = nullptr;
    QLineEdit* eEmptyDate = nullptr;
    QLineEdit* eTimeFormat = nullptr;
    QLineEdit* eEmptyTime = nullptr;
    QLineEdit* eTrue = nullptr;
    QLineEdit* eFalse = nullptr;
};

} // namespace vornal
