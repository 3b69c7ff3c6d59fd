#include "engine/single_start.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace koral {

bool SingleStart::isPrivateFolder(const QString& path, uid_t user)
{
    if (path.isEmpty())
        return false;
    struct stat st = {};
    const QByteArray name = QFile::encodeName(path);
    return ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user &&
           (st.st_mode & 077) == 0;
}

QString SingleStart::folder(QString* why)
{
    const uid_t user = ::getuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime, user))
        return QDir(runtime).absolutePath();
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                        QStringLiteral("/koral-run");
    const QByteArray name = QFile::encodeName(own);
    if (QDir().mkpath(QFileInfo(own).path()))
        ::mkdir(name.constData(), 0700);
    if (isPrivateFolder(own, user))
        return own;
    if (why)
        *why = QStringLiteral("neither $XDG_RUNTIME_DIR nor %1 is a folder of this user's alone")
                   .arg(own);
    return {};
}

bool SingleStart::peerIsUser(qintptr descriptor, uid_t user)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    return descriptor >= 0 &&
           ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == user;
}

bool SingleStart::peerIsUser(qintptr descriptor)
{
    return peerIsUser(descriptor, ::getuid());
}

} // namespace koral
