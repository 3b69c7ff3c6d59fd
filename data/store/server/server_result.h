#pragma once
// A result of the database server for the small stores beside the data
// files (link results, reports): cleared with the scope.

#include <libpq-fe.h>

namespace koral {

struct ServerRows
{
    PGresult* r;
    explicit ServerRows(PGresult* result) : r(result) {}
    ServerRows(const ServerRows&) = delete;
    ServerRows& operator=(const ServerRows&) = delete;
    ~ServerRows() { PQclear(r); }
    bool ok() const
    {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
};

} // namespace koral
