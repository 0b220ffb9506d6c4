/*
 * Implements the user dialog: name, masked password, an "all dashboards" check box, and a list of
 * visible dashboard file names. The Add and Remove buttons change only the list widget. OK checks,
 * in order, that the name is filled in, that no other user has it (ignoring case), and that a
 * password is given when one is required, then accepts. Each failed check ends the handler through
 * ShowErrorAndAbort.
 */
#include "FEditUser.h"

#include "ActionGuard.h"
#include "DashboardServerSettings.h"
#include "FileDialogs.h"
#include "dsMsgBox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornal::desktop {

TEditUsersForm::TEditUsersForm(IFileDialogs* FileDialogs, QWidget* parent) : QDialog(parent), fileDialogs_(FileDialogs)
{
    setWindowTitle(QStringLiteral("Edit user"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog cannot be resized; the visible-dashboards row takes the stretch inside it.
    setFixedSize(350, 458);

    // Returns the same pointer with its own type, so each assignment below keeps the widget's
    // exact class.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    eUserName = named(new QLineEdit, "eUserName");
    ePassword = named(new QLineEdit, "ePassword");
    ePassword->setEchoMode(QLineEdit::Password);
    eAll = named(new QCheckBox(QStringLiteral("A&ll dashboards are visible to this user")), "eAll");
    eAll->setChecked(true);
    eList = named(new QListWidget, "eList");
    btnAdd = named(new QPushButton(QStringLiteral("&Add")), "btnAdd");
    btnRemove = named(new QPushButton(QStringLiteral("&Remove")), "btnRemove");
    // Not auto-default, so Enter in a field reaches OK, the default button.
    for (QPushButton* button : {btnAdd, btnRemove})
        button->setAutoDefault(false);
    btnOk = named(new QPushButton(QStringLiteral("OK")), "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");

    // The buddy lets the label's mnemonic move focus to its field.
    auto caption = [](const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromLatin1(text));
        label->setBuddy(field);
        return label;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption("&Username:", eUserName));
    layout->addWidget(eUserName);
    layout->addWidget(caption("&Password:", ePassword));
    layout->addWidget(ePassword);
    layout->addWidget(eAll);
    layout->addWidget(caption("&Visible dashboards:", eList));
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(eList, 1);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnRemove);
    listButtons->addStretch(1);
    listRow->addLayout(listButtons);
    layout->addLayout(listRow, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnAddClick(); }); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRemoveClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditUsersForm::btnAddClick()
{
    // Opens in the server folder with a "*.vdash" filter; an empty result means the chooser was
    // cancelled.
    const QString fileName = fileDialogs_->GetOpenFileName(
        this, QStringLiteral("Vornal Dashboard File (*.vdash)"), GetServerFolder());
    if (!fileName.isEmpty())
        eList->addItem(QFileInfo(fileName).fileName());
}

void TEditUsersForm::btnRemoveClick()
{
    QListWidgetItem* item = eList->currentItem();
    // Needs a current row that is also selected; with no current row, or one that is not selected,
    // nothing happens.
    if (!item || !item->isSelected())
        return;
    if (AskYesNo(QStringLiteral("Delete %1?").arg(item->text())))
        delete item;
}

void TEditUsersForm::btnOkClick()
{
    const QString name = eUserName->text();
    if (name.isEmpty())
        ShowErrorAndAbort(QStringLiteral("Enter user name."));
    for (const QString& other : otherNames_)
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            ShowErrorAndAbort(QStringLiteral("User %1 already exists.").arg(name));
    // When no password is required, an empty password is accepted.
    if (passwordRequired_ && ePassword->text().isEmpty())
        ShowErrorAndAbort(QStringLiteral("Enter password."));
    accept();
}

} // namespace vornal::desktop
