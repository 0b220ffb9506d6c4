#pragma once
// The designer's login prompt: the "Login" dialog, and the prompt that shows
// it for the drivers (installed with InstallDesktopLoginPrompt at start).
#include "LoginPrompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vornal {

class TLoginPrompt : public QDialog {
public:
    explicit TLoginPrompt(QWidget* parent = nullptr);

    QLabel* lblUserName;
    QLineEdit* eUserName;
    QLabel* lblPassword;
    QLineEdit* ePassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Shows TLoginPrompt modally over the active window.
class TDesktopLoginPrompt : public ILoginPrompt {
public:
    bool Ask(const QString& database, QString& userName, QString& password, bool userNameEnabled,
             bool passwordEnabled) override;
};

// Makes the drivers ask through the dialog; for the designer only.
void InstallDesktopLoginPrompt();

} // namespace vornal
