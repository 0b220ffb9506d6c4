// Reads arbitrary text as the web server's users file (each user's password
// value parsed, rights read) and as an ini file; only the readers' own
// exceptions may come out. Logins are left to the unit tests: each costs a
// full password hash, which would leave the fuzzer a run or two a second.
#include "IniFile.h"
#include "UsersFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void ReadUsers(const QString& file)
{
    vornal::TdfmSettings users;
    users.LoadFromFile(file);
    for (int i = 0; i < users.Sections()->Count(); ++i) {
        const vornal::TSection& user = *users.Sections()->Items(i);
        if (const vornal::TSection* password = user.FindSection(QStringLiteral("Password"))) {
            const QString& stored = password->Value();
            vornal::IsDamagedHash(stored);
            if (!vornal::IsPasswordHash(stored))
                vornal::VerifyPassword(stored, QStringLiteral("secret"));
        }
        vornal::UserMaySeeAll(user);
        vornal::UserMaySeeDashboard(user, QStringLiteral("Sales.vdash"));
    }
}

void ReadIni(const QString& file)
{
    const vornal::IniFile ini(file);
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("input"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        ReadUsers(file);
    } catch (const vornal::Exception&) {
    }
    try {
        ReadIni(file);
    } catch (const vornal::Exception&) {
    }
    return 0;
}
