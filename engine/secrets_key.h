#pragma once
// Where the program finds the key that seals access details (see
// data/field_cipher.h): the platform's secret store where one runs, else a
// key file of the user's own. The key file's path is a setting (profile
// section "Security", key "KeyFile"), so that stations sharing a data folder
// can share a key; with the setting, the key file is used and the secret
// store is not asked. The key never lives in the data folder: a path there
// is refused, so that no backup or viewer set ever carries it.

#include "data/error_codes.h"

#include <QString>

namespace koral {

class SecretsKey
{
public:
    static constexpr const char* Section = "Security";
    static constexpr const char* KeyFileKey = "KeyFile";

    // "koral/access.key" in the user's configuration folder.
    static QString defaultKeyFile();
    // The setting, or empty when none is set.
    static QString configuredKeyFile();

    // Gives the key to the keyed file services: from the set key file, else
    // the secret store, else the default key file, each made (with a new
    // key) when missing. NoError, or the key file's error code; without a
    // key the secret fields stay locked.
    static ErrorCode load();
    // From the key file at path, made when missing; FileSystemError for a
    // path in the data folder, and for a key file that is not the user's
    // alone (see readKeyFile()). A relative path is taken from the current
    // folder, which is the data folder.
    static ErrorCode loadFile(const QString& path);
    // Why the last load gave no key; empty after a load that gave one.
    static QString problem();

    // The path with its links, "." and ".." resolved as far as it exists,
    // the missing rest as written; empty where a link leads nowhere.
    static QString resolvedPath(const QString& path);
    // Whether a resolved path is the data folder (the current folder) or
    // lies in it.
    static bool inDataFolder(const QString& resolved);
};

} // namespace koral
