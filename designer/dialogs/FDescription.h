#pragma once
// The dashboard's description: one line, OK or Cancel.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vornal::desktop {

class TDescriptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TDescriptionForm(QWidget* parent = nullptr);

    QLineEdit* eDescription = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace vornal::desktop
