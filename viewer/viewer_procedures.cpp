#include "viewer/viewer_procedures.h"

#include "catalog/catalog_procedures.h"
#include "data/storage_services.h"
#include "guide/user_guide.h"
#include "report/report_procedures.h"

namespace koral {

void registerViewerProcedures(WindowServices& services, CountedOpen& opener)
{
    registerCatalogProcedures(services, opener);
    registerReportProcedures(services, opener);
    UserGuide::install(services);
}

void registerViewerProcedures(WindowServices& services)
{
    StorageServices* storage = StorageServices::current();
    Q_ASSERT(storage);
    registerViewerProcedures(services, storage->opener());
}

} // namespace koral
