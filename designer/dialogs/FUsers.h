#pragma once
// "Users": the web servers' users, kept in a settings tree loaded from the
// users file and written whole after every change.
#include "FListForm.h"
#include "UsersFile.h"

#include <memory>

namespace vornal::desktop {

class IFileDialogs;
class TEditUsersForm;

class TUsersForm : public TItemsForm {
    Q_OBJECT
public:
    // Loads FileName when it exists (a reading error is raised); FileDialogs:
    // the user dialog's file chooser, the Qt one when null.
    explicit TUsersForm(const QString& FileName = UsersFileName(), IFileDialogs* FileDialogs = nullptr,
                        QWidget* parent = nullptr);
    ~TUsersForm() override;

    TdfmSettings& Users() const { return *users_; }

protected:
    void Add() override;
    void Edit() override;
    void Delete(int Index) override;
    void Fill() override;

private:
    QStringList UserNamesBut(int Index) const;
    // The dialog into the user section: the password only when one was typed.
    static void Store(const TEditUsersForm& Dialog, TSection& User);
    void SaveAndFill(int Row);

    QString fileName_;
    std::unique_ptr<IFileDialogs> ownFileDialogs_;
    IFileDialogs* fileDialogs_;
    std::unique_ptr<TdfmSettings> users_;
};

} // namespace vornal::desktop
