#pragma once
// The OK and Cancel buttons at the foot of a small dialog.
#include <QHBoxLayout>

class QDialog;
class QPushButton;

namespace vornal::desktop {

// Makes "OK" (default) and "Cancel" (rejects the dialog) in a right-aligned
// row; the caller connects OK.
QHBoxLayout* MakeOkCancelRow(QDialog* Dialog, QPushButton*& Ok, QPushButton*& Cancel);

} // namespace vornal::desktop
