/*
 * Adds a text page with an HTML code editor and a preview label. Both are placed at fixed pixel
 * positions, which is why the form's size is set here. The preview follows every edit and is
 * refreshed again each time page 5 is entered.
 */
#include "FWizardText.h"

#include "DMDashboard.h"
#include "FrmText.h"
#include "dsCodeEditor.h"

#include <QLabel>

namespace vornal::desktop {

namespace {
enum TTextWizardPage { twText = 5 };
}

TTextWizardForm::TTextWizardForm(QWidget* parent) : TConnectionWizardForm(parent)
{
    setWindowTitle(QStringLiteral("Text wizard"));
    resize(666, 680);
    tabText = AddPage(QStringLiteral("tabText"));
    auto* textLabel = new QLabel(QStringLiteral("&Text:"), tabText);
    textLabel->setGeometry(16, 8, 300, 16);
    eText = new TdsCodeEditor(TCodeEditorMode::HTML, tabText);
    eText->setObjectName(QStringLiteral("eText"));
    textLabel->setBuddy(eText);
    eText->setGeometry(16, 26, 620, 225);
    DataModuleDashboard()->Attach(eText);
    auto* previewLabel = new QLabel(QStringLiteral("Previe&w:"), tabText);
    previewLabel->setGeometry(16, 255, 300, 16);
    HTMLabel1 = CreateHtmlLabel(tabText);
    HTMLabel1->setGeometry(16, 273, 300, 300);
    previewLabel->setBuddy(HTMLabel1);

    // The preview is redrawn on every edit.
    connect(eText, &TdsCodeEditor::textChanged, this, [this] { HTMLabel1->setText(eText->text()); });
}

void TTextWizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanged(OldPage, NewPage, Forward);
    // The preview is also refreshed on entering the page, not only on edits.
    if (NewPage == twText) {
        lblInfo->setText(QStringLiteral(" Define text"));
        HTMLabel1->setText(eText->text());
    }
}

} // namespace vornal::desktop
