// The web users dialog over a users file in a temporary folder: what Add, Edit
// and Delete leave in the file, read back as the web login reads it; the
// refused names and passwords; old files; and a write that fails.
#include "DashboardServerSettings.h"
#include "DesignerTestSupport.h"
#include "FEditUser.h"
#include "FileSizeLimit.h"
#include "FUsers.h"
#include "UsersFile.h"
#include "dfmSettings.h"
#include "dsMsgBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vornal::desktop {
namespace {

// Each test gets its own temporary folder. Nothing here creates the "VornalDashboard" subfolder
// that fileName points into, so in the tests that don't make it themselves, the save under test
// must create it.
class UsersDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This resets to the headless message boxes and drops any answers or recorded messages
        // left over from another test. Queued answers and Messages() then belong to this test
        // alone.
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        fileName = dir.filePath(QStringLiteral("VornalDashboard/Users.cfg"));
    }
    // Clearing again means answers a failed test never used do not carry over into the next test.
    void TearDown() override { HeadlessMessageBoxes().clear(); }

    // The file as the web login reads it.
    std::unique_ptr<TdfmSettings> ReadBack() const
    {
        // A separate TdfmSettings loads the file from disk. The checks therefore see what was
        // written, not the form's in-memory copy.
        auto users = std::make_unique<TdfmSettings>();
        users->LoadFromFile(fileName);
        return users;
    }
    static QStringList Names(const TSections* sections)
    {
        QStringList names;
        // The null check makes a missing sections collection read as an empty list instead of
        // crashing.
        for (int i = 0; sections && i < sections->Count(); ++i)
            names.append(sections->Items(i)->Name());
        return names;
    }
    // Taking the messages empties the record. Each call returns only the boxes shown since the
    // previous call, so comparing against a one-element list asserts exactly one box.
    static QStringList Messages() { return test::TakeMessages(); }
    // Adds a user through the dialog: name, password, All, dashboard files chosen.
    void AddUser(TUsersForm& form, const QString& name, const QString& password, bool all,
                 const QStringList& chosen = {})
    {
        // TWhenModal runs this callback when the edit dialog opens modally, and Driven() reports
        // whether it did. Each chosen file is queued as the scripted open dialog's answer before
        // Add is clicked, so a file chosen twice is added twice.
        test::TWhenModal<TEditUsersForm> add([&](TEditUsersForm& dialog) {
            dialog.eUserName->setText(name);
            dialog.ePassword->setText(password);
            dialog.eAll->setChecked(all);
            for (const QString& file : chosen) {
                dialogs.OpenAnswers.enqueue(file);
                dialog.btnAdd->click();
            }
            dialog.btnOk->click();
            // A refused OK leaves the dialog open. Cancel closes it so that form.btnAdd->click()
            // can return, and the refusal shows up in Messages().
            if (dialog.isVisible())
                dialog.btnCancel->click();
        });
        // The click blocks until the modal edit dialog has closed, so the file has already been
        // written when this returns.
        form.btnAdd->click();
        EXPECT_TRUE(add.Driven());
    }

    QTemporaryDir dir;
    QString fileName;
    // The scripted dialogs return queued OpenAnswers in order and record the folder they were
    // asked to open in, as OpenDirectory.
    test::TScriptedFileDialogs dialogs;
};

