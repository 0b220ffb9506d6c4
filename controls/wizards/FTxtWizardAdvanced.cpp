/*
 * Builds the text import wizard's advanced settings dialog. It creates each editor, groups them
 * into five tabs through AddAdvancedPage (numbers, date, time, Bool and other options), and then
 * lays the dialog out around Pages. The editors are public fields with object names, so the wizard
 * fills and reads them directly.
 */
#include "FTxtWizardAdvanced.h"

#include "AdvancedSettingsPages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

namespace vornal {

TTxtImportWizardAdvancedForm::TTxtImportWizardAdvancedForm(QWidget* parent) : QDialog(parent)
{
    Pages = new QTabWidget;
    eFloatFormat = AdvancedEdit("eFloatFormat");
    // Only the two separator edits pass true as AdvancedEdit's second argument.
    eThousandSep = AdvancedEdit("eThousandSep", true);
    eDecimalSep = AdvancedEdit("eDecimalSep", true);
    eDateFormat = AdvancedEdit("eDateFormat");
    eEmptyDate = AdvancedEdit("eEmptyDate");
    eTimeFormat = AdvancedEdit("eTimeFormat");
    eEmptyTime = AdvancedEdit("eEmptyTime");
    eTrue = AdvancedEdit("eTrue");
    eFalse = AdvancedEdit("eFalse");
    eCsvFormat = new QCheckBox(QStringLiteral("Use c&sv format"));
    eCsvFormat->setObjectName(QStringLiteral("eCsvFormat"));
    eTrimStr = new QCheckBox(QStringLiteral("Trim string &fields"));
    eTrimStr->setObjectName(QStringLiteral("eTrimStr"));

    AddAdvancedPage(*Pages, QStringLiteral("Numbers"),
                    {{"&Float Format:", eFloatFormat},
                     {"&Thousand Separator:", eThousandSep},
                     {"&Decimal Separator:", eDecimalSep}});
    AddAdvancedPage(*Pages, QStringLiteral("Date"), {{"Date &Format:", eDateFormat}, {"&Empty Date:", eEmptyDate}});
    AddAdvancedPage(*Pages, QStringLiteral("Time"), {{"&Time Format:", eTimeFormat}, {"E&mpty Time:", eEmptyTime}});
    AddAdvancedPage(*Pages, QStringLiteral("Bool"), {{"T&rue Value:", eTrue}, {"F&alse Value:", eFalse}});
    // The two checkboxes go in with no label text because each one carries its own caption and
    // mnemonic.
    AddAdvancedPage(*Pages, QStringLiteral("Other options"), {{nullptr, eCsvFormat}, {nullptr, eTrimStr}});
    LayOutAdvancedDialog(*this, Pages);
}

} // namespace vornal
