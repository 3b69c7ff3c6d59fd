#include "data/server_store.h"

#include "data/error_codes.h"

#include <libpq-fe.h>
#include <mutex>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <vector>

namespace koral {

namespace {

struct Settings
{
    bool active = false;
    std::vector<std::pair<QByteArray, QByteArray>> params; // keyword, value; no dbname
    QByteArray database;
    QString password;
    QString tlsSource; // which setting gave the TLS mode in force
};

std::mutex g_mutex;
Settings g_settings;
std::vector<PGconn*> g_idle;
constexpr size_t IdleMax = 16;

PGconn* connectTo(const Settings& s, const QByteArray& database)
{
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [k, v] : s.params) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    keys.push_back("dbname");
    values.push_back(database.constData());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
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
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), &error);
    if (!options) {
        // The parser's message quotes the text, which may hold a password.
        PQfreemem(error);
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
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray key(o->keyword);
        if (key == "dbname") {
            s.database = o->val;
            continue;
        }
        if (key == "sslmode") {
            ownText = QString::fromUtf8(o->val);
            own = tlsFromText(ownText);
            if (!own)
                break;
            continue;
        }
        if (key == "password")
            s.password = QString::fromUtf8(o->val);
        timeoutGiven = timeoutGiven || key == "connect_timeout";
        s.params.emplace_back(key, QByteArray(o->val));
    }
    PQconninfoFree(options);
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
    PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), nullptr);
    bool found = false;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        found = found || (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val);
    PQconninfoFree(options);
    if (options)
        return found;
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

PGconn* ServerStore::acquire(ErrorCode* error, QString* text)
{
    Settings s;
    {
        std::lock_guard lock(g_mutex);
        if (!g_idle.empty()) {
            PGconn* c = g_idle.back();
            g_idle.pop_back();
            return c;
        }
        s = g_settings;
    }
    if (!s.active) {
        *error = FileSystemError;
        *text = QStringLiteral("no server is set");
        return nullptr;
    }
    PGconn* c = connectTo(s, s.database);
    if (PQstatus(c) == CONNECTION_OK)
        return c;
    const QString why = withoutPassword(QString::fromUtf8(PQerrorMessage(c)).trimmed());
    PQfinish(c);
    // The server says which of its refusals it is only in its text.
    if (why.contains(QLatin1String("database \"")) &&
        why.contains(QLatin1String("does not exist"))) {
        *error = FileNotFound;
        *text = QStringLiteral("the database %1 does not exist").arg(QString::fromUtf8(s.database));
    } else if (why.contains(QLatin1String("authentication failed")) ||
               why.contains(QLatin1String("no password supplied")) ||
               why.contains(QLatin1String("no pg_hba.conf entry"))) {
        *error = FileSystemError;
        *text = QStringLiteral("the server refused the login: ") + why;
    } else {
        *error = FileSystemError;
        *text = QStringLiteral("the server cannot be reached: ") + why;
    }
    return nullptr;
}

void ServerStore::release(PGconn* conn)
{
    if (!conn)
        return;
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        return;
    }
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        PQclear(PQexec(conn, "ROLLBACK"));
    std::lock_guard lock(g_mutex);
    if (g_idle.size() < IdleMax && g_settings.active)
        g_idle.push_back(conn);
    else
        PQfinish(conn);
}

ErrorCode ServerStore::createDatabase(QString* text)
{
    Settings s;
    {
        std::lock_guard lock(g_mutex);
        s = g_settings;
    }
    PGconn* c = connectTo(s, "postgres");
    if (PQstatus(c) != CONNECTION_OK) {
        *text = withoutPassword(QString::fromUtf8(PQerrorMessage(c)).trimmed());
        PQfinish(c);
        return FileSystemError;
    }
    char* name = PQescapeIdentifier(c, s.database.constData(), size_t(s.database.size()));
    PGresult* r = PQexec(c, (QByteArray("CREATE DATABASE ") + name).constData());
    PQfreemem(name);
    ErrorCode rc = NoError;
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        // 42P04: made by another station meanwhile.
        if (!state || qstrcmp(state, "42P04") != 0) {
            *text = withoutPassword(QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
            rc = FileSystemError;
        }
    }
    PQclear(r);
    PQfinish(c);
    return rc;
}

namespace {
// The key of the upgrade lock among the database's advisory locks.
constexpr const char* UpgradeLockSql = "SELECT pg_try_advisory_lock(4242, 1)";
} // namespace

PGconn* ServerStore::lockUpgrades(const std::function<void()>& waiting)
{
    Settings s;
    {
        std::lock_guard lock(g_mutex);
        s = g_settings;
    }
    PGconn* c = connectTo(s, s.database);
    if (PQstatus(c) != CONNECTION_OK) {
        PQfinish(c);
        return nullptr;
    }
    bool waited = false;
    for (;;) {
        PGresult* r = PQexec(c, UpgradeLockSql);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        const bool got = ok && qstrcmp(PQgetvalue(r, 0, 0), "t") == 0;
        PQclear(r);
        if (got || !ok)
            break;
        if (!waited && waiting)
            waiting();
        waited = true;
        QThread::msleep(50);
    }
    return c;
}

void ServerStore::unlockUpgrades(PGconn* conn)
{
    PQfinish(conn); // ends the session, and its lock with it
}

void ServerStore::drain()
{
    std::vector<PGconn*> idle;
    {
        std::lock_guard lock(g_mutex);
        idle.swap(g_idle);
    }
    for (PGconn* c : idle)
        PQfinish(c);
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
