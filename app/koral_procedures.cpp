#include "app/koral_procedures.h"

#include "app/catalogue_move_window.h"
#include "catalog/catalog_procedures.h"
#include "data/storage_services.h"
#include "email/email_procedures.h"
#include "guide/user_guide.h"
#include "report/report_procedures.h"
#include "tools/tool_procedures.h"

namespace koral {

void registerKoralProcedures(WindowServices& services, CountedOpen& opener)
{
    registerCatalogProcedures(services, opener);
    registerEmailProcedures(services, opener);
    registerToolProcedures(services);
    registerReportProcedures(services, opener);
    registerCatalogueMove(services);
    UserGuide::install(services);
}

void registerKoralProcedures(WindowServices& services)
{
    StorageServices* storage = StorageServices::current();
    Q_ASSERT(storage);
    registerKoralProcedures(services, storage->opener());
}

} // namespace koral
