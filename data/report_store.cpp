#include "data/report_store.h"

#include "data/error_codes.h"
#include "data/server_store.h"
#include "data/store/server_side.h"

namespace koral {

namespace {

// On files the folder is the store.
class ReportFolder : public ReportStore
{
public:
    ErrorCode sync(const QString&, QString*) override { return NoError; }
};

} // namespace

std::unique_ptr<ReportStore> ReportStore::forCatalogue()
{
    if (ServerStore::active())
        return loadedServerSide()->reports();
    return std::make_unique<ReportFolder>();
}

namespace {

// The table is the server module's: without a server there is none.
ServerSide* serverInUse(QString* error)
{
    if (ServerSide* side = ServerStore::active() ? loadedServerSide() : nullptr)
        return side;
    if (error)
        *error = QStringLiteral("no server is set");
    return nullptr;
}

} // namespace

ErrorCode exportReports(const QString& folder, QString* error)
{
    ServerSide* side = serverInUse(error);
    return side ? side->exportReports(folder, error) : FileSystemError;
}

ErrorCode importReports(const QString& folder, QString* error)
{
    ServerSide* side = serverInUse(error);
    return side ? side->importReports(folder, error) : FileSystemError;
}

} // namespace koral
