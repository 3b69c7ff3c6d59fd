// The search entry: any text the user types is either refused with a message
// or read into a query that the word index accepts as it stands, and that
// finds the same records each time it is read.
#include "fuzz_input.h"

#include "data/search_query.h"

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

using namespace koral;
using namespace koral::fuzz;

namespace {

sqlite3* index()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d,
                     "CREATE VIRTUAL TABLE t USING fts5(a, b, tokenize='unicode61 "
                     "remove_diacritics 2');"
                     "INSERT INTO t VALUES('garden roses and tulips', 'crème brûlée');"
                     "INSERT INTO t VALUES('a b c d e', 'title near not or and');",
                     nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

int matches(const QString& match)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(index(), "SELECT count(*) FROM t(?)", -1, &stmt, nullptr) != SQLITE_OK)
        std::abort();
    const QByteArray m = match.toUtf8();
    sqlite3_bind_text(stmt, 1, m.constData(), int(m.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    const int n = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    if (n < 0)
        fprintf(stderr, "refused: %s\n%s\n", sqlite3_errmsg(index()), m.constData());
    sqlite3_finalize(stmt);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const QString text = in.rest();
    const SearchQuery q = parseSearchQuery(text);
    const SearchQuery again = parseSearchQuery(text);
    if (q.match != again.match || q.message != again.message)
        std::abort();
    if (!q.ok()) {
        if (!q.match.isEmpty())
            std::abort();
        return 0;
    }
    // What was read is the index's syntax, and nothing it refuses.
    if (!q.match.isEmpty() && matches(q.match) < 0)
        std::abort();
    return 0;
}
