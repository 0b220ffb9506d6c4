/*
 * Builds the Url wizard by adding one page to the item wizard's pages, holding a URL line edit in
 * a form row whose "&URL:" label makes U its mnemonic.
 */
#include "FWizardUrl.h"

#include <QFormLayout>
#include <QLineEdit>

namespace vornal::desktop {

TUrlWizardForm::TUrlWizardForm(QWidget* parent) : TItemWizardForm(parent)
{
    setWindowTitle(QStringLiteral("Url wizard"));
    tabUrl = AddPage(QStringLiteral("tabUrl"));
    eUrl = new QLineEdit;
    eUrl->setObjectName(QStringLiteral("eUrl"));
    auto* layout = new QFormLayout(tabUrl);
    layout->addRow(QStringLiteral("&URL:"), eUrl);
}

} // namespace vornal::desktop
