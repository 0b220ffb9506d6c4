/*
 * Builds the one-line description dialog: a line edit, a stretch, then an OK/Cancel row built by
 * MakeOkCancelRow. Only OK is wired in this constructor, and it accepts the dialog.
 */
#include "FDescription.h"

#include "DialogButtons.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornal::desktop {

TDescriptionForm::TDescriptionForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Description"));
    resize(503, 99);

    eDescription = new QLineEdit;
    eDescription->setObjectName(QStringLiteral("eDescription"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(eDescription);
    layout->addStretch(1);
    layout->addLayout(MakeOkCancelRow(this, btnOk, btnCancel));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace vornal::desktop
