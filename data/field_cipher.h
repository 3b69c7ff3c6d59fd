#pragma once
// Access details at rest. A secret field (a site's password) is held in its
// file sealed under the secrets key: authenticated encryption
// (XChaCha20-Poly1305) of the text, tied to the field's full name, behind a
// prefix that says how the value was made ("s1:" and then, in base64, the
// nonce followed by the ciphertext and its tag). The key is 256 random bits
// kept outside the data folder: in the platform's secret store, or in a key
// file of the user's own (see the key file functions below). Everything above
// the keyed file services sees the text only while the key is present; a
// value that cannot be opened (no key, another key, damaged, or, once a file's
// passwords have been sealed, stored without the prefix) leaves the field
// locked and is written back as it was.

#include <optional>
#include <QByteArray>
#include <QString>

namespace koral {

class FieldCipher
{
public:
    static constexpr int KeyBytes = 32;
    // The prefix of a sealed value; its digit is the version of the sealing.
    static constexpr const char* Prefix = "s1:";

    // 256 bits from the system's random source.
    static QByteArray newKey();
    // The process's key; one of another size clears it.
    static void setKey(const QByteArray& key);
    static void clearKey();
    static bool hasKey();

    // The sealed form of text for the field named context ("NET:PASSWORD");
    // an empty text stays empty. Nothing without the key.
    static std::optional<QString> seal(const QString& text, const QByteArray& context);
    // The text of a sealed value, or nothing: no key, another key, no prefix,
    // a value changed or moved to another field.
    static std::optional<QString> open(const QString& stored, const QByteArray& context);
    static bool isSealed(const QString& stored);
};

// The key file: one line, the key in base64. Reading it gives NoError, or
// FileNotFound, InvalidFile (not a key) or FileSystemError; creating gives
// NoError with the new key, or the key that another process created at the
// same moment. A new file is readable and writable by its owner only, made
// whole under a private name and then linked into place, so that no process
// ever reads half a key.
int readKeyFile(const QString& path, QByteArray* key);
int createKeyFile(const QString& path, QByteArray* key);

} // namespace koral
