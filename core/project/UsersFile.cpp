/*
 * Stores and checks the web servers' user passwords as PBKDF2-HMAC-SHA256 strings, and answers the
 * access questions asked of a user's settings section. HashPassword draws a random salt and joins
 * scheme, iteration count, salt and hash with '$'. ParseHash splits such a string back, and
 * VerifyPassword and CheckLogin recompute the hash with the stored salt and count, then compare it
 * through CRYPTO_memcmp. Every PBKDF2 run adds its cost to a per-thread counter that
 * PasswordHashIterationsRun reports. SaveUsersFile hashes any Password value not in the scheme's
 * form before the settings are written.
 */
#include "UsersFile.h"

#include "Exception.h"
#include "dsFileUtils.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vornal {
namespace {

// The first of the four '$'-separated fields. A value that starts with it plus '$' is always
// handled as a hash, whether it parses or is damaged, and never as plain text.
const QString kHashScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// The same bound is checked when parsing a stored value and when HashPassword is asked for a
// count.
constexpr int kMaxIterations = 10000000; // a crafted file must not stall the login

// The decoded fields of a stored hash. The size of hash sets the PBKDF2 output length when
// verifying, so a 64-byte stored hash is recomputed at 64 bytes.
struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<ParsedHash> ParseHash(const QString& stored)
{
    // split keeps empty parts, so "pbkdf2-sha256$$a$b" still has four parts and then fails on the
    // iteration count. One extra '$' anywhere gives five parts and is refused here.
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kHashScheme)
        return std::nullopt;
    ParsedHash parsed;
    bool ok = false;
    parsed.iterations = parts[1].toInt(&ok);
    if (!ok || parsed.iterations < 1 || parsed.iterations > kMaxIterations)
        return std::nullopt;
    // AbortOnBase64DecodingErrors makes the result false on any invalid character instead of
    // skipping it. After decoding, the salt must hold at least one byte and the hash 16 to 64
    // bytes.
    auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() < 16 || hash.decoded.size() > 64)
        return std::nullopt;
    parsed.salt = salt.decoded;
    parsed.hash = hash.decoded;
    return parsed;
}

// Thread-local, so logins run on separate threads each count only their own work. Nothing in this
// file resets it.
thread_local quint64 hashIterationsRun = 0;

QByteArray Pbkdf2(const QString& password, const QByteArray& salt, int iterations, int length)
{
    // Adds the iterations times the number of 32-byte SHA-256 blocks, rounded up. With 600000
    // iterations, a 32-byte output adds 600000, a 64-byte output adds 1200000, and a 16-byte
    // output still adds 600000. The count is taken before the call, so a run that then throws is
    // counted too.
    hashIterationsRun += quint64(iterations) * quint64((length + kHashBytes - 1) / kHashBytes);
    const QByteArray secret = password.toUtf8();
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw Exception(QStringLiteral("Cannot compute the password hash"));
    return out;
}

QByteArray Sha256(const QByteArray& data)
{
    // Sized to the largest digest first. EVP_Digest reports the real length, 32 for SHA-256, and
    // the array is cut to it.
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1)
        throw Exception(QStringLiteral("Cannot compute the password hash"));
    digest.resize(int(length));
    return digest;
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    // CRYPTO_memcmp takes time that depends only on the length, not on where the bytes differ.
    // Arrays of unequal size return false before any bytes are compared.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

QString UsersFileName()
{
    return GetCommonAppDataFolder(QStringLiteral("VornalDashboard")) + QStringLiteral("Users.cfg");
}

