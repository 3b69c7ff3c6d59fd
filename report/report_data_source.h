#pragma once
// What a report reads: the catalogue's joined view of categories, their web
// sites, the sites' web pages and the pages' downloaded files, one record at
// a time, with the four record buffers of the current record and a two-deep
// stack of saved copies of them (a group footer prints the values of the
// group that just ended).

#include "data/expression.h"

#include <QString>
#include <QVariant>

namespace koral {

class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;

    // Sets the view's order and filter from two expressions over the bound
    // names (empty for the view's own order and no filter) and sets it to its
    // start. Returns 0, or an error code with *error saying why (an
    // expression that does not parse).
    virtual ErrorCode openView(const QString& sortExpression, const QString& filterExpression,
                               QString* error) = 0;
    // Reads the next record of the view into the four buffers: NoError, or
    // RecordNotAvailable at the end.
    virtual ErrorCode nextRecord() = 0;
    virtual void closeView() = 0;
    // The first saved copy moves to the second place; the current buffers
    // become the first.
    virtual void saveBuffers() = 0;
    virtual void restoreFirst() = 0;  // the first saved copy back into the buffers
    virtual void restoreSecond() = 0; // the second saved copy back into the buffers

    // The bound names and their values in the current buffers ("NET:TITLE").
    // Access details (passwords) read as asterisks.
    virtual const ExpressionScope& scope() const = 0;
    // The number of records the report is expected to process (progress).
    virtual qint64 recordsToProcess() const = 0;
};

} // namespace koral
