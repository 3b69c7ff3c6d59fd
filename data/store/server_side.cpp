#include "data/store/server_side.h"

#include <dlfcn.h>
#include <mutex>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace koral {

namespace {

std::mutex g_mutex;
ServerSide* g_side = nullptr;

using Entry = ServerSide* (*)(const char* version);

// Whether the file may be code of the program's own: a regular file that
// only its owner, root or this user, can change.
bool trustedFile(const QString& path, QString* why)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = QStringLiteral("it is not installed");
        return false;
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) ||
        (st.st_uid != 0 && st.st_uid != ::geteuid())) {
        *why = QStringLiteral("it may be changed by other users, so it is not loaded");
        return false;
    }
    return true;
}

} // namespace

QString serverModuleName()
{
    return QStringLiteral("koral_server.so");
}

QString serverModuleFolder()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString programFolder = QFileInfo(program).path();
    // A program run from the build finds the module there; an installed
    // one beside its own library folder.
    const QString build = QDir(QStringLiteral(KORAL_BUILD_DIR)).canonicalPath();
    if (!build.isEmpty() && (programFolder == build || programFolder.startsWith(build + u'/')))
        return QStringLiteral(KORAL_BUILD_MODULE_DIR);
    return QDir::cleanPath(programFolder + QStringLiteral("/" KORAL_MODULE_DIR_FROM_PROGRAM));
}

ServerSide* loadServerSide(const QString& folder, QString* why)
{
    const QString path = QDir(folder).filePath(serverModuleName());
    QString reason;
    ServerSide* side = nullptr;
    if (trustedFile(path, &reason)) {
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        const auto entry =
            handle ? reinterpret_cast<Entry>(::dlsym(handle, "koral_server_side")) : nullptr;
        side = entry ? entry(KORAL_VERSION) : nullptr;
        if (!handle)
            reason = QString::fromLocal8Bit(::dlerror());
        else if (!side)
            reason = QStringLiteral("it belongs to another version of the program");
        if (handle && !side)
            ::dlclose(handle);
    }
    if (!side && why)
        *why = QStringLiteral("The database server cannot be used: the program's server module "
                              "%1 cannot be loaded (%2). Install the program again, or keep the "
                              "catalogue in the data folder.")
                   .arg(QDir::toNativeSeparators(path), reason);
    return side;
}

ServerSide* serverSide(QString* why)
{
    std::lock_guard lock(g_mutex);
    if (!g_side)
        g_side = loadServerSide(serverModuleFolder(), why);
    return g_side;
}

ServerSide* loadedServerSide()
{
    std::lock_guard lock(g_mutex);
    return g_side;
}

} // namespace koral
