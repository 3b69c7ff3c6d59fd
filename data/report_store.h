#pragma once
// Where a catalogue keeps its report files. For files in the data folder
// they are the reports folder beside them, as it is. For a catalogue on the
// database server they are a table of its database, so that every station
// sharing it sees one set; each station's reports folder is then its working
// copy, brought in step with the table whenever the report manager reads it:
// what this station added, changed or deleted since the last time goes to the
// table, what other stations did comes into the folder. Where both changed
// one report, the table's version takes its place and this station's is kept
// beside it ("NAME (this station).KRP"), so that neither is lost.

#include "data/error_codes.h"

#include <memory>
#include <QString>

namespace koral {

class ReportStore
{
public:
    virtual ~ReportStore() = default;
    // Brings folder and the store in step; 0, or an error code with *error.
    virtual ErrorCode sync(const QString& folder, QString* error = nullptr) = 0;

    // The store of the catalogue in use: the table when its files are on
    // the server, else the folder itself.
    static std::unique_ptr<ReportStore> forCatalogue();
};

// The reports of the catalogue's table on the server.
std::unique_ptr<ReportStore> reportTable();

// On request, the table's reports written into folder (which they replace
// file by file), or folder's report files copied into the table. 0, or an
// error code with *error.
ErrorCode exportReports(const QString& folder, QString* error = nullptr);
ErrorCode importReports(const QString& folder, QString* error = nullptr);

} // namespace koral
