#include "data/store/server_side.h"

#include "data/own_module.h"

#include <mutex>
#include <QDir>

namespace koral {

namespace {

std::mutex g_mutex;
ServerSide* g_side = nullptr;

using Entry = ServerSide* (*)(const char* version);

} // namespace

QString serverModuleName()
{
    return QStringLiteral("koral_server.so");
}

ServerSide* loadServerSide(const QString& folder, QString* why)
{
    QString reason;
    const auto entry = reinterpret_cast<Entry>(
        ownModuleEntry(folder, serverModuleName(), "koral_server_side", &reason));
    ServerSide* side = entry ? entry(KORAL_VERSION) : nullptr;
    if (entry && !side)
        reason = QStringLiteral("it belongs to another version of the program");
    if (!side && why)
        *why =
            QStringLiteral("The database server cannot be used: the program's server module "
                           "%1 cannot be loaded (%2). Install the program again, or keep the "
                           "catalogue in the data folder.")
                .arg(QDir::toNativeSeparators(QDir(folder).filePath(serverModuleName())), reason);
    return side;
}

ServerSide* serverSide(QString* why)
{
    std::lock_guard lock(g_mutex);
    if (!g_side)
        g_side = loadServerSide(ownModuleFolder(), why);
    return g_side;
}

ServerSide* loadedServerSide()
{
    std::lock_guard lock(g_mutex);
    return g_side;
}

} // namespace koral
