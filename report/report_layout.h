#pragma once
// Laying a report out: its definition over the records of a data source
// gives the report's pages. Bands are placed top to bottom, page headers and
// footers on every page, the report header on the first and the report footer
// after the last record; group headers and footers where the values naming
// their levels change. What each page draws is kept in a temporary file, not
// in memory, and painted when a page is asked for, so that a report of any
// length takes the same memory.

#include "report/report_definition.h"
#include "report/report_pages.h"

#include <functional>
#include <memory>
#include <QDateTime>
#include <QString>

namespace koral {

class ReportDataSource;

struct ReportLayoutOptions
{
    // The run's date and time, which "DATE" and "TIME" print; the clock's now when not set.
    QDateTime runAt;
    // Called after each record with the number read so far; returning false
    // stops the report (it then fails with RecordNotAvailable).
    std::function<bool(qint64)> progress;
};

struct ReportLayoutResult
{
    std::shared_ptr<const ReportPages> pages; // nothing when the report failed
    ErrorCode error = NoError;
    QString errorText;
    bool viewRefused = false; // the view would not open: its sort or filter
};

// The pages of definition over source. On failure no pages, the error saying
// why: the view's own (a sort or filter that does not parse, or one that
// cannot be evaluated for a record), a field the data does not know (InvalidFile), a
// page whose headers and footers leave no room for anything else (InvalidFile), or the
// temporary file failing (FileSystemError).
ReportLayoutResult layoutReport(const ReportDefinition& definition, ReportDataSource& source,
                                const ReportLayoutOptions& options = {});

} // namespace koral
