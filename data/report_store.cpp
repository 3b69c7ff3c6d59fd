#include "data/report_store.h"

#include "data/server_store.h"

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
        return reportTable();
    return std::make_unique<ReportFolder>();
}

} // namespace koral
