/*
 * Provides the designer's "Login" dialog and the ILoginPrompt that shows it.
 * InstallDesktopLoginPrompt registers a single static TDesktopLoginPrompt through SetLoginPrompt.
 * Its Ask fills a new TLoginPrompt with the given user name and password and enables each field as
 * asked. It writes the edited values back only when OK is pressed.
 */
#include "FLoginPrompt.h"

#include "dsWidgetUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vornal {

TLoginPrompt::TLoginPrompt(QWidget* parent)
    : QDialog(parent),
      lblUserName(new QLabel(QStringLiteral("&User name:"))),
      eUserName(new QLineEdit),
      lblPassword(new QLabel(QStringLiteral("&Password:"))),
      ePassword(new QLineEdit),
      btnOK(new QPushButton(QStringLiteral("OK"))),
      btnCancel(new QPushButton(QStringLiteral("Cancel")))
{
    setWindowTitle(QStringLiteral("Login"));
    // Clears the context-help button flag from the dialog's title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    eUserName->setObjectName(QStringLiteral("eUserName"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    // Buddies let the "&" shortcuts in the labels move focus to their fields.
    lblUserName->setBuddy(eUserName);
    lblPassword->setBuddy(ePassword);
    // As the default button, OK is activated by Enter.
    btnOK->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(eUserName, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(ePassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(359, 139);
}

// The database name is not used by this prompt.
bool TDesktopLoginPrompt::Ask(const QString&, QString& userName, QString& password, bool userNameEnabled,
                              bool passwordEnabled)
{
    // The dialog is a local object, so each call builds a fresh one and destroys it on return.
    TLoginPrompt dialog(DialogOwner());
    dialog.eUserName->setText(userName);
    dialog.ePassword->setText(password);
    dialog.lblUserName->setEnabled(userNameEnabled);
    dialog.eUserName->setEnabled(userNameEnabled);
    dialog.lblPassword->setEnabled(passwordEnabled);
    dialog.ePassword->setEnabled(passwordEnabled);
    // On cancel, userName and password keep the values the caller passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    userName = dialog.eUserName->text();
    password = dialog.ePassword->text();
    return true;
}

void InstallDesktopLoginPrompt()
{
    // Static, so the pointer handed to SetLoginPrompt stays valid until the program ends; repeated
    // calls register the same object.
    static TDesktopLoginPrompt prompt;
    SetLoginPrompt(&prompt);
}

} // namespace vornal
