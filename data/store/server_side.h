#pragma once
// The server store's own code, with the database client library and the
// TLS, Kerberos and directory libraries that come with it, is a module of
// the program's own (data/own_module.h): a program that keeps its files in
// the data folder never loads it. It is loaded when a server is first
// named.

#include "data/error_codes.h"
#include "data/store/catalogue_index.h"

#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>
#include <vector>

struct pg_conn;

namespace koral {

class FileStore;
struct FileState;
class LinkResultStore;
class ReportStore;

// A connection string's keyword=value pairs.
using ConnectionParams = std::vector<std::pair<QByteArray, QByteArray>>;

class ServerSide
{
public:
    virtual ~ServerSide() = default;
    // The client library's version, as shown by --version.
    virtual QString clientVersion() const = 0;
    // The pairs of a connection string; false when it does not parse.
    virtual bool parse(const QString& connection, ConnectionParams* params) = 0;

    // The connection pool (see ServerStore).
    virtual pg_conn* acquire(const ConnectionParams& params, const QByteArray& database,
                             ErrorCode* error, QString* text) = 0;
    virtual void release(pg_conn* conn, bool keep) = 0;
    virtual void drain() = 0;
    virtual ErrorCode createDatabase(const ConnectionParams& params, const QByteArray& database,
                                     QString* text) = 0;
    virtual pg_conn* lockUpgrades(const ConnectionParams& params, const QByteArray& database,
                                  const std::function<void()>& waiting) = 0;
    virtual void unlockUpgrades(pg_conn* conn) = 0;

    // The stores of the catalogue on the server.
    virtual std::unique_ptr<FileStore> makeStore(FileState& file) = 0;
    virtual std::unique_ptr<CatalogueIndex> openCatalogueIndex(Edition edition) = 0;
    virtual std::unique_ptr<LinkResultStore> linkResults() = 0;
    virtual std::unique_ptr<ReportStore> reports() = 0;
    virtual ErrorCode exportReports(const QString& folder, QString* error) = 0;
    virtual ErrorCode importReports(const QString& folder, QString* error) = 0;
};

// The module's file name.
QString serverModuleName();
// The server side, the module loaded at the first call; nullptr with the
// reason in *why when it cannot be loaded.
ServerSide* serverSide(QString* why = nullptr);
// The side once loaded, else nullptr (loads nothing).
ServerSide* loadedServerSide();
// Loads the module from folder: for serverSide(), and for the tests of a
// module that is missing.
ServerSide* loadServerSide(const QString& folder, QString* why);

} // namespace koral
