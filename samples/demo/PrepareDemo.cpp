// prepare_demo <server folder> <port> <user name>
//
// Points the shared settings file at the server folder and port, and gives the
// user a new random password with access to every dashboard; the password is
// stored hashed and printed on standard output. Both files go to the common
// application-data folder (VORNAL_COMMON_APPDATA); other users are kept.
#include "DashboardServerSettings.h"
#include "Exception.h"
#include "IniFile.h"
#include "UsersFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <openssl/rand.h>

#include <cstdio>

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

void WriteServerSettings(const QString& serverFolder, int port)
{
    const QString fileName = GetServerSettingsFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    IniFile ini(fileName);
    QString path = QFileInfo(serverFolder).absoluteFilePath();
    if (!path.endsWith(u'/'))
        path += u'/';
    if (!ini.writeString(QStringLiteral("Settings"), QStringLiteral("ServerFolder"), path) ||
        !ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("ServerPort"), port))
        throw Exception(QStringLiteral("Cannot write %1").arg(ini.fileName()));
}

QString WriteDemoUser(const QString& userName)
{
    TdfmSettings users;
    const QString fileName = UsersFileName();
    if (QFileInfo::exists(fileName))
        users.LoadFromFile(fileName);
    while (TSection* old = users.FindSection(userName))
        users.Sections()->Delete(old->Index());
    TSection* user = users.Sections()->AddSection(userName);
    const QString password = RandomPassword();
    SetUserPassword(*user, password);
    user->Sections()->AddSection(QStringLiteral("All"))->SetValue(QStringLiteral("1"));
    SaveUsersFile(users, fileName);
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: prepare_demo <server folder> <port> <user name>\n");
        return 2;
    }
    bool portOk = false;
    const int port = QString::fromLocal8Bit(argv[2]).toInt(&portOk);
    if (!portOk || port < 1 || port > 65535) {
        std::fprintf(stderr, "prepare_demo: invalid port %s\n", argv[2]);
        return 2;
    }
    try {
        WriteServerSettings(QString::fromLocal8Bit(argv[1]), port);
        const QString password = WriteDemoUser(QString::fromLocal8Bit(argv[3]));
        QTextStream(stdout) << password << Qt::endl;
    } catch (const vornal::Exception& e) {
        std::fprintf(stderr, "prepare_demo: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
