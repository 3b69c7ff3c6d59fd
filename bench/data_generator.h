#pragma once
// Fills a folder with a reproducible catalogue through the keyed file
// services: categories, key terms, browsers, viewers, items, pages per item
// and files per page, and the address book's categories, mail applications
// and addresses.

#include "data/error_codes.h"

#include <functional>
#include <QVariant>
#include <vector>

struct sqlite3_stmt;
#include <QString>

namespace koral::bench {

struct GeneratorCounts
{
    quint32 seed = 1;
    int categories = 50;
    int keyTerms = 200;
    int browsers = 5;
    int viewers = 5;
    int items = 1000;
    int pagesPerItem = 2;
    int filesPerPage = 2;
    // The address book: e-mail categories, mail applications and addresses.
    int emailCategories = 0;
    int mailApplications = 0;
    int addresses = 0;
    // Words of each item's note; none when 0.
    int noteWords = 0;
};

struct GeneratorResult
{
    ErrorCode error = NoError; // the first keyed file error
    QString errorText;
    qint64 records = 0;
    double seconds = 0;
};

// Writes into the current folder; files that exist are added to.
// progress(done, total) is called now and then.
GeneratorResult generateCatalogue(const GeneratorCounts& counts,
                                  const std::function<void(qint64, qint64)>& progress = {});

// For benchmarks over the items: makes NETADDR with `items` records (with
// the catalogue's small files, no pages or files) in the current folder unless
// a NETADDR of that size is there already, and says so on the standard output.
void ensureItems(quint32 seed, int items);

// The direct side of a benchmark: steps a statement to its end, reading every
// column of every row as a Qt program would hold it (texts as QString,
// numbers as qint64), resets it and returns the rows read. The last row read
// stays in *lastRow when given.
int readRowsAsQt(sqlite3_stmt* stmt, std::vector<QVariant>* lastRow = nullptr);

// The ID and title of item n, as the generator makes them (for benchmarks that
// look records up).
QString itemId(int n);
QString itemTitle(quint32 seed, int n);

} // namespace koral::bench
