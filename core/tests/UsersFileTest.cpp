/*
 * Tests the settings tree of nested named sections with optional values, its text form on disk,
 * password hashing, and the login and dashboard checks built on it. A user is a top-level section
 * whose Password, All and Dashboards children hold the stored password, a see-everything flag and
 * the allowed dashboard file names. Loading replaces the tree only when the whole file parses,
 * saving hashes plain passwords and limits file permissions, and user lookups ignore case. Files
 * go into a QTemporaryDir that lasts only for its test.
 */
#include "CapturedLog.h"
#include "ComponentErrors.h"
#include "FileText.h"
#include "UsersFile.h"
#include "dsDfmUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Splits a literal on newlines into the list of lines that ComponentToStrings returns and
// WriteFileLines takes.
QStringList Text(const char* text)
{
    return QString::fromUtf8(text).split(u'\n');
}

TEST(dfmSettings, WritesTheUsersLayout)
{
    TdfmSettings users;
    TSection* user = users.Sections()->AddSection("ann");
    user->Sections()->AddSection("Password")->SetValue("secret");
    user->Sections()->AddSection("All")->SetValue("0");
    user->Sections()->AddSection("Dashboards")->Sections()->AddSection("Sales.vdash");
    TSection* bob = users.Sections()->AddSection("bob");
    bob->Sections()->AddSection("Dashboards"); // no entries: no Sections line

    // Sections are written as item blocks, a Value line only when one was set, and a Sections list
    // only when there are children; each list closes with > on its last end.
    EXPECT_EQ(ComponentToStrings(users), Text(R"(object TdfmSettings
  Sections = <
    item
      Name = 'ann'
      Sections = <
        item
          Name = 'Password'
          Value = 'secret'
        end
        item
          Name = 'All'
          Value = '0'
        end
        item
          Name = 'Dashboards'
          Sections = <
            item
              Name = 'Sales.vdash'
            end>
        end>
    end
    item
      Name = 'bob'
      Sections = <
        item
          Name = 'Dashboards'
        end>
    end>
end)"));
}

TEST(dfmSettings, FindSectionIgnoresCaseAndReturnsTheFirst)
{
    TdfmSettings users;
    TSection* first = users.Sections()->AddSection("Ann");
    users.Sections()->AddSection("ANN");
    // Matching ignores case, and the first section added wins over its later duplicate; an unknown
    // name gives nullptr.
    EXPECT_EQ(users.FindSection("ann"), first);
    EXPECT_EQ(users.FindSection("bob"), nullptr);
}

TEST(dfmSettings, SaveAndLoadKeepNamesValuesAndOrder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("tree.cfg");
    TdfmSettings tree;
    for (const char* name : {"z", "a", "m"}) {
        TSection* s = tree.Sections()->AddSection(name);
        s->SetValue(QString::fromUtf8("v-") + name);
        // A non-ASCII child value checks that the file keeps characters beyond ASCII across saving
        // and loading.
        s->Sections()->AddSection("child")->SetValue(QString::fromUtf8("Größe"));
    }
    tree.SaveToFile(file);

    TdfmSettings loaded;
    // This section must be gone after loading, so loading replaces the tree rather than appending
    // to it.
    loaded.Sections()->AddSection("stale");
    loaded.LoadFromFile(file);
    ASSERT_EQ(loaded.Sections()->Count(), 3);
    EXPECT_EQ(loaded.Sections()->Items(0)->Name(), "z");
    EXPECT_EQ(loaded.Sections()->Items(2)->Value(), "v-m");
    EXPECT_EQ(loaded.FindSection("a")->FindSection("CHILD")->Value(), QString::fromUtf8("Größe"));
    // Comparing the written forms checks the whole tree, order and nesting included.
    EXPECT_EQ(ComponentToStrings(loaded), ComponentToStrings(tree));
}

TEST(dfmSettings, LoadFailuresRaiseAndLeaveTheTreeAsItWas)
{
    QTemporaryDir dir;
    struct Case {
        const char* text;
        const char* message;
    };
    // A wrong root class, an unknown property name and a missing '=' must each raise their own
    // message.
    const Case cases[] = {
        {"object TDashboard\n  Sections = <>\nend", "Invalid root class TDashboard (expected TdfmSettings)"},
        {"object TdfmSettings\n  Sections = <\n    item\n      Nam = 'x'\n    end>\nend",
         "Error reading TSection.Nam: Property Nam does not exist"},
        {"object TdfmSettings\n  Sections <>\nend", "'=' expected on line 2"},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath("bad.cfg");
        WriteFileLines(file, Text(c.text));
        TdfmSettings tree;
        tree.Sections()->AddSection("keep");
        try {
            tree.LoadFromFile(file);
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // Every failed load must leave exactly the section added before it, so a partial read
        // never reaches the tree.
        ASSERT_EQ(tree.Sections()->Count(), 1);
        EXPECT_EQ(tree.Sections()->Items(0)->Name(), "keep");
    }
}

TEST(PasswordHash, VerifiesOnlyTheRightPassword)
{
    // The stored form is scheme$iterations$salt$hash; sections 2 and 3 split on $ pick out salt
    // and hash below.
    const QString stored = HashPassword("s3cret", 1000);
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(stored, "s3cret"));
    EXPECT_FALSE(VerifyPassword(stored, "S3cret"));
    EXPECT_FALSE(VerifyPassword(stored, ""));
    // Hashing the same password twice gives different texts, so a check must use the stored salt
    // rather than compare hashes.
    EXPECT_NE(HashPassword("s3cret", 1000), stored) << "a fresh salt every time";

    // Plain legacy values compare exactly; broken hashes match nothing.
    EXPECT_TRUE(VerifyPassword("plain", "plain"));
    EXPECT_FALSE(VerifyPassword("plain", "Plain"));
    const QString salt = stored.section(u'$', 2, 2);
    const QString hash = stored.section(u'$', 3, 3);
    // A non-numeric count, an oversized count, an invalid hash field and a missing hash field must
    // each be rejected as a hash and match neither the password nor the broken text itself.
    for (const QString& broken : {QString("pbkdf2-sha256$x$%1$%2").arg(salt, hash),
                                  QString("pbkdf2-sha256$99999999$%1$%2").arg(salt, hash),
                                  QString("pbkdf2-sha256$1000$%1$%2").arg(salt, "!!!"),
                                  QString("pbkdf2-sha256$1000$%1").arg(salt)}) {
        EXPECT_FALSE(IsPasswordHash(broken)) << broken.toStdString();
        EXPECT_FALSE(VerifyPassword(broken, "s3cret")) << broken.toStdString();
        EXPECT_FALSE(VerifyPassword(broken, broken)) << broken.toStdString();
    }
}

TEST(PasswordHash, TheWorkALoginIsToldBeforehandIsTheWorkItsCheckRuns)
{
    TdfmSettings users;
    users.Sections()->AddSection("cheap")->Sections()->AddSection("Password")->SetValue(HashPassword("pw", 1000));
    users.Sections()->AddSection("plain")->Sections()->AddSection("Password")->SetValue("pw");
    users.Sections()->AddSection("damaged")->Sections()->AddSection("Password")->SetValue("pbkdf2-sha256$1000$x");
    users.Sections()->AddSection("nopass");
    const struct {
        const char* user;
        const char* password;
    } logins[] = {{"cheap", "pw"}, {"CHEAP", "wrong"}, {"nobody", "pw"},
                  {"plain", "pw"}, {"damaged", "pw"}, {"nopass", "pw"}};
    for (const auto& login : logins) {
        // LoginHashIterations tells in advance how many hash iterations the check will run; the
        // global counter must advance by exactly that for a wrong-case name, an unknown user, and
        // plain, damaged or missing passwords.
        const quint64 told = LoginHashIterations(users, login.user);
        const quint64 before = PasswordHashIterationsRun();
        CheckLogin(users, login.user, login.password);
        EXPECT_EQ(PasswordHashIterationsRun() - before, told) << login.user;
    }
    EXPECT_EQ(LoginHashIterations(users, "cheap"), 1000u);
}

class UsersFileTest : public ::testing::Test {
protected:
    // Writes the literal as Users.cfg in the test's directory and returns its path.
    QString WriteUsers(const char* text)
    {
        const QString file = dir.filePath("Users.cfg");
        WriteFileLines(file, Text(text));
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(UsersFileTest, WrittenUsersLogInAndSeeTheirDashboards)
{
    TdfmSettings users;
    TSection* ann = users.Sections()->AddSection("Ann");
    SetUserPassword(*ann, "pw1");
    ann->Sections()->AddSection("All")->SetValue("0");
    ann->Sections()->AddSection("Dashboards")->Sections()->AddSection("Sales.vdash");
    TSection* bob = users.Sections()->AddSection("bob");
    SetUserPassword(*bob, "pw2");
    bob->Sections()->AddSection("All")->SetValue("1");
    // The sub folder does not exist yet, so SaveUsersFile must create it before writing.
    const QString file = dir.filePath("sub/Users.cfg");
    SaveUsersFile(users, file);

    // The user bits, which Qt reports for the current user, are masked off, so the check leaves
    // owner read and write plus group read, with nothing for others.
    const auto perms = QFile::permissions(file);
    const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(perms & ~userBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The saved bytes must not contain the plain password.
    EXPECT_FALSE(raw.readAll().contains("pw1"));

    TdfmSettings loaded;
    loaded.LoadFromFile(file);
    // The login name matches regardless of case and returns the stored section named Ann; a wrong
    // password or an unknown user yields nullptr.
    TSection* user = CheckLogin(loaded, "ANN", "pw1");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->Name(), "Ann");
    EXPECT_EQ(CheckLogin(loaded, "ann", "pw2"), nullptr);
    EXPECT_EQ(CheckLogin(loaded, "carl", "pw1"), nullptr);
    // Listed dashboard names match regardless of case; with All set to 1, bob may see a dashboard
    // that no list names.
    EXPECT_TRUE(UserMaySeeDashboard(*user, "sales.VDASH"));
    EXPECT_FALSE(UserMaySeeDashboard(*user, "Stock.vdash"));
    TSection* all = CheckLogin(loaded, "bob", "pw2");
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(UserMaySeeDashboard(*all, "Stock.vdash"));
}

TEST_F(UsersFileTest, LegacyPlainPasswordIsAcceptedAndHashedOnTheNextSave)
{
    const QString file = WriteUsers(R"(object TdfmSettings
  Sections = <
    item
      Name = 'ann'
      Sections = <
        item
          Name = 'Password'
          Value = 'old pw'
        end
        item
          Name = 'All'
          Value = '1'
        end>
    end>
end)");
    TdfmSettings users;
    users.LoadFromFile(file);
    // A legacy plain value is compared exactly, so a change in letter case is refused.
    EXPECT_NE(CheckLogin(users, "ann", "old pw"), nullptr);
    EXPECT_EQ(CheckLogin(users, "ann", "old PW"), nullptr);

    // Saving rewrites the plain password as a hash, and the same password still logs in
    // afterwards.
    SaveUsersFile(users, file);
    TdfmSettings again;
    again.LoadFromFile(file);
    const QString stored = again.FindSection("ann")->FindSection("Password")->Value();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_NE(CheckLogin(again, "ann", "old pw"), nullptr);
    EXPECT_EQ(CheckLogin(again, "ann", stored), nullptr) << "the hash itself is no password";
}

TEST_F(UsersFileTest, ADamagedHashIsKeptDeniedAndLogged)
{
    const QString good = HashPassword("pw", 1000);
    const QString damaged = good.left(good.size() - 4) + "!!!!"; // the hash garbled
    TdfmSettings users;
    TSection* ann = users.Sections()->AddSection("ann");
    ann->Sections()->AddSection("Password")->SetValue(damaged);
    TSection* bob = users.Sections()->AddSection("bob");
    bob->Sections()->AddSection("Password")->SetValue(good);
    const QString file = dir.filePath("Users.cfg");
    SaveUsersFile(users, file);

    TdfmSettings loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.FindSection("ann")->FindSection("Password")->Value(), damaged) << "saved as it was";
    EXPECT_EQ(loaded.FindSection("bob")->FindSection("Password")->Value(), good);
    // The captured log holds the lines logged from here on; each of ann's two refused logins adds
    // one line, including the attempt with the right password.
    vornal::test::CapturedLog log;
    EXPECT_EQ(CheckLogin(loaded, "ann", damaged), nullptr) << "the damaged text is no password";
    EXPECT_EQ(CheckLogin(loaded, "ann", "pw"), nullptr);
    EXPECT_NE(CheckLogin(loaded, "bob", "pw"), nullptr);
    EXPECT_EQ(vornal::test::CapturedLog::Lines(),
              QStringList(2, "users file: the password hash of user ann is damaged; the login is refused"));
    // A text in hash form whose hash part is invalid counts as damaged, while a good hash or a
    // plain value does not.
    EXPECT_TRUE(IsDamagedHash(damaged));
    EXPECT_FALSE(IsDamagedHash(good));
    EXPECT_FALSE(IsDamagedHash("plain"));
}

TEST_F(UsersFileTest, MissingPasswordDeniesAndMissingAllCountsAsZero)
{
    const QString file = WriteUsers(R"(object TdfmSettings
  Sections = <
    item
      Name = 'nopass'
      Sections = <
        item
          Name = 'All'
          Value = '1'
        end>
    end
    item
      Name = 'noall'
      Sections = <
        item
          Name = 'Password'
        end
        item
          Name = 'Dashboards'
          Sections = <
            item
              Name = 'A.vdash'
            end>
        end>
    end>
end)");
    TdfmSettings users;
    users.LoadFromFile(file);
    // Without a Password section the login fails for every password, the empty one included.
    EXPECT_EQ(CheckLogin(users, "nopass", ""), nullptr);
    EXPECT_EQ(CheckLogin(users, "nopass", "anything"), nullptr);

    // An empty stored password is the legacy empty password.
    TSection* noall = CheckLogin(users, "noall", "");
    ASSERT_NE(noall, nullptr);
    // Without an All section the user sees only the listed dashboards, matched regardless of case.
    EXPECT_FALSE(UserMaySeeAll(*noall));
    EXPECT_TRUE(UserMaySeeDashboard(*noall, "a.vdash"));
    EXPECT_FALSE(UserMaySeeDashboard(*noall, "B.vdash"));
}

TEST_F(UsersFileTest, UsersFileLivesInTheCommonApplicationDataFolder)
{
    // The common data folder comes from VORNAL_COMMON_APPDATA, and the file sits in its
    // VornalDashboard subfolder; the variable is removed afterwards so later tests see the usual
    // location.
    qputenv("VORNAL_COMMON_APPDATA", dir.path().toUtf8());
    EXPECT_EQ(UsersFileName(), dir.path() + "/VornalDashboard/Users.cfg");
    qunsetenv("VORNAL_COMMON_APPDATA");
}

} // namespace
