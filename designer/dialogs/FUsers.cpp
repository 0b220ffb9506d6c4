/*
 * Lists the users kept as top-level sections of a settings tree loaded from the users file, one
 * row per section in the same order. Add and Edit run the user dialog, and Store copies its fields
 * into the user's Password, All and Dashboards subsections. SaveAndFill then refills the list and
 * writes the whole file. Delete removes a section and its row and writes the file too.
 */
#include "FUsers.h"

#include "FEditUser.h"
#include "FileDialogs.h"
#include "UsersFile.h"
#include "dfmSettings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vornal::desktop {

namespace {

const QString kPassword = QStringLiteral("Password");
const QString kAll = QStringLiteral("All");
const QString kDashboards = QStringLiteral("Dashboards");

// Finds the named subsection or appends a new one, so Store works on old and new users alike.
TSection& SubSection(TSection& User, const QString& Name)
{
    TSection* section = User.FindSection(Name);
    return section ? *section : *User.Sections()->AddSection(Name);
}

} // namespace

TUsersForm::TUsersForm(const QString& FileName, IFileDialogs* FileDialogs, QWidget* parent)
    : TItemsForm(parent), fileName_(FileName), fileDialogs_(FileDialogs), users_(std::make_unique<TdfmSettings>())
{
    setWindowTitle(QStringLiteral("Users"));
    btnCopy->hide();
    if (!fileDialogs_) {
        ownFileDialogs_ = std::make_unique<TQtFileDialogs>();
        fileDialogs_ = ownFileDialogs_.get();
    }
    if (QFileInfo::exists(fileName_))
        users_->LoadFromFile(fileName_);
}

// Defined here, where IFileDialogs is a complete type that ownFileDialogs_ can delete.
TUsersForm::~TUsersForm() = default;

void TUsersForm::Fill()
{
    eList->clear();
    for (int i = 0; i < users_->Sections()->Count(); ++i)
        eList->addItem(users_->Sections()->Items(i)->Name());
}

// An Index of -1 excludes nobody, which is what Add uses; Edit excludes the edited row so that its
// own name is left out.
QStringList TUsersForm::UserNamesBut(int Index) const
{
    QStringList names;
    for (int i = 0; i < users_->Sections()->Count(); ++i)
        if (i != Index)
            names.append(users_->Sections()->Items(i)->Name());
    return names;
}

void TUsersForm::Store(const TEditUsersForm& Dialog, TSection& User)
{
    User.SetName(Dialog.eUserName->text());
    SubSection(User, kPassword); // the first of the three in a new section
    // An empty field keeps the stored password; Edit never fills this field in.
    if (!Dialog.ePassword->text().isEmpty())
        SetUserPassword(User, Dialog.ePassword->text());
    SubSection(User, kAll).SetValue(Dialog.eAll->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    TSection& dashboards = SubSection(User, kDashboards);
    // The list is rebuilt from the dialog, so dashboards removed there are removed here.
    dashboards.Sections()->Clear();
    for (int i = 0; i < Dialog.eList->count(); ++i)
        dashboards.Sections()->AddSection(Dialog.eList->item(i)->text());
}

void TUsersForm::SaveAndFill(int Row)
{
    Fill();
    SelectRow(Row);
    SaveUsersFile(*users_, fileName_);
}

void TUsersForm::Add()
{
    TEditUsersForm dialog(fileDialogs_, this);
    dialog.SetOtherUserNames(UserNamesBut(-1));
    dialog.SetPasswordRequired(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TSection* user = users_->Sections()->AddSection(dialog.eUserName->text());
    Store(dialog, *user);
    // The new section's own index picks its row, since rows follow the sections.
    SaveAndFill(user->Index());
}

void TUsersForm::Edit()
{
    // Rows follow the sections one to one: the row's index finds its user
    // even where an old file holds a name twice.
    const int row = CurrentRow();
    TSection* user = users_->Sections()->Items(row);
    TEditUsersForm dialog(fileDialogs_, this);
    dialog.SetOtherUserNames(UserNamesBut(row));
    dialog.eUserName->setText(user->Name());
    const TSection* all = user->FindSection(kAll);
    dialog.eAll->setChecked(all && all->Value() == QStringLiteral("1"));
    if (const TSection* dashboards = user->FindSection(kDashboards))
        for (int i = 0; i < dashboards->Sections()->Count(); ++i)
            dialog.eList->addItem(dashboards->Sections()->Items(i)->Name());
    if (dialog.exec() != QDialog::Accepted)
        return;
    Store(dialog, *user);
    SaveAndFill(row);
}

void TUsersForm::Delete(int Index)
{
    // The section and the row are removed at the same index so they stay aligned. DeleteSelected's
    // last-to-first order keeps the later indexes valid. The file is written after each deletion.
    users_->Sections()->Delete(Index);
    delete eList->takeItem(Index);
    SaveUsersFile(*users_, fileName_);
}

} // namespace vornal::desktop
