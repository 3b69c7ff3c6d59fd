#include "engine/record_writes.h"

namespace koral {

RecordWrites& RecordWrites::instance()
{
    static RecordWrites writes;
    return writes;
}

} // namespace koral
