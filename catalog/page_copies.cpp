#include "catalog/page_copies.h"

#include "catalog/link_checker.h"
#include "catalog/page_archive.h"
#include "data/keyed_file.h"
#include "data/standard_messages.h"
#include "engine/clock.h"
#include "engine/form_engine.h"
#include "engine/kept_pages.h"
#include "engine/record_writes.h"

namespace koral {

namespace {

PageKeepOptions fromSettings()
{
    PageKeepOptions o;
    o.pageLimit = KeptPages::pageLimit();
    o.resourceLimit = KeptPages::resourceLimit();
    o.pageMs = KeptPages::pageMs();
    return o;
}

} // namespace

PageCopies& PageCopies::instance()
{
    static PageCopies* copies = new PageCopies; // lives as long as the program
    return *copies;
}

PageCopies::PageCopies() : m_keeper(PageKeeper::make(fromSettings()))
{
    connectKeeper();
}

void PageCopies::connectKeeper()
{
    connect(m_keeper.get(), &PageKeeper::kept, this, [this](const KeptPage& p) { keptOne(p); });
    connect(m_keeper.get(), &PageKeeper::progress, this, &PageCopies::progress);
    connect(m_keeper.get(), &PageKeeper::finished, this, [this] {
        m_queued.clear();
        emit finished();
    });
}

void PageCopies::setOptions(const PageKeepOptions& options)
{
    cancel();
    m_keeper = PageKeeper::make(options);
    connectKeeper();
}

void PageCopies::keep(const std::vector<UrlRecord>& records)
{
    for (const UrlRecord& r : records) {
        bool queued = false;
        for (const UrlRecord& q : std::as_const(m_queued))
            queued = queued || (q.file == r.file && q.row == r.row && q.url == r.url);
        if (queued)
            continue;
        const int tag = ++m_next;
        m_queued.insert(tag, r);
        m_keeper->add(r.url, tag);
    }
}

void PageCopies::cancel()
{
    m_queued.clear();
    m_keeper->cancel();
}

void PageCopies::keptOne(const KeptPage& page)
{
    const UrlRecord record = m_queued.take(page.tag);
    if (record.file.isEmpty())
        return;
    QString error = page.error;
    if (page.ok) {
        const ErrorCode rc = storeKeptCopy(record, page, &error);
        if (rc != NoError && error.isEmpty())
            error = errorCodeText(rc);
        if (rc == NoError)
            error.clear();
        else
            error = QStringLiteral("The copy could not be stored: ") + error;
        RecordWrites::instance().tell(QStringLiteral("NETFILES"));
    }
    emit stored(record, error);
}

namespace {

std::optional<KeptCopy> copyShown(FormEngine& form)
{
    UrlRecord r;
    r.file = form.decl().file;
    const QString id = form.value(r.idField()).toString().trimmed();
    std::optional<KeptCopy> copy = keptCopyOf(r.file, id, form.context().edition());
    return copy && copy->exists() ? copy : std::nullopt;
}

} // namespace

FormButtonDecl keptCopyButton()
{
    FormButtonDecl b;
    b.text = QStringLiteral("No kept copy of this page yet");
    b.tip = QStringLiteral("Open the copy of the page kept when it was catalogued");
    b.action = [](FormEngine& form) {
        if (const std::optional<KeptCopy> copy = copyShown(form))
            openKeptCopy(*copy);
    };
    b.shownAs = [](FormEngine& form) {
        const std::optional<KeptCopy> copy = copyShown(form);
        if (!copy)
            return QString();
        return QStringLiteral("&Kept copy %1 (%2 KB)")
            .arg(clock::toQDate(copy->date).toString(Qt::ISODate))
            .arg((copy->size + 1023) / 1024);
    };
    return b;
}

void keepCopyAfterWrite(FormEngine& form, bool inserted)
{
    if (!KeptPages::keepCopies())
        return;
    UrlRecord r;
    r.file = form.decl().file;
    const QString url = form.value(r.field("URL")).toString().trimmed();
    if (url.isEmpty() || linkTarget(url).url.isEmpty())
        return; // nothing is fetched for a file: or other address
    if (!inserted &&
        normalisedUrl(form.savedRecord().value(r.field("URL")).toString()) == normalisedUrl(url))
        return;
    r.url = linkTarget(url).url;
    r.id = form.value(r.idField()).toString().trimmed();
    r.title = form.value(r.field("TITLE")).toString().trimmed();
    r.row = form.file().currentRow();
    PageCopies::instance().keep({r});
}

} // namespace koral
