/*
 * Builds the text import wizard's Advanced settings dialog: nine line edits and two check boxes,
 * each given an object name equal to its member's name, spread over five tabbed pages above OK and
 * Cancel. The constructor creates all controls unparented, then a local page builder adds one
 * form-layout tab per call; the layouts reparent the controls, so the dialog ends up owning them
 * all.
 */
#include "FTxtWizardAdvanced.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vornal {

namespace {

// Creates an unparented edit named name; the form layout it later joins gives it its parent.
QLineEdit* AdvancedEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TTxtImportWizardAdvancedForm::TTxtImportWizardAdvancedForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Advanced settings"));
    Pages = new QTabWidget;
    eFloatFormat = AdvancedEdit("eFloatFormat");
    eThousandSep = AdvancedEdit("eThousandSep");
    eDecimalSep = AdvancedEdit("eDecimalSep");
    eDateFormat = AdvancedEdit("eDateFormat");
    eEmptyDate = AdvancedEdit("eEmptyDate");
    eTimeFormat = AdvancedEdit("eTimeFormat");
    eEmptyTime = AdvancedEdit("eEmptyTime");
    eTrue = AdvancedEdit("eTrue");
    eFalse = AdvancedEdit("eFalse");
    // Only the two separators are limited to a single character; the format and value edits take
    // any length.
    for (QLineEdit* separator : {eThousandSep, eDecimalSep})
        separator->setMaxLength(1);
    eCsvFormat = new QCheckBox(QStringLiteral("Use csv format"));
    eCsvFormat->setObjectName(QStringLiteral("eCsvFormat"));
    eTrimStr = new QCheckBox(QStringLiteral("Trim string fields"));
    eTrimStr->setObjectName(QStringLiteral("eTrimStr"));

    // Adds one tab per call, one form row per pair; a null label puts the control alone across its
    // row.
    const auto page = [this](const QString& caption, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
        auto* widget = new QWidget;
        auto* form = new QFormLayout(widget);
        for (const auto& [label, control] : rows) {
            if (label)
                form->addRow(QString::fromLatin1(label), control);
            else
                form->addRow(control);
        }
        Pages->addTab(widget, caption);
    };
    page(QStringLiteral("Numbers"), {{"Float Format:", eFloatFormat},
                                     {"Thousand Separator:", eThousandSep},
                                     {"Decimal Separator:", eDecimalSep}});
    page(QStringLiteral("Date"), {{"Date Format:", eDateFormat}, {"Empty Date:", eEmptyDate}});
    page(QStringLiteral("Time"), {{"Time Format:", eTimeFormat}, {"Empty Time:", eEmptyTime}});
    page(QStringLiteral("Bool"), {{"True Value:", eTrue}, {"False Value:", eFalse}});
    // Both check boxes carry their own text, so they go in without labels.
    page(QStringLiteral("Other options"), {{nullptr, eCsvFormat}, {nullptr, eTrimStr}});

    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is what Enter in any edit triggers, accepting the dialog.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
}

} // namespace vornal
