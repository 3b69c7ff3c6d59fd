#include "data/server_store.h"

#include "data/error_codes.h"
#include "data/store/server_side.h"

#include <mutex>
#include <QRegularExpression>
#include <QStringList>

namespace koral {

namespace {

struct Settings
{
    bool active = false;
    ConnectionParams params; // keyword, value; no dbname
    QByteArray database;
    QString password;
    QString tlsSource; // which setting gave the TLS mode in force
};

std::mutex g_mutex;
Settings g_settings;
// The settings when the server is in use.
Settings inUse()
{
    std::lock_guard lock(g_mutex);
    return g_settings;
}

} // namespace

void ServerStore::useFiles()
{
    drain();
    std::lock_guard lock(g_mutex);
    g_settings = {};
}

bool ServerStore::useServer(const QString& connection, Tls tls, QString* why)
{
    ServerSide* side = serverSide(why);
    if (!side)
        return false;
    ConnectionParams options;
    if (!side->parse(connection, &options)) {
        // The parser's message quotes the text, which may hold a password.
        if (why)
            *why = QStringLiteral("The text given for the server is no connection string (it is "
                                  "not shown here, as it may hold a password). Give key=value "
                                  "pairs, such as host=server port=5432 user=me dbname=koral, "
                                  "or a postgresql:// address.");
        return false;
    }
    Settings s;
    s.active = true;
    std::optional<Tls> own;
    QString ownText;
    bool timeoutGiven = false;
    for (const auto& [key, value] : options) {
        if (key == "dbname") {
            s.database = value;
            continue;
        }
        if (key == "sslmode") {
            ownText = QString::fromUtf8(value);
            own = tlsFromText(ownText);
            if (!own)
                break;
            continue;
        }
        if (key == "password")
            s.password = QString::fromUtf8(value);
        timeoutGiven = timeoutGiven || key == "connect_timeout";
        s.params.emplace_back(key, value);
    }
    if (!ownText.isEmpty() && !own) {
        if (why)
            *why = unknownTls(QStringLiteral("The connection string's sslmode"), ownText);
        return false;
    }
    // The stricter of the settings' mode and the string's own is in force:
    // neither can weaken the other.
    const Tls inForce = own && *own > tls ? *own : tls;
    s.params.emplace_back("sslmode", tlsText(inForce));
    s.tlsSource = own && *own > tls ? QStringLiteral("from the connection string")
                  : own && *own == tls
                      ? QStringLiteral("from the setting and the connection string")
                      : QStringLiteral("from the setting");
    if (own && *own < tls)
        s.tlsSource += QStringLiteral(", stricter than the connection string's %1")
                           .arg(QLatin1String(tlsText(*own)));
    if (!timeoutGiven)
        s.params.emplace_back("connect_timeout", "10");
    s.params.emplace_back("client_encoding", "UTF8");
    s.params.emplace_back("application_name", "koral");
    // Every wait for a lock ends after 2 seconds, as on files.
    s.params.emplace_back("options", "-c lock_timeout=2000 -c client_min_messages=warning");
    if (s.database.isEmpty())
        s.database = "koral";
    drain();
    std::lock_guard lock(g_mutex);
    g_settings = std::move(s);
    return true;
}

bool ServerStore::holdsPassword(const QString& connection)
{
    // Without the server module the text counts as one that does not parse.
    ServerSide* side = serverSide();
    ConnectionParams options;
    if (side && side->parse(connection, &options)) {
        for (const auto& [key, value] : options)
            if (key == "password" && !value.isEmpty())
                return true;
        return false;
    }
    // A text that does not parse may still hold one: a password keyword
    // anywhere, or an address with a password before its host.
    static const QRegularExpression keyword(QStringLiteral("password\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression address(QStringLiteral("^\\s*postgres(ql)?://[^/@?#]*:[^/@]*@"),
                                            QRegularExpression::CaseInsensitiveOption);
    return connection.contains(keyword) || connection.contains(address);
}

bool ServerStore::active()
{
    std::lock_guard lock(g_mutex);
    return g_settings.active;
}

QString ServerStore::shownConnection()
{
    std::lock_guard lock(g_mutex);
    if (!g_settings.active)
        return {};
    QStringList parts;
    for (const auto& [k, v] : g_settings.params)
        if (k == "host" || k == "hostaddr" || k == "port" || k == "user" || k == "sslmode")
            parts << QString::fromLatin1(k) + u'=' + QString::fromUtf8(v);
    parts << QStringLiteral("dbname=") + QString::fromUtf8(g_settings.database);
    return parts.join(u' ');
}

QString ServerStore::tlsInForce()
{
    std::lock_guard lock(g_mutex);
    for (const auto& [k, v] : g_settings.params)
        if (k == "sslmode")
            return QStringLiteral("TLS mode %1, %2")
                .arg(QString::fromUtf8(v), g_settings.tlsSource);
    return {};
}

QString ServerStore::withoutPassword(const QString& text)
{
    QString password;
    {
        std::lock_guard lock(g_mutex);
        password = g_settings.password;
    }
    if (password.isEmpty())
        return text;
    QString out = text;
    out.replace(password, QStringLiteral("********"));
    return out;
}

QString ServerStore::database()
{
    std::lock_guard lock(g_mutex);
    return QString::fromUtf8(g_settings.database);
}

pg_conn* ServerStore::acquire(ErrorCode* error, QString* text)
{
    const Settings s = inUse();
    ServerSide* side = loadedServerSide();
    if (!s.active || !side) {
        *error = FileSystemError;
        *text = QStringLiteral("no server is set");
        return nullptr;
    }
    return side->acquire(s.params, s.database, error, text);
}

void ServerStore::release(pg_conn* conn)
{
    if (ServerSide* side = loadedServerSide(); side && conn)
        side->release(conn, active());
}

ErrorCode ServerStore::createDatabase(QString* text)
{
    const Settings s = inUse();
    ServerSide* side = loadedServerSide();
    if (!s.active || !side) {
        *text = QStringLiteral("no server is set");
        return FileSystemError;
    }
    return side->createDatabase(s.params, s.database, text);
}

pg_conn* ServerStore::lockUpgrades(const std::function<void()>& waiting)
{
    const Settings s = inUse();
    ServerSide* side = loadedServerSide();
    return s.active && side ? side->lockUpgrades(s.params, s.database, waiting) : nullptr;
}

void ServerStore::unlockUpgrades(pg_conn* conn)
{
    if (ServerSide* side = loadedServerSide(); side && conn)
        side->unlockUpgrades(conn);
}

void ServerStore::drain()
{
    if (ServerSide* side = loadedServerSide())
        side->drain();
}

namespace {
constexpr ServerStore::Tls AllTls[] = {ServerStore::Tls::Disable,  ServerStore::Tls::Allow,
                                       ServerStore::Tls::Prefer,   ServerStore::Tls::Require,
                                       ServerStore::Tls::VerifyCa, ServerStore::Tls::VerifyFull};
} // namespace

const char* ServerStore::tlsText(Tls tls)
{
    switch (tls) {
    case Tls::Disable:
        return "disable";
    case Tls::Allow:
        return "allow";
    case Tls::Require:
        return "require";
    case Tls::VerifyCa:
        return "verify-ca";
    case Tls::VerifyFull:
        return "verify-full";
    case Tls::Prefer:
        break;
    }
    return "prefer";
}

std::optional<ServerStore::Tls> ServerStore::tlsFromText(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return Tls::Prefer;
    for (Tls tls : AllTls)
        if (t == QLatin1String(tlsText(tls)))
            return tls;
    return std::nullopt;
}

QString ServerStore::unknownTls(const QString& where, const QString& value)
{
    QStringList known;
    for (Tls tls : AllTls)
        known << QLatin1String(tlsText(tls));
    return QStringLiteral("%1 \"%2\" is no TLS mode: give one of %3.")
        .arg(where, value.left(40), known.join(QStringLiteral(", ")));
}

} // namespace koral
