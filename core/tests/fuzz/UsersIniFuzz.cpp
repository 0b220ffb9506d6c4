// Reads arbitrary text as the web server's users file (and logs in with it)
// and as an ini file; only the readers' own exceptions may come out.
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
    if (vornal::TSection* user = vornal::CheckLogin(users, QStringLiteral("admin"), QStringLiteral("secret"))) {
        vornal::UserMaySeeAll(*user);
        vornal::UserMaySeeDashboard(*user, QStringLiteral("Sales.vdash"));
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
