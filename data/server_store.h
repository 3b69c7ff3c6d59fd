#pragma once
// Where the data files live: in the data folder (one SQLite file per label,
// the default), or on a database server shared by many stations. On the
// server one database holds the catalogue; each file is a schema of its own
// name holding the file's table, its keys and the program's columns, exactly
// as the SQLite file holds them. The choice is made once at start-up (a
// connection string in the profile, or the --server argument) and holds for
// every file opened afterwards.
//
// The connection string's password never leaves this class: every text that
// the store reports (errors, the connection as shown) has it removed.

#include "data/error_codes.h"

#include <functional>
#include <optional>
#include <QString>

struct pg_conn;

namespace koral {

class ServerStore
{
public:
    // How a connection to the server is secured, from the weakest to the
    // strictest: no TLS, TLS only when the server asks, TLS when the server
    // offers it (the default), TLS required, TLS with the server's
    // certificate checked, and with its name checked as well.
    enum class Tls
    {
        Disable,
        Allow,
        Prefer,
        Require,
        VerifyCa,
        VerifyFull,
    };

    // The files live in the data folder (the default).
    static void useFiles();
    // The files live on the server that the connection string names
    // (key=value pairs or a postgresql:// address). Of the TLS mode of the
    // settings (tls) and the string's own sslmode, the stricter one is in
    // force. False, with the store unchanged and the reason in *why (which
    // never quotes the string), when the string does not parse or names an
    // sslmode that is not known.
    static bool useServer(const QString& connection, Tls tls = Tls::Prefer, QString* why = nullptr);
    static bool active();
    // Whether a connection string carries a password of its own; for a
    // text that does not parse, whether anything in it may be one.
    static bool holdsPassword(const QString& connection);

    // The connection as it may be shown or logged: without its password.
    static QString shownConnection();
    // The TLS mode in force and which setting gave it.
    static QString tlsInForce();
    // A text with every occurrence of the password replaced.
    static QString withoutPassword(const QString& text);
    // The database that holds the catalogue.
    static QString database();

    // A connection to the catalogue's database, from the process's pool:
    // nullptr with *error (code) and *text when none can be made. The
    // database missing gives 2 (created by createDatabase()), the server
    // unreachable or refusing the login FileSystemError with the reason.
    static pg_conn* acquire(ErrorCode* error, QString* text);
    // Gives a connection back to the pool (rolled back where a transaction
    // was left open; dropped when it is broken).
    static void release(pg_conn* conn);
    // Makes the catalogue's database; NoError also when another station has
    // just made it.
    static ErrorCode createDatabase(QString* text);
    // The catalogue's upgrade lock, held on a connection of its own until it
    // is given back; the server releases it however its holder ends. waiting
    // is called once when another station holds it. nullptr when the server
    // cannot be reached (the upgrade then fails on its own).
    static pg_conn* lockUpgrades(const std::function<void()>& waiting);
    static void unlockUpgrades(pg_conn* conn);

    // Drops every pooled connection (after the store changes).
    static void drain();

    // The settings key of the connection string in the profile, and of the
    // TLS mode ("disable", "allow", "prefer", "require", "verify-ca",
    // "verify-full"; empty is "prefer").
    static constexpr const char* ProfileKey = "Storage/Server";
    static constexpr const char* TlsProfileKey = "Storage/ServerTls";
    // The mode a text names; nothing for a text that names none of them.
    static std::optional<Tls> tlsFromText(const QString& text);
    static const char* tlsText(Tls tls);
    // What to say of a TLS setting that names no mode (the value is no
    // secret and is quoted).
    static QString unknownTls(const QString& where, const QString& value);
};

} // namespace koral
