#include "data/startup.h"

#include "data/data_context.h"
#include "data/store/sqlite/sqlite_functions.h"

#include <QVersionNumber>
#include <set>

namespace koral {

namespace {
Edition g_edition = Edition::Full;
std::set<QString> g_bound;
} // namespace

bool Startup::runtimeMatches(const QString& qtRuntime, int sqliteRuntime)
{
    const QVersionNumber built = QVersionNumber::fromString(QStringLiteral(QT_VERSION_STR));
    const QVersionNumber running = QVersionNumber::fromString(qtRuntime);
    if (running.majorVersion() != built.majorVersion() ||
        running.minorVersion() != built.minorVersion())
        return false;
    return sqliteRuntime / 1000000 == sqliteBuiltVersion() / 1000000 &&
           sqliteRuntime >= sqliteBuiltVersion();
}

bool Startup::runtimeMatches()
{
    return runtimeMatches(QString::fromLatin1(qVersion()), sqliteRunningVersion());
}

QString Startup::sqliteVersion()
{
    const int n = sqliteRunningVersion();
    return QStringLiteral("%1.%2.%3").arg(n / 1000000).arg(n / 1000 % 1000).arg(n % 1000);
}

bool Startup::initialise(Edition edition)
{
    if (!runtimeMatches())
        return false;
    GlobalCodes::clear();
    g_edition = edition;
    g_bound.clear();
    for (const FileDecl* f : Dictionary::files(edition))
        g_bound.insert(QString::fromLatin1(f->label));
    return true;
}

Edition Startup::edition()
{
    return g_edition;
}

bool Startup::isBound(const QString& label)
{
    return g_bound.count(label.toUpper()) > 0;
}

} // namespace koral
