#include "engine/secrets_key.h"

#include "data/error_codes.h"
#include "data/field_cipher.h"
#include "engine/profile.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>

namespace koral {

namespace {

const char* const StoreService = "koral";
const char* const StoreKey = "access details key";

// The secret store's answer: the key, a key just made and kept there, or
// nothing where no store runs (or it refuses).
QByteArray keyFromStore()
{
    // No session bus, no store: asking would only wait.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return {};
    QKeychain::ReadPasswordJob read(QString::fromLatin1(StoreService));
    read.setAutoDelete(false);
    read.setKey(QString::fromLatin1(StoreKey));
    QEventLoop wait;
    QObject::connect(&read, &QKeychain::Job::finished, &wait, &QEventLoop::quit);
    read.start();
    wait.exec();
    if (read.error() == QKeychain::NoError)
        return read.binaryData().size() == FieldCipher::KeyBytes ? read.binaryData() : QByteArray();
    if (read.error() != QKeychain::EntryNotFound)
        return {};
    const QByteArray made = FieldCipher::newKey();
    QKeychain::WritePasswordJob write(QString::fromLatin1(StoreService));
    write.setAutoDelete(false);
    write.setKey(QString::fromLatin1(StoreKey));
    write.setBinaryData(made);
    QObject::connect(&write, &QKeychain::Job::finished, &wait, &QEventLoop::quit);
    write.start();
    wait.exec();
    return write.error() == QKeychain::NoError ? made : QByteArray();
}

bool inDataFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absoluteDir().canonicalPath();
    const QString data = QDir::current().canonicalPath();
    return !folder.isEmpty() && (folder == data || folder.startsWith(data + u'/'));
}

} // namespace

QString SecretsKey::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/koral/access.key");
}

QString SecretsKey::configuredKeyFile()
{
    return Profile::application()
        .value(QLatin1String(Section), QLatin1String(KeyFileKey))
        .trimmed();
}

int SecretsKey::load()
{
    const QString configured = configuredKeyFile();
    if (!configured.isEmpty())
        return loadFile(configured);
    // A key file made before a store ran keeps serving the catalogue it sealed.
    if (!QFileInfo::exists(defaultKeyFile())) {
        const QByteArray stored = keyFromStore();
        if (!stored.isEmpty()) {
            FieldCipher::setKey(stored);
            return NoError;
        }
    }
    return loadFile(defaultKeyFile());
}

int SecretsKey::loadFile(const QString& path)
{
    FieldCipher::clearKey();
    if (path.isEmpty() || inDataFolder(path))
        return FileSystemError;
    QByteArray key;
    int err = readKeyFile(path, &key);
    if (err == FileNotFound)
        err = createKeyFile(path, &key);
    if (err == NoError)
        FieldCipher::setKey(key);
    return err;
}

} // namespace koral
