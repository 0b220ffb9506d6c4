/*
 * Builds the OK and Cancel row for a small dialog, in which Cancel already rejects the dialog
 * while OK is only made the default button and is left for the caller to connect.
 */
#include "DialogButtons.h"

#include <QDialog>
#include <QPushButton>

namespace vornal::desktop {

QHBoxLayout* MakeOkCancelRow(QDialog* Dialog, QPushButton*& Ok, QPushButton*& Cancel)
{
    // Both buttons and the layout are made without a parent, and they take one when the caller
    // puts the row into the dialog's layout.
    Ok = new QPushButton(QStringLiteral("OK"));
    Ok->setObjectName(QStringLiteral("btnOk"));
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"));
    Cancel->setObjectName(QStringLiteral("btnCancel"));
    // The dialog is the connection's context, so the link ends when the dialog is destroyed.
    QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);

    auto* row = new QHBoxLayout;
    // The stretch takes the free width, which pushes both buttons to the right edge.
    row->addStretch(1);
    row->addWidget(Ok);
    row->addWidget(Cancel);
    return row;
}

} // namespace vornal::desktop