TEST_F(UsersDialogTest, AddEditAndDeleteReadBackAsTheWebLoginReadsThem)
{
    TUsersForm form(fileName, &dialogs);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Users");
    EXPECT_TRUE(form.btnCopy->isHidden());
    // The file does not exist yet, so the list starts empty.
    EXPECT_EQ(form.eList->count(), 0);

    const QString server = GetServerFolder();
    AddUser(form, QStringLiteral("ann"), QStringLiteral("s3cret"), false,
            {server + QStringLiteral("Sales.vdash"), server + QStringLiteral("Sales.vdash")});
    // Choosing a dashboard opens the chooser in the server folder.
    EXPECT_EQ(dialogs.OpenDirectory, server);
    AddUser(form, QStringLiteral("bob"), QStringLiteral("pw-bob"), true);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(form.eList->count(), 2);
    // The user just added becomes the current row.
    EXPECT_EQ(form.eList->currentItem()->text(), "bob");

    {
        auto users = ReadBack();
        // Users are written in the order they were added.
        EXPECT_EQ(Names(users->Sections()), (QStringList{"ann", "bob"}));
        TSection* ann = users->FindSection(QStringLiteral("ann"));
        ASSERT_NE(ann, nullptr);
        // Every saved user carries exactly these three subsections, in this order.
        EXPECT_EQ(Names(ann->Sections()), (QStringList{"Password", "All", "Dashboards"}));
        EXPECT_TRUE(IsPasswordHash(ann->FindSection(QStringLiteral("Password"))->Value()));
        EXPECT_EQ(ann->FindSection(QStringLiteral("All"))->Value(), "0");
        // A file chosen twice is listed twice.
        EXPECT_EQ(Names(ann->FindSection(QStringLiteral("Dashboards"))->Sections()),
                  (QStringList{"Sales.vdash", "Sales.vdash"}));
        // Login finds the user by name without regard to case, so "ANN" matches ann. It returns
        // that user's section, and null when the password is wrong.
        EXPECT_EQ(CheckLogin(*users, QStringLiteral("ANN"), QStringLiteral("s3cret")), ann);
        EXPECT_EQ(CheckLogin(*users, QStringLiteral("ann"), QStringLiteral("pw-bob")), nullptr);
        // With All set to "0", a dashboard that is not listed is refused.
        EXPECT_FALSE(UserMaySeeDashboard(*ann, QStringLiteral("Other.vdash")));
        TSection* bob = users->FindSection(QStringLiteral("bob"));
        EXPECT_EQ(CheckLogin(*users, QStringLiteral("bob"), QStringLiteral("pw-bob")), bob);
        EXPECT_TRUE(UserMaySeeAll(*bob));
    }
    const QByteArray bytes = test::ReadBytes(fileName);
    // Only hashes reach the file: neither plain password appears anywhere in its bytes.
    EXPECT_FALSE(bytes.contains("s3cret"));
    EXPECT_FALSE(bytes.contains("pw-bob"));
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(fileName).constData(), &status), 0);
    // The mode is 0640: the owner can read and write, the group can read, others get nothing.
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // Edit: the stored hash is never shown; an empty password keeps it; the
    // dashboards are replaced.
    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // The Yes answer is queued before Remove, because the confirmation is modal. Removing row 0
    // drops the first of the two Sales entries, and adding Other gives the list Sales, Other. The
    // rename to "Ann" is saved with its capital.
    test::TWhenModal<TEditUsersForm> edit([&](TEditUsersForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit user");
        EXPECT_EQ(dialog.eUserName->text(), "ann");
        EXPECT_TRUE(dialog.ePassword->text().isEmpty());
        EXPECT_EQ(dialog.ePassword->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(dialog.eAll->isChecked());
        ASSERT_EQ(dialog.eList->count(), 2);
        dialog.eList->setCurrentRow(0);
        HeadlessMessageBoxes().queueAnswer(mrYes);
        dialog.btnRemove->click();
        dialogs.OpenAnswers.enqueue(server + QStringLiteral("Other.vdash"));
        dialog.btnAdd->click();
        dialog.eUserName->setText(QStringLiteral("Ann"));
        dialog.btnOk->click();
    });
    form.btnEdit->click();
    ASSERT_TRUE(edit.Driven());
    // The confirmation names the file without its folder.
    EXPECT_EQ(Messages(), QStringList{"Delete Sales.vdash?"});
    {
        auto users = ReadBack();
        // The rename keeps the user in its place, so the user is looked up by position, not by its
        // new name.
        TSection* ann = users->Sections()->Items(0);
        EXPECT_EQ(ann->Name(), "Ann");
        EXPECT_EQ(Names(ann->Sections()), (QStringList{"Password", "All", "Dashboards"}));
        EXPECT_EQ(Names(ann->FindSection(QStringLiteral("Dashboards"))->Sections()),
                  (QStringList{"Sales.vdash", "Other.vdash"}));
        // The empty password field kept the old hash, so the old password still works.
        EXPECT_EQ(CheckLogin(*users, QStringLiteral("ann"), QStringLiteral("s3cret")), ann);
    }
    EXPECT_EQ(form.eList->item(0)->text(), "Ann");

    // A new password replaces the old one.
    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    test::TWhenModal<TEditUsersForm> newPassword([](TEditUsersForm& dialog) {
        dialog.ePassword->setText(QStringLiteral("n3w"));
        dialog.btnOk->click();
    });
    form.btnEdit->click();
    ASSERT_TRUE(newPassword.Driven());
    {
        auto users = ReadBack();
        // The old password no longer logs in.
        EXPECT_EQ(CheckLogin(*users, QStringLiteral("ann"), QStringLiteral("s3cret")), nullptr);
        EXPECT_NE(CheckLogin(*users, QStringLiteral("ann"), QStringLiteral("n3w")), nullptr);
    }

    // Delete, through the key.
    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    HeadlessMessageBoxes().queueAnswer(mrYes);
    // The Delete key on the list asks the same confirmation as a delete would, naming the user as
    // now spelled.
    QTest::keyClick(form.eList, Qt::Key_Delete);
    EXPECT_EQ(Messages(), QStringList{"Delete Ann?"});
    EXPECT_EQ(Names(ReadBack()->Sections()), QStringList{"bob"});
    // After the delete has been written, the form's Changed() is false.
    EXPECT_FALSE(form.Changed());
}

