/*
 * Enciphers and deciphers stored passwords with AES-256-GCM through the OpenSSL EVP interface. The
 * key is the SHA-256 digest of the key text that PasswordKeyText picks, and the one-argument
 * EncryptString and DecryptString read that text again on every call. EncryptString writes nonce,
 * ciphertext and tag into one buffer and returns it as Base64. DecryptString splits the decoded
 * bytes in the same order and checks the tag before it returns any text. Empty input gives empty
 * output in both directions.
 */
#include "dsSimpleEncode.h"

#include "dsFileUtils.h"
#include "dsIniUtils.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace vornal {

namespace {

// GCM nonce length, set explicitly with EVP_CTRL_GCM_SET_IVLEN and stored as the first bytes of
// the stored form.
constexpr int NonceSize = 12;
// Tag length, stored as the last bytes; a decoded form shorter than NonceSize + TagSize (28 bytes)
// cannot hold both.
constexpr int TagSize = 16;
const char* const DefaultKeyText = "KVRD";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The unique_ptr frees the context on every way out of the caller, including the throws after a
// failed cipher step.
CipherContext newContext()
{
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw Exception(QStringLiteral("Cipher context can not be created."));
    return ctx;
}

QByteArray keyBytes(const QString& keyText)
{
    // The digest is always 32 bytes, the key length AES-256 needs, whatever the length of the key
    // text.
    return QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256);
}

// Passwords are enciphered as UTF-8, so that any character survives.
QByteArray textToBytes(const QString& text) { return text.toUtf8(); }
QString bytesToText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

[[noreturn]] void cannotDecipher()
{
    throw EDecipherError(QStringLiteral("Stored password can not be deciphered."));
}

} // namespace

QString PasswordKeyText()
{
    // A nonempty environment value wins over the settings file; an empty value at either step
    // falls through to the next.
    const QByteArray env = qgetenv("VORNAL_PASSWORD_KEY");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    const QString stored = ReadIniString(GetCommonAppDataFolder(QStringLiteral("VornalDashboard"))
                                             + QStringLiteral("VornalDashboard.ini"),
                                         QStringLiteral("Settings"), QStringLiteral("PasswordKey"), QString());
    if (!stored.isEmpty())
        return stored;
    return QString::fromLatin1(DefaultKeyText);
}

// The key text is read on each call, so a changed environment or settings file applies from the
// next call on.
QString EncryptString(const QString& text) { return EncryptString(text, PasswordKeyText()); }

QString DecryptString(const QString& stored) { return DecryptString(stored, PasswordKeyText()); }

QString EncryptString(const QString& text, const QString& keyText)
{
    // An empty text returns before any random bytes are drawn.
    if (text.isEmpty())
        return QString();
    const QByteArray key = keyBytes(keyText);
    const QByteArray plain = textToBytes(text);

    // Layout nonce, ciphertext, tag: a 5-byte UTF-8 password gives 12 + 5 + 16 = 33 bytes, which
    // Base64 turns into 44 characters.
    QByteArray out(NonceSize + plain.size() + TagSize, Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* cipher = nonce + NonceSize;
    // A fresh nonce per call makes the same password encipher to a different stored form each
    // time.
    if (RAND_bytes(nonce, NonceSize) != 1)
        throw Exception(QStringLiteral("Random numbers are not available."));

    CipherContext ctx = newContext();
    int len = 0;
    // The first init only selects the cipher, so the nonce length can be set before key and nonce
    // arrive in the second init; the && chain stops at the first failing step.
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                              reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1
        && EVP_EncryptUpdate(ctx.get(), cipher, &len,
                             reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) == 1;
    int tail = 0;
    // GCM produces as many ciphertext bytes as plaintext bytes, so the tag, read only after
    // finalising, goes right after plain.size() bytes of ciphertext.
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cipher + len, &tail) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipher + plain.size()) == 1;
    if (!ok)
        throw Exception(QStringLiteral("Password can not be enciphered."));
    // Base64 output is plain ASCII, so the Latin-1 conversion keeps it unchanged.
    return QString::fromLatin1(out.toBase64());
}

QString DecryptString(const QString& stored, const QString& keyText)
{
    if (stored.isEmpty())
        return QString();
    const QByteArray ascii = stored.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // Only the standard alphabet with its padding is a stored form.
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || ascii.size() % 4 != 0)
        throw EStringFormatError(QStringLiteral("Input can not be convert to %1 Format.")
                                     .arg(QStringLiteral("MIME Base64")));
    const QByteArray& data = decoded.decoded;
    // Too short for a nonce and a tag: this is reported as EDecipherError, not as a format error.
    if (data.size() < NonceSize + TagSize)
        cannotDecipher();

    const QByteArray key = keyBytes(keyText);
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
    const auto* cipher = nonce + NonceSize;
    // 33 decoded bytes leave 5 ciphertext bytes; exactly 28 bytes leave 0, which deciphers to the
    // empty text when the tag matches.
    const int cipherSize = int(data.size()) - NonceSize - TagSize;
    QByteArray tag = data.right(TagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);

    CipherContext ctx = newContext();
    int len = 0;
    int tail = 0;
    // The tag must be set before DecryptFinal_ex, and it is the final step that fails on a wrong
    // key or altered bytes; the plain bytes written by the update step are then dropped by the
    // throw.
    const bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                              reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher, cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) == 1;
    if (!ok)
        cannotDecipher();
    // UTF-8, matching textToBytes on the enciphering side.
    return bytesToText(plain);
}

} // namespace vornal
