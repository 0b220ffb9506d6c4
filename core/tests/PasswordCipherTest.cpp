/*
 * Checks the password cipher from the outside. EncryptString and DecryptString must round-trip any
 * Unicode text under a key, and the empty text must stay empty. The stored form is Base64 of a
 * fresh nonce, the ciphertext and a tag. Malformed Base64 raises EStringFormatError, while
 * altered, truncated, foreign or wrongly keyed texts raise EDecipherError. When no key is passed,
 * an environment key is used before a settings-file key, and that before the built-in default.
 */
#include "dsSimpleEncode.h"

#include "CodePage.h"
#include "IniFile.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

using namespace vornal;
using vornal::test::ScopedEnv;

namespace {

// The characters of the bytes 128 to 255 in the file code page.
QString allHighBytes()
{
    // Holds each byte from 128 to 255 once, so the round trip covers every upper character of the
    // file code page after DecodeText maps them.
    QByteArray bytes;
    for (int c = 128; c <= 255; ++c)
        bytes += char(c);
    return DecodeText(bytes);
}

// Returns the message of an exception of type E thrown by DecryptString. Any other exception type
// reaches the test, and no exception at all gives a marker that never equals an expected message.
template <class E>
QString messageOf(const QString& stored, const QString& key)
{
    try {
        DecryptString(stored, key);
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(PasswordCipher, RoundTripsTexts)
{
    // Covers a single character, code page characters, characters outside the code page, a
    // surrogate pair, a long text, and control and quote characters; each must come back equal.
    const QString texts[] = {
        QStringLiteral("a"),
        QStringLiteral("secret password"),
        allHighBytes(),
        QStringLiteral("P\u00e4\u00df\u00f8rd \u20ac \u0161\u017e \u00a9"),
        QStringLiteral("pass\u0142\u03a9"), // outside the 8-bit code page
        QStringLiteral("\U0001F511 \u4e2d\u6587"),
        QString(1000, QChar('x')),
        QStringLiteral("line\r\nbreak\ttab 'quote' \"double\""),
    };
    for (const QString& text : texts) {
        const QString stored = EncryptString(text, QStringLiteral("ABCD"));
        EXPECT_NE(stored, text);
        EXPECT_EQ(DecryptString(stored, QStringLiteral("ABCD")), text) << text.toStdString();
    }
}

TEST(PasswordCipher, EmptyStaysEmpty)
{
    // Both the null and the empty input give an empty result, and decrypting an empty text throws
    // nothing.
    EXPECT_EQ(EncryptString(QString()), QString());
    EXPECT_EQ(EncryptString(QStringLiteral("")), QString());
    EXPECT_EQ(DecryptString(QString()), QString());
}

TEST(PasswordCipher, StoredFormIsBase64OfNonceCipherAndTag)
{
    const QString stored = EncryptString(QStringLiteral("pw"), QStringLiteral("ABCD"));
    // Decoding aborts on the first Base64 error, so an Ok status proves the whole stored text is
    // strict Base64.
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_EQ(decoded.decodingStatus, QByteArray::Base64DecodingStatus::Ok);
    // 12 bytes of nonce, 2 bytes for the two characters of "pw" and 16 bytes of tag make 30 bytes.
    EXPECT_EQ(decoded.decoded.size(), 12 + 2 + 16);
    // A fresh nonce each call: two enciphered forms of one text differ.
    EXPECT_NE(EncryptString(QStringLiteral("pw"), QStringLiteral("ABCD")), stored);
}

TEST(PasswordCipher, InvalidBase64IsAFormatError)
{
    // Covers a bad character, a length of 3 that is not a multiple of four, a '$', non-Latin
    // characters and an embedded space.
    const QString bad[] = {QStringLiteral("not base64!"), QStringLiteral("abc"), QStringLiteral("ab$d"),
                           QStringLiteral("\u00e9\u00e9\u00e9\u00e9"), QStringLiteral("QUJD RA==")};
    for (const QString& text : bad)
        EXPECT_EQ(messageOf<EStringFormatError>(text, QStringLiteral("ABCD")),
                  QStringLiteral("Input can not be convert to MIME Base64 Format."))
            << text.toStdString();
}

TEST(PasswordCipher, RefusesTamperedShortAndForeignTexts)
{
    const QString stored = EncryptString(QStringLiteral("secret"), QStringLiteral("ABCD"));
    QByteArray raw = QByteArray::fromBase64(stored.toLatin1());

    // Flips the lowest bit of one byte in a copy and re-encodes, which keeps the Base64 valid but
    // changes its content.
    const auto flipped = [&](int index) {
        QByteArray copy = raw;
        copy[index] = char(copy[index] ^ 0x01);
        return QString::fromLatin1(copy.toBase64());
    };
    // Byte 0 is in the nonce, byte 12 is the first after the 12-byte nonce, and the last byte is
    // in the tag. 20 bytes are fewer than nonce plus tag, one chopped byte breaks the tag, and the
    // fixed entry is valid Base64 that this key does not produce.
    const QString refused[] = {
        flipped(0),                                  // nonce
        flipped(12),                                 // ciphertext
        flipped(int(raw.size()) - 1),                // tag
        QString::fromLatin1(raw.left(20).toBase64()), // too short for nonce and tag
        QString::fromLatin1(raw.chopped(1).toBase64()),
        QStringLiteral("QUJDRA=="),
    };
    for (const QString& text : refused)
        EXPECT_EQ(messageOf<EDecipherError>(text, QStringLiteral("ABCD")),
                  QStringLiteral("Stored password can not be deciphered."))
            << text.toStdString();

    // A key that differs in one character is refused with the same message and yields no text.
    EXPECT_EQ(messageOf<EDecipherError>(stored, QStringLiteral("ABCE")),
              QStringLiteral("Stored password can not be deciphered."));
}

TEST(PasswordCipher, KeyComesFromEnvironmentThenSettingsFileThenDefault)
{
    QTemporaryDir appData;
    ASSERT_TRUE(appData.isValid());
    // The common application data folder points at a temporary directory and the key variable is
    // emptied, so the default key applies first.
    ScopedEnv commonAppData("VORNAL_COMMON_APPDATA", appData.path().toUtf8());
    ScopedEnv noKey("VORNAL_PASSWORD_KEY", QByteArray());

    const QString underDefault = EncryptString(QStringLiteral("pw"));
    EXPECT_EQ(DecryptString(underDefault), QStringLiteral("pw"));

    ASSERT_TRUE(QDir(appData.path()).mkpath(QStringLiteral("VornalDashboard")));
    IniFile settings(appData.path() + QStringLiteral("/VornalDashboard/VornalDashboard.ini"));
    // Once the settings file holds a key, PasswordKeyText returns it and text stored under the
    // default key stops deciphering.
    ASSERT_TRUE(settings.writeString(QStringLiteral("Settings"), QStringLiteral("PasswordKey"), QStringLiteral("file key")));
    EXPECT_EQ(PasswordKeyText(), QStringLiteral("file key"));
    EXPECT_THROW(DecryptString(underDefault), EDecipherError);
    // EncryptString without a key now uses the file key, shown by deciphering with that key given
    // explicitly.
    const QString underFile = EncryptString(QStringLiteral("pw"));
    EXPECT_EQ(DecryptString(underFile, QStringLiteral("file key")), QStringLiteral("pw"));

    // The environment key wins over the file key, which is still on disk.
    ScopedEnv envKey("VORNAL_PASSWORD_KEY", "site key");
    EXPECT_EQ(PasswordKeyText(), QStringLiteral("site key"));
    EXPECT_THROW(DecryptString(underFile), EDecipherError);
    EXPECT_EQ(DecryptString(EncryptString(QStringLiteral("pw")), QStringLiteral("site key")), QStringLiteral("pw"));
}
