#pragma once
// What the link checks found, kept with the catalogue (see
// data/link_result_store.h): per URL its result, its first and last HTTP
// status, where its redirects ended, why it is dead or was not checked, and
// the day it was checked. Each check replaces the rows of the URLs it checked.

#include "catalog/link_checker.h"
#include "data/error_codes.h"

#include <QHash>
#include <QString>
#include <vector>

namespace koral {

struct StoredLinkResult
{
    QString url;
    LinkResult::State state = LinkResult::Unchecked;
    int status = 0;
    int firstStatus = 0;
    QString finalUrl;
    QString error;
    QString note;
    qint32 checked = 0; // day number

    static StoredLinkResult of(const LinkResult& r, qint32 day);
};

namespace link_results {
// Where the results are, for a message.
QString path();
// Writes the results that have something to say (checked, or not checked
// for a reason) as found on day; 0 or an error code, with *text.
ErrorCode save(const std::vector<LinkResult>& results, qint32 day, QString* text = nullptr);
// Every stored result by URL; none when there are none yet.
QHash<QString, StoredLinkResult> read();
} // namespace link_results

} // namespace koral
