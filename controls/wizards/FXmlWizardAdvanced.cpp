/*
 * Builds the XML import wizard's advanced settings dialog: eight line edits from AdvancedEdit,
 * placed two to a tab on four tabs for numbers, date, time and Boolean texts, with the tab widget
 * then laid out by LayOutAdvancedDialog.
 */
#include "FXmlWizardAdvanced.h"

#include "AdvancedSettingsPages.h"

#include <QLineEdit>
#include <QTabWidget>

namespace vornal {

TXmlImportWizardAdvancedForm::TXmlImportWizardAdvancedForm(QWidget* parent) : QDialog(parent)
{
    Pages = new QTabWidget;
    // The edits are made before any page, because each AddAdvancedPage call takes label and edit
    // pairs that must already exist.
    eThousandSep = AdvancedEdit("eThousandSep", true);
    eDecimalSep = AdvancedEdit("eDecimalSep", true);
    eDateFormat = AdvancedEdit("eDateFormat");
    eEmptyDate = AdvancedEdit("eEmptyDate");
    eTimeFormat = AdvancedEdit("eTimeFormat");
    eEmptyTime = AdvancedEdit("eEmptyTime");
    eTrue = AdvancedEdit("eTrue");
    eFalse = AdvancedEdit("eFalse");
    AddAdvancedPage(*Pages, QStringLiteral("Numbers"),
                    {{"&Thousand Separator:", eThousandSep}, {"&Decimal Separator:", eDecimalSep}});
    AddAdvancedPage(*Pages, QStringLiteral("Date"), {{"Date &Format:", eDateFormat}, {"&Empty Date:", eEmptyDate}});
    AddAdvancedPage(*Pages, QStringLiteral("Time"), {{"&Time Format:", eTimeFormat}, {"E&mpty Time:", eEmptyTime}});
    AddAdvancedPage(*Pages, QStringLiteral("Bool"), {{"T&rue Value:", eTrue}, {"F&alse Value:", eFalse}});
    LayOutAdvancedDialog(*this, Pages);
}

} // namespace vornal
