#include "data/own_module.h"

#include <dlfcn.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace koral {

namespace {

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

QString ownModuleFolder()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString programFolder = QFileInfo(program).path();
    // A program run from the build finds the modules there; an installed
    // one beside its own library folder.
    const QString build = QDir(QStringLiteral(KORAL_BUILD_DIR)).canonicalPath();
    if (!build.isEmpty() && (programFolder == build || programFolder.startsWith(build + u'/')))
        return QStringLiteral(KORAL_BUILD_MODULE_DIR);
    return QDir::cleanPath(programFolder + QStringLiteral("/" KORAL_MODULE_DIR_FROM_PROGRAM));
}

void* ownModuleEntry(const QString& folder, const QString& name, const char* entry, QString* why)
{
    const QString path = QDir(folder).filePath(name);
    if (!trustedFile(path, why))
        return nullptr;
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *why = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    if (void* found = ::dlsym(handle, entry))
        return found;
    *why = QStringLiteral("it is no module of the program's");
    ::dlclose(handle);
    return nullptr;
}

} // namespace koral
