// web_user [--all] [--random-password] <user name> [<dashboard file>...]
//
// Writes a web user to the users file of the common application-data folder
// (VORNAL_COMMON_APPDATA): with --all the user may open every dashboard, else
// only the named project files. The password is read from the first line of
// standard input, or with --random-password made up and printed on standard
// output; it is stored hashed. Other users are kept; an earlier entry of the
// same name is replaced.
#include "Exception.h"
#include "UsersFile.h"

#include <QFileInfo>
#include <QTextStream>

#include <openssl/rand.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace vornal;

// Letters and digits without the look-alikes 0/O, 1/l/I.
const QString kPasswordAlphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
constexpr int kPasswordLength = 16;

QString RandomPassword()
{
    const int size = int(kPasswordAlphabet.size());
    const int limit = 256 - 256 % size; // bytes at or above it would favour some characters
    QString password;
    while (password.size() < kPasswordLength) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            throw Exception(QStringLiteral("Cannot create a random password"));
        if (byte < limit)
            password += kPasswordAlphabet[byte % size];
    }
    return password;
}

QString PasswordFromInput()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        throw Exception(QStringLiteral("No password on standard input"));
    return QString::fromLocal8Bit(line);
}

void WriteUser(const QString& userName, const QString& password, bool all, const QStringList& dashboards)
{
    TdfmSettings users;
    const QString fileName = UsersFileName();
    if (QFileInfo::exists(fileName))
        users.LoadFromFile(fileName);
    while (TSection* old = users.FindSection(userName))
        users.Sections()->Delete(old->Index());
    TSection* user = users.Sections()->AddSection(userName);
    SetUserPassword(*user, password);
    user->Sections()->AddSection(QStringLiteral("All"))->SetValue(all ? QStringLiteral("1") : QStringLiteral("0"));
    if (!all) {
        TSection* list = user->Sections()->AddSection(QStringLiteral("Dashboards"));
        for (const QString& dashboard : dashboards)
            list->Sections()->AddSection(dashboard);
    }
    SaveUsersFile(users, fileName);
}

} // namespace

int main(int argc, char** argv)
{
    bool all = false;
    bool random = false;
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == u"--all")
            all = true;
        else if (argument == u"--random-password")
            random = true;
        else
            arguments << argument;
    }
    if (arguments.isEmpty() || arguments.first().isEmpty() || arguments.first().startsWith(u'-')) {
        std::fprintf(stderr, "usage: web_user [--all] [--random-password] <user name> [<dashboard file>...]\n");
        return 2;
    }
    try {
        const QString password = random ? RandomPassword() : PasswordFromInput();
        WriteUser(arguments.first(), password, all, arguments.mid(1));
        if (random)
            QTextStream(stdout) << password << Qt::endl;
    } catch (const Exception& e) {
        std::fprintf(stderr, "web_user: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
