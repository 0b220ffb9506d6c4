#pragma once
// "Edit user": a web user's name, password and visible dashboards. The
// password is masked and never shown: when editing, an empty password keeps
// the stored one.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vornal::desktop {

class IFileDialogs;

class TEditUsersForm : public QDialog {
    Q_OBJECT
public:
    // FileDialogs: the dashboard file chooser of btnAdd (not owned).
    explicit TEditUsersForm(IFileDialogs* FileDialogs, QWidget* parent = nullptr);

    QLineEdit* eUserName = nullptr;
    QLineEdit* ePassword = nullptr;
    QCheckBox* eAll = nullptr;
    QListWidget* eList = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // OK refuses a name one of these has (ignoring case).
    void SetOtherUserNames(const QStringList& Names) { otherNames_ = Names; }
    // OK refuses an empty password (a new user).
    void SetPasswordRequired(bool Required) { passwordRequired_ = Required; }

    // A "*.vdash" file of the server folder; its name without the folder
    // becomes a row.
    void btnAddClick();
    void btnRemoveClick();
    void btnOkClick();

private:
    IFileDialogs* fileDialogs_;
    QStringList otherNames_;
    bool passwordRequired_ = false;
};

} // namespace vornal::desktop
