#pragma once
// What the link checks found, kept in a file of their own beside the data
// files ("LINKCHK.sqlite" in the current folder, table LINKCHK): per URL its
// result, the last HTTP status, where its redirects ended and the day it was
// checked. Each check replaces the rows of the URLs it checked.

#include "catalog/link_checker.h"

#include <QHash>
#include <QString>
#include <vector>

namespace koral {

struct StoredLinkResult
{
    QString url;
    LinkResult::State state = LinkResult::Unchecked;
    int status = 0;
    QString finalUrl;
    QString error;
    qint32 checked = 0; // day number
};

namespace link_results {
QString path();
// Writes the checked results (those not Unchecked) as checked on day; 0 or
// FileSystemError.
int save(const std::vector<LinkResult>& results, qint32 day);
// Every stored result by URL; none when there is no file yet.
QHash<QString, StoredLinkResult> read();
} // namespace link_results

} // namespace koral
