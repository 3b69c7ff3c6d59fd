#include "catalog/link_results.h"

#include "data/link_result_store.h"

namespace koral {

StoredLinkResult StoredLinkResult::of(const LinkResult& r, qint32 day)
{
    return {r.url, r.state, r.status, r.firstStatus, r.finalUrl, r.error, r.note, day};
}

namespace link_results {

QString path()
{
    return LinkResultStore::forCatalogue()->where();
}

ErrorCode save(const std::vector<LinkResult>& results, qint32 day, QString* text)
{
    std::vector<LinkRecord> rows;
    for (const LinkResult& r : results) {
        // A URL left by a cancel has nothing to say.
        if (r.state == LinkResult::Unchecked && r.error.isEmpty())
            continue;
        rows.push_back(
            {r.url, int(r.state), r.status, r.firstStatus, r.finalUrl, r.error, r.note, day});
    }
    const std::unique_ptr<LinkResultStore> store = LinkResultStore::forCatalogue();
    const ErrorCode rc = store->save(rows);
    if (text)
        *text = store->errorText();
    return rc;
}

QHash<QString, StoredLinkResult> read()
{
    QHash<QString, StoredLinkResult> out;
    const auto rows = LinkResultStore::forCatalogue()->read();
    for (const LinkRecord& r : rows) {
        StoredLinkResult s{
            r.url,    LinkResult::Unchecked, r.status, r.firstStatus, r.finalUrl, r.reason, r.note,
            r.checked};
        if (r.result >= LinkResult::Unchecked && r.result <= LinkResult::Redirected)
            s.state = LinkResult::State(r.result);
        out.insert(s.url, s);
    }
    return out;
}

} // namespace link_results

} // namespace koral
