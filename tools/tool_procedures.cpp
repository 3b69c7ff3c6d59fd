#include "tools/tool_procedures.h"

#include "tools/file_repair.h"
#include "tools/format_floppy.h"
#include "tools/koral_floppy.h"
#include "tools/standard_backup.h"

namespace koral {

void registerToolProcedures(WindowServices& services)
{
    registerKoralFloppy(services);
    registerStandardBackup(services);
    registerFormatFloppy(services);
    registerFileRepair(services);
}

} // namespace koral