TEST_F(UsersDialogTest, EmptyOrTakenNamesAndAnEmptyNewPasswordAreRefused)
{
    TUsersForm form(fileName, &dialogs);
    form.show();
    AddUser(form, QStringLiteral("ann"), QStringLiteral("s3cret"), true);
    // This snapshot proves that every refused attempt below leaves the file untouched, byte for
    // byte.
    const QByteArray before = test::ReadBytes(fileName);
    ASSERT_FALSE(before.isEmpty());

    struct Case {
        const char* name;
        const char* password;
        const char* message;
    };
    // The cases are an empty name, a name that differs from an existing one only in case (the
    // message repeats the typed spelling), and a new user with no password.
    const Case cases[] = {
        {"", "x", "Enter user name."},
        {"ANN", "x", "User ANN already exists."},
        {"bob", "", "Enter password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stayedOpen = false;
        // The dialog still being visible right after OK is how a refusal shows. Cancel then closes
        // it either way.
        test::TWhenModal<TEditUsersForm> add([&](TEditUsersForm& dialog) {
            dialog.eUserName->setText(QString::fromLatin1(c.name));
            dialog.ePassword->setText(QString::fromLatin1(c.password));
            dialog.btnOk->click();
            stayedOpen = dialog.isVisible();
            dialog.btnCancel->click();
        });
        form.btnAdd->click();
        ASSERT_TRUE(add.Driven());
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(Messages(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(test::ReadBytes(fileName), before);
        // The in-memory users are unchanged too: only ann is there.
        EXPECT_EQ(form.Users().Sections()->Count(), 1);
    }

    // Renaming a user onto another's name is refused as well; keeping one's own name is not.
    AddUser(form, QStringLiteral("bob"), QStringLiteral("pw"), true);
    // Row 1 is bob.
    form.eList->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    // The first OK is refused, because "Ann" matches ann whatever the case, and the dialog stays
    // open. The second OK succeeds: the name check skips the user being edited, so "BOB" is kept
    // as typed.
    test::TWhenModal<TEditUsersForm> rename([](TEditUsersForm& dialog) {
        dialog.eUserName->setText(QStringLiteral("Ann"));
        dialog.btnOk->click();
        dialog.eUserName->setText(QStringLiteral("BOB"));
        dialog.btnOk->click();
    });
    form.btnEdit->click();
    ASSERT_TRUE(rename.Driven());
    EXPECT_EQ(Messages(), QStringList{"User Ann already exists."});
    EXPECT_EQ(Names(ReadBack()->Sections()), (QStringList{"ann", "BOB"}));
}

TEST_F(UsersDialogTest, OldFilesLoadAndGetHashesAndMissingSectionsOnSave)
{
    // The folder is made here because the file is written before any form exists.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // A hand-edited file: a plain password, no "All" and no "Dashboards"; a
    // name listed twice.
    test::WriteBytes(fileName, "object TdfmSettings\r\n"
                               "  Sections = <\r\n"
                               "    item\r\n"
                               "      Name = 'old'\r\n"
                               "      Sections = <\r\n"
                               "        item\r\n"
                               "          Name = 'Password'\r\n"
                               "          Value = 'plain'\r\n"
                               "        end>\r\n"
                               "    end\r\n"
                               "    item\r\n"
                               "      Name = 'twin'\r\n"
                               "    end\r\n"
                               "    item\r\n"
                               "      Name = 'Twin'\r\n"
                               "    end>\r\n"
                               "end\r\n");
    TUsersForm form(fileName, &dialogs);
    form.show();
    // Both twins load, each as its own row.
    EXPECT_EQ(form.eList->count(), 3);

    // The second of the twins is the one its row edits.
    form.eList->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    // Row 2 opens "Twin", not the first user whose name matches. Each row is tied to its own
    // entry.
    test::TWhenModal<TEditUsersForm> twin([](TEditUsersForm& dialog) {
        EXPECT_EQ(dialog.eUserName->text(), "Twin");
        dialog.eUserName->setText(QStringLiteral("third"));
        dialog.ePassword->setText(QStringLiteral("pw3"));
        dialog.btnOk->click();
    });
    form.btnEdit->click();
    ASSERT_TRUE(twin.Driven());

    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // A missing All reads as unchecked, and missing Dashboards read as an empty list. OK with the
    // password left empty keeps the stored one.
    test::TWhenModal<TEditUsersForm> old([](TEditUsersForm& dialog) {
        EXPECT_FALSE(dialog.eAll->isChecked());
        EXPECT_EQ(dialog.eList->count(), 0);
        dialog.btnOk->click();
    });
    form.btnEdit->click();
    ASSERT_TRUE(old.Driven());
    EXPECT_TRUE(Messages().isEmpty());

    auto users = ReadBack();
    // The untouched twin keeps its name, and only the edited one became "third".
    EXPECT_EQ(Names(users->Sections()), (QStringList{"old", "twin", "third"}));
    TSection* oldUser = users->Sections()->Items(0);
    // Saving adds the sections the old file lacked, in the usual order.
    EXPECT_EQ(Names(oldUser->Sections()), (QStringList{"Password", "All", "Dashboards"}));
    EXPECT_TRUE(IsPasswordHash(oldUser->FindSection(QStringLiteral("Password"))->Value()));
    // The plain password was replaced by its hash, and it still logs in.
    EXPECT_EQ(CheckLogin(*users, QStringLiteral("old"), QStringLiteral("plain")), oldUser);
    EXPECT_EQ(CheckLogin(*users, QStringLiteral("third"), QStringLiteral("pw3")), users->Sections()->Items(2));
    // The quoted plain value is gone from the file.
    EXPECT_FALSE(test::ReadBytes(fileName).contains("'plain'"));
}

TEST_F(UsersDialogTest, AFailedWriteShowsItsErrorKeepsTheOldFileAndTheChange)
{
    TUsersForm form(fileName, &dialogs);
    form.show();
    AddUser(form, QStringLiteral("ann"), QStringLiteral("s3cret"), true);
    const QByteArray before = test::ReadBytes(fileName);
    ASSERT_FALSE(before.isEmpty());
    const QString folder = QFileInfo(fileName).absolutePath();

    // A folder that cannot be written (root writes anyway: then a file size
    // limit, as a full disk, stands in for it).
    const bool asRoot = geteuid() == 0;
    {
        std::optional<test::TFileSizeLimit> limit;
        if (asRoot)
            limit.emplace(64);
        else
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The add itself goes through. Only writing the file fails.
        AddUser(form, QStringLiteral("bob"), QStringLiteral("pw"), true);
    }
    // The permissions are restored before anything else, so the later save and the cleanup of the
    // temporary folder can write.
    if (!asRoot)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());
    // The failed write left the previous file as it was, and left no other file beside it.
    EXPECT_EQ(test::ReadBytes(fileName), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Users.cfg"});
    // The dialog keeps the change; the next save writes it.
    EXPECT_EQ(Names(form.Users().Sections()), (QStringList{"ann", "bob"}));
    EXPECT_EQ(form.eList->count(), 2);
    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // Opening and accepting the edit dialog saves again, and that save now includes bob.
    test::TWhenModal<TEditUsersForm> edit([](TEditUsersForm& dialog) { dialog.btnOk->click(); });
    form.btnEdit->click();
    ASSERT_TRUE(edit.Driven());
    auto users = ReadBack();
    EXPECT_NE(CheckLogin(*users, QStringLiteral("bob"), QStringLiteral("pw")), nullptr);
}

} // namespace
} // namespace vornal::desktop