QString HashPassword(const QString& password, int iterations)
{
    // The same range ParseHash accepts, so a string made here always parses back.
    if (iterations < 1 || iterations > kMaxIterations)
        throw Exception(QStringLiteral("Invalid number of hash iterations: %1").arg(iterations));
    QByteArray salt(kSaltBytes, '\0');
    // A fresh salt on every call, so hashing the same password twice gives two different strings.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw Exception(QStringLiteral("Cannot create a random salt"));
    const QByteArray hash = Pbkdf2(password, salt, iterations, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kHashScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool IsPasswordHash(const QString& stored)
{
    return ParseHash(stored).has_value();
}

bool IsDamagedHash(const QString& stored)
{
    // True for a value that claims the scheme but fails ParseHash, for example one with five
    // fields or with 0 as the iteration count.
    return stored.startsWith(kHashScheme + u'$') && !IsPasswordHash(stored);
}

bool VerifyPassword(const QString& stored, const QString& password)
{
    // The prefix alone picks the branch. A damaged hash returns false here and never falls through
    // to the plain-text comparison.
    if (stored.startsWith(kHashScheme + u'$')) {
        const auto parsed = ParseHash(stored);
        if (!parsed)
            return false;
        // Recomputed at the stored hash's own length with its salt and iteration count.
        return SameBytes(Pbkdf2(password, parsed->salt, parsed->iterations, int(parsed->hash.size())), parsed->hash);
    }
    // Legacy plain text: compare digests so that the time tells nothing.
    return SameBytes(Sha256(stored.toUtf8()), Sha256(password.toUtf8()));
}

void SetUserPassword(TSection& user, const QString& password)
{
    // An existing Password section is reused, so a user never gets a second one. The new value
    // always uses the default iteration count.
    TSection* section = user.FindSection(QStringLiteral("Password"));
    if (!section)
        section = user.Sections()->AddSection(QStringLiteral("Password"));
    section->SetValue(HashPassword(password));
}

bool UserMaySeeAll(const TSection& user)
{
    const TSection* all = user.FindSection(QStringLiteral("All"));
    // Only the exact text "1" grants access to every dashboard; "0", "true" or an empty value do
    // not.
    return all && all->Value() == QStringLiteral("1");
}

bool UserMaySeeDashboard(const TSection& user, const QString& fileName)
{
    if (UserMaySeeAll(user))
        return true;
    const TSection* dashboards = user.FindSection(QStringLiteral("Dashboards"));
    // Without All, access needs a Dashboards section with a sub-section found under the file name.
    return dashboards && dashboards->FindSection(fileName);
}

QString UserNameKey(const QString& userName)
{
    // Unicode case folding rather than lower-casing. The result is meant only for comparing names.
    return userName.toCaseFolded();
}

TSection* CheckLogin(const TdfmSettings& users, const QString& userName, const QString& password)
{
    TSection* user = users.FindSection(userName);
    const TSection* stored = user ? user->FindSection(QStringLiteral("Password")) : nullptr;
    // The dummy hash runs whenever no real PBKDF2 will follow: an unknown user, no Password
    // section, a legacy plain value or a damaged hash. A parsable stored hash skips it, because
    // VerifyPassword then runs its own.
    if (!stored || !IsPasswordHash(stored->Value())) {
        // As long as checking a hash: the time tells nothing of the user.
        static const QByteArray dummySalt(kSaltBytes, 'v');
        // Built once with a fixed salt of kSaltBytes bytes. The result is thrown away; only the
        // time spent matters.
        Pbkdf2(password, dummySalt, PasswordHashIterations, kHashBytes);
    }
    if (!stored)
        return nullptr;
    // Checked after the dummy hash, so a damaged entry takes as long as a wrong password before it
    // is refused.
    if (IsDamagedHash(stored->Value())) {
        qWarning("users file: the password hash of user %s is damaged; the login is refused",
                 qUtf8Printable(user->Name()));
        return nullptr;
    }
    if (!VerifyPassword(stored->Value(), password))
        return nullptr;
    return user;
}

quint64 LoginHashIterations(const TdfmSettings& users, const QString& userName)
{
    const TSection* user = users.FindSection(userName);
    const TSection* stored = user ? user->FindSection(QStringLiteral("Password")) : nullptr;
    // Makes the same choice as CheckLogin. A parsable stored hash gives its own count; an unknown
    // user, a missing Password or an unparsable value gives the default count.
    const auto parsed = stored ? ParseHash(stored->Value()) : std::nullopt;
    return quint64(parsed ? parsed->iterations : PasswordHashIterations);
}

quint64 PasswordHashIterationsRun()
{
    return hashIterationsRun;
}

void SaveUsersFile(TdfmSettings& users, const QString& fileName)
{
    // Walks the top-level user sections. A value that already has the scheme prefix is left alone,
    // so a second save hashes nothing again.
    for (int i = 0; i < users.Sections()->Count(); ++i) {
        TSection* password = users.Sections()->Items(i)->FindSection(QStringLiteral("Password"));
        // A damaged hash stays as it is: hashing it would make its text the password.
        if (password && !password->Value().startsWith(kHashScheme + u'$'))
            password->SetValue(HashPassword(password->Value()));
    }
    // Creates every missing parent folder of the target path.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    users.SaveToFile(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

} // namespace vornal
