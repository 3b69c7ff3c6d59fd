#include "browser_host/host_install.h"

#include "browser_host/catalogue_host.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace koral::browser {

namespace {

bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions,
               QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("%1 cannot be made").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() ||
        !f.setPermissions(permissions) || !f.commit()) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// A shell word that the shell takes as it stands.
QString quoted(QString text)
{
    return u'\'' + text.replace(u'\'', QLatin1String("'\\''")) + u'\'';
}

} // namespace

QByteArray hostManifest(Browser browser, const QString& hostPath)
{
    QJsonObject m{{QStringLiteral("name"), QLatin1String(HostName)},
                  {QStringLiteral("description"), QStringLiteral("Koral, save pages into the "
                                                                 "catalogue")},
                  {QStringLiteral("path"), hostPath},
                  {QStringLiteral("type"), QStringLiteral("stdio")}};
    if (browser == Browser::Firefox)
        m.insert(QStringLiteral("allowed_extensions"),
                 QJsonArray{QLatin1String(FirefoxExtensionId)});
    else
        m.insert(
            QStringLiteral("allowed_origins"),
            QJsonArray{
                QStringLiteral("chrome-extension://%1/").arg(QLatin1String(ChromiumExtensionId))});
    return QJsonDocument(m).toJson();
}

int installForUser()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString starter = data + QStringLiteral("/koral/koral-browser-host");
    const QString name = QLatin1String(HostName) + QStringLiteral(".json");
    const struct
    {
        QString path;
        QByteArray content;
        QFile::Permissions permissions;
    } files[] = {
        {starter,
         QStringLiteral("#!/bin/sh\n# Started by the browser for Koral's extension.\n"
                        "exec %1 --native-host \"$@\"\n")
             .arg(quoted(program))
             .toUtf8(),
         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther},
        {QDir::homePath() + QStringLiteral("/.mozilla/native-messaging-hosts/") + name,
         hostManifest(Browser::Firefox, starter),
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
        {config + QStringLiteral("/chromium/NativeMessagingHosts/") + name,
         hostManifest(Browser::Chromium, starter),
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
        {config + QStringLiteral("/google-chrome/NativeMessagingHosts/") + name,
         hostManifest(Browser::Chromium, starter),
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
    };
    for (const auto& f : files) {
        QString error;
        if (!writeFile(f.path, f.content, f.permissions, &error)) {
            std::fprintf(stderr, "koral: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(f.path));
    }
    return 0;
}

} // namespace koral::browser
