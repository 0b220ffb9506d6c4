#pragma once
// Enciphering of stored passwords (and of connection strings marked Coded).
// AES-256-GCM with a random 12-byte nonce; the stored form is Base64 of
// nonce + ciphertext + tag. The key is SHA-256 of a key text that every
// program of the system reads the same way (see PasswordKeyText).
#include "Exception.h"
#include <QString>

namespace vornal {

// A stored text that is not valid Base64.
class EStringFormatError : public Exception {
public:
    using Exception::Exception;
};

// A stored text that does not decipher with the key (tampered or other key).
class EDecipherError : public Exception {
public:
    using Exception::Exception;
};

// The key text: environment VORNAL_PASSWORD_KEY, else "PasswordKey" in section
// "Settings" of the shared settings file, else the built-in default.
QString PasswordKeyText();

// Plain text -> stored form; the empty text stays empty.
QString EncryptString(const QString& text);
QString EncryptString(const QString& text, const QString& keyText);

// Stored form -> plain text; the empty text stays empty. Raises
// EStringFormatError for invalid Base64 and EDecipherError when the text does
// not authenticate.
QString DecryptString(const QString& stored);
QString DecryptString(const QString& stored, const QString& keyText);

} // namespace vornal
