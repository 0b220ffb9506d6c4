/*
 * Builds the caption and description controls on the start page. The start page's hint is shown in
 * lblInfo when the wizard starts and whenever page 1 is shown again.
 */
#include "FItemWizard.h"

#include "DMDashboard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {
const char* const kStartPageInfo = " Define dashboard caption";
}

TItemWizardForm::TItemWizardForm(QWidget* parent) : TWizardForm(parent)
{
    lblCaption = new QLabel(QStringLiteral("C&aption:"));
    eCaption = new QLineEdit;
    eCaption->setObjectName(QStringLiteral("eCaption"));
    lblDescription = new QLabel(QStringLiteral("&Description:"));
    eDescription = new QPlainTextEdit;
    eDescription->setObjectName(QStringLiteral("eDescription"));
    lblCaption->setBuddy(eCaption);
    lblDescription->setBuddy(eDescription);
    auto* layout = new QVBoxLayout(tabStartPage);
    layout->addWidget(lblCaption);
    layout->addWidget(eCaption);
    layout->addWidget(lblDescription);
    // Stretch 1 gives the description the height left over below the caption.
    layout->addWidget(eDescription, 1);
    DataModuleDashboard()->Attach(eDescription);
}

void TItemWizardForm::InitWizard()
{
    lblInfo->setText(QString::fromLatin1(kStartPageInfo));
}

void TItemWizardForm::PageChanged(int, int NewPage, bool)
{
    // Page 1 is the start page, and later pages set their own hints, so returning here restores
    // this one.
    if (NewPage == 1)
        lblInfo->setText(QString::fromLatin1(kStartPageInfo));
}

} // namespace vornal::desktop
