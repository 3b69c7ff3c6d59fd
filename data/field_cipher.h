#pragma once
// Access details at rest. A secret field (a site's password) is held in its
// file sealed under the secrets key: authenticated encryption
// (XChaCha20-Poly1305) of the text, tied to the field's full name and to the
// record's identity (its primary key), behind a prefix that says how the
// value was made ("s2:" and then, in base64, the nonce followed by the
// ciphertext and its tag). A value sealed by an earlier version ("s1:") is
// tied to the field only; it still opens where the file has not been
// upgraded yet (see data/secret_fields.h). Only a value that is a sealed form
// as a whole counts as sealed: a text a user typed is never taken for one,
// whatever it begins with. The key is 256 random bits kept outside the data
// folder: in the platform's secret store, or in a key file of the user's own
// (see the key file functions below). Everything above the keyed file
// services sees the text only while the key is present; a value that cannot
// be opened leaves the field locked and is written back as it was.

#include "data/error_codes.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace koral {

class FieldCipher
{
public:
    static constexpr int KeyBytes = 32;
    // The prefix of a sealed value; its digit is the version of the sealing.
    static constexpr const char* Prefix = "s2:";
    // The earlier sealing, tied to the field only.
    static constexpr const char* FieldOnlyPrefix = "s1:";
    // The shortest sealed value: prefix, nonce and tag of an empty text.
    // Longer than any password field, so no typed text has its form.
    static const int ShortestSealed;

    // 256 bits from the system's random source.
    static QByteArray newKey();
    // The process's key; one of another size clears it.
    static void setKey(const QByteArray& key);
    static void clearKey();
    static bool hasKey();

    // What a value is sealed under: the field's full name ("NET:PASSWORD")
    // and the identity of its record (the key values of its primary key).
    static QByteArray context(const QByteArray& field, const QStringList& identity);

    // The sealed form of text under context; an empty text stays empty.
    // Nothing without the key.
    static std::optional<QString> seal(const QString& text, const QByteArray& context);
    // The text of a sealed value, or nothing: no key, another key, not of
    // the current sealing, a value changed or moved to another field or
    // record.
    static std::optional<QString> open(const QString& stored, const QByteArray& context);
    // The text of a value of the earlier sealing under the field's name.
    static std::optional<QString> openFieldOnly(const QString& stored, const QByteArray& field);
    // 2 or 1 for a value that has the whole form of that sealing, else 0.
    static int version(const QString& stored);
    static bool isSealed(const QString& stored) { return version(stored) != 0; }
};

// The key file: one line, the key in base64. Reading it gives NoError, or
// FileNotFound, InvalidFile (not a key) or FileSystemError; creating gives
// NoError with the new key, or the key that another process created at the
// same moment. A new file is readable and writable by its owner only, made
// whole under a private name and then linked into place, so that no process
// ever reads half a key. A key file that another user owns, that others may
// read or write, or that is no plain file is refused (FileSystemError, the
// reason in *why): whoever could make or read it would know the key. owner
// is the user the file must belong to, the process's own by default.
ErrorCode readKeyFile(const QString& path, QByteArray* key, QString* why = nullptr,
                      long owner = -1);
ErrorCode createKeyFile(const QString& path, QByteArray* key, QString* why = nullptr);

} // namespace koral
