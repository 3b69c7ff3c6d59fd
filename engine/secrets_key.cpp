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

QString g_problem;

} // namespace

QString SecretsKey::resolvedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Component by component, as the system will follow it: each part that
    // exists with its links resolved, so that ".." after a link leaves the
    // link's target; the missing rest is taken as written.
    const QStringList parts =
        QDir(QDir::current().absoluteFilePath(path)).path().split(u'/', Qt::SkipEmptyParts);
    QString resolved = QStringLiteral("/");
    bool missing = false;
    for (const QString& part : parts) {
        if (part == u".")
            continue;
        if (part == u"..") {
            resolved = resolved == u"/" ? resolved : QFileInfo(resolved).path();
            continue;
        }
        const QString next = resolved == u"/" ? resolved + part : resolved + u'/' + part;
        const QFileInfo info(next);
        if (missing || (!info.exists() && !info.isSymLink())) {
            missing = true;
            resolved = next;
            continue;
        }
        resolved = info.canonicalFilePath();
        if (resolved.isEmpty()) // a link to nothing: where it leads is not settled
            return {};
    }
    return resolved;
}

bool SecretsKey::inDataFolder(const QString& resolved)
{
    const QString data = QDir::current().canonicalPath();
    return !data.isEmpty() && (resolved == data || resolved.startsWith(data + u'/'));
}

QString SecretsKey::problem()
{
    return g_problem;
}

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

ErrorCode SecretsKey::load()
{
    g_problem.clear();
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

ErrorCode SecretsKey::loadFile(const QString& path)
{
    FieldCipher::clearKey();
    g_problem.clear();
    // Where the key will be read or made is settled before anything is made.
    const QString resolved = resolvedPath(path);
    if (resolved.isEmpty()) {
        g_problem = QStringLiteral("the key file %1 cannot be found").arg(path);
        return FileSystemError;
    }
    if (inDataFolder(resolved)) {
        g_problem = QStringLiteral("the key file %1 is in the data folder, which others may be "
                                   "given: keep it in a folder of your own")
                        .arg(resolved);
        return FileSystemError;
    }
    QByteArray key;
    ErrorCode err = readKeyFile(resolved, &key, &g_problem);
    if (err == FileNotFound)
        err = createKeyFile(resolved, &key, &g_problem);
    if (err == NoError)
        FieldCipher::setKey(key);
    return err;
}

} // namespace koral
