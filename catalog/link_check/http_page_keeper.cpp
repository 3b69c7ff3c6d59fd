#include "catalog/link_check/http_page_keeper.h"

#include "catalog/link_check/http_link_checker.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace koral {

namespace {

constexpr int MaxRounds = 6; // a stylesheet's import's import's ... resources

bool isWeb(const QUrl& u)
{
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool isPageType(const QByteArray& contentType)
{
    const QByteArray t = contentType.split(';').value(0).trimmed().toLower();
    return t.isEmpty() || t == "text/html" || t == "application/xhtml+xml" || t == "text/plain";
}

} // namespace

struct HttpPageKeeper::Page
{
    KeptPage result;
    QString text; // the document, decoded
    QHash<QString, PageResource> resources;
    int pending = 0; // resource requests of this round not ended
    int round = 0;
    bool publicPage = false; // the page's own host is a public one
    bool ended = false;
    QElapsedTimer clock;
    std::unique_ptr<QTimer> deadline;
};

struct HttpPageKeeper::Request
{
    std::weak_ptr<Page> page;
    QString key;  // the resource's URL as the cleaner names it
    QString host; // the host first asked, which the polite limit counts
    QUrl url;     // where the next request goes
    bool document = false;
    bool publicSeen = false;
    int redirects = 0;
    qint64 limit = 0;
    QByteArray body;
    QByteArray type;
    bool timedOut = false;
    bool tooLarge = false;
};

HttpPageKeeper::HttpPageKeeper(PageKeepOptions options, QObject* parent)
    : PageKeeper(parent), m_options(std::move(options)),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    m_options.poolSize = std::max(1, m_options.poolSize);
    m_options.perHost = std::max(1, m_options.perHost);
}

HttpPageKeeper::~HttpPageKeeper()
{
    cancel();
}

void HttpPageKeeper::add(const QString& url, int tag)
{
    auto page = std::make_shared<Page>();
    page->result.tag = tag;
    page->result.url = url;
    page->result.finalUrl = url;
    m_pages.push_back(page);
    ++m_total;
    emit progress(m_done, m_total);
    // Started once the caller is back in the event loop, so that a batch
    // queued in one go shares the pool from the start.
    QTimer::singleShot(0, this, [this] { pump(); });
}

void HttpPageKeeper::cancel()
{
    const bool running = isRunning();
    m_pages.clear();
    const auto active = m_active;
    m_active.clear();
    for (auto it = active.begin(); it != active.end(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_waiting.clear();
    m_perHost.clear();
    m_running.clear();
    m_sending = 0;
    m_done = m_total = 0;
    if (running)
        emit finished();
}

void HttpPageKeeper::pump()
{
    const int pages = std::max(1, m_options.poolSize / 2);
    while (!m_pages.empty() && int(m_running.size()) < pages) {
        std::shared_ptr<Page> page = m_pages.front();
        m_pages.pop_front();
        m_running.insert(page);
        startPage(page);
    }
    for (auto it = m_waiting.begin(); it != m_waiting.end() && m_sending < m_options.poolSize;) {
        std::deque<std::shared_ptr<Request>>& q = it.value();
        int& busy = m_perHost[it.key()];
        while (!q.empty() && busy < m_options.perHost && m_sending < m_options.poolSize) {
            std::shared_ptr<Request> r = q.front();
            q.pop_front();
            if (r->page.expired())
                continue;
            ++busy;
            ++m_sending;
            send(r);
        }
        it = q.empty() ? m_waiting.erase(it) : std::next(it);
    }
}

void HttpPageKeeper::startPage(const std::shared_ptr<Page>& page)
{
    const QUrl url(page->result.url.trimmed());
    if (!isWeb(url))
        return pageEnded(page, QStringLiteral("Not a web address: nothing fetched"));
    page->clock.start();
    page->deadline = std::make_unique<QTimer>();
    page->deadline->setSingleShot(true);
    const std::weak_ptr<Page> weak = page;
    connect(page->deadline.get(), &QTimer::timeout, this, [this, weak] {
        std::shared_ptr<Page> p = weak.lock();
        if (!p || p->ended)
            return;
        if (p->text.isNull())
            return pageEnded(p,
                             QStringLiteral("No page within %1 s").arg(m_options.pageMs / 1000.0));
        // Time is up: the copy keeps what has arrived.
        p->round = MaxRounds;
        QList<QNetworkReply*> replies;
        for (auto it = m_active.begin(); it != m_active.end(); ++it)
            if (it.value()->page.lock() == p)
                replies << it.key();
        for (QNetworkReply* reply : replies)
            reply->abort();
        if (!p->ended)
            nextRound(p);
    });
    page->deadline->start(m_options.pageMs);
    classifyHost(url.host(), m_options.isPrivate, this, [this, weak, url](bool isPrivate) {
        std::shared_ptr<Page> p = weak.lock();
        if (!p || p->ended || !m_running.contains(p))
            return;
        p->publicPage = !isPrivate;
        fetch(p, url.toString(), true);
    });
}

void HttpPageKeeper::fetch(const std::shared_ptr<Page>& page, const QString& url, bool document)
{
    auto r = std::make_shared<Request>();
    r->page = page;
    r->key = url;
    r->url = QUrl(url);
    r->host = r->url.host().toLower();
    r->document = document;
    r->publicSeen = page->publicPage;
    r->limit = document ? m_options.pageLimit : m_options.resourceLimit;
    if (document)
        return queue(r);
    // A resource of a public page from the machine or its network is not asked for.
    ++page->pending;
    classifyHost(r->host, m_options.isPrivate, this, [this, r](bool isPrivate) {
        if (r->page.expired())
            return;
        if (isPrivate && r->publicSeen) {
            ++m_sending; // ended as if sent
            ++m_perHost[r->host];
            return requestEnded(r, false, QStringLiteral("a local or private address"));
        }
        queue(r);
    });
}

void HttpPageKeeper::queue(const std::shared_ptr<Request>& request)
{
    m_waiting[request->host].push_back(request);
    pump();
}

void HttpPageKeeper::send(const std::shared_ptr<Request>& r)
{
    QNetworkRequest request(r->url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, PageKeepOptions::userAgent());
    request.setRawHeader("Accept",
                         r->document ? "text/html,application/xhtml+xml;q=0.9,*/*;q=0.8" : "*/*");
    r->body.clear();
    r->timedOut = r->tooLarge = false;
    QNetworkReply* reply = m_network->get(request);
    m_active.insert(reply, r);
    const std::weak_ptr<Request> weak = r;
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, weak] {
        const std::shared_ptr<Request> req = weak.lock();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (req && length.isValid() && length.toLongLong() > req->limit) {
            req->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, weak] {
        const std::shared_ptr<Request> req = weak.lock();
        if (!req)
            return;
        req->body += reply->readAll();
        if (req->body.size() > req->limit) {
            req->tooLarge = true;
            reply->abort();
        }
    });
    QTimer::singleShot(m_options.requestMs, reply, [reply, weak] {
        if (const std::shared_ptr<Request> req = weak.lock()) {
            req->timedOut = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
}

void HttpPageKeeper::answered(QNetworkReply* reply)
{
    std::shared_ptr<Request> r = m_active.take(reply);
    reply->deleteLater();
    if (!r)
        return;
    if (!r->tooLarge && !r->timedOut && reply->isOpen())
        r->body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (r->tooLarge)
        return requestEnded(r, false,
                            QStringLiteral("Larger than the limit of %1 KB").arg(r->limit / 1024));
    if (r->timedOut)
        return requestEnded(
            r, false, QStringLiteral("No answer within %1 s").arg(m_options.requestMs / 1000.0));
    if (status == 0)
        return requestEnded(r, false, reply->errorString());
    const QByteArray location = reply->rawHeader("Location").trimmed();
    if (status >= 300 && status < 400 && !location.isEmpty()) {
        const QUrl target = r->url.resolved(QUrl::fromEncoded(location));
        if (!isWeb(target))
            return requestEnded(r, false,
                                QStringLiteral("Redirect to an address that is not http or https"));
        if (++r->redirects > m_options.maxRedirects)
            return requestEnded(
                r, false, QStringLiteral("More than %1 redirects").arg(m_options.maxRedirects));
        // The hop is taken once its target is known not to be private
        // where a public address was asked before; the request keeps its
        // place in the pool meanwhile.
        const std::weak_ptr<Request> weak = r;
        classifyHost(r->url.host(), m_options.isPrivate, this, [this, weak, target](bool from) {
            std::shared_ptr<Request> req = weak.lock();
            if (!req || req->page.expired())
                return;
            req->publicSeen = req->publicSeen || !from;
            classifyHost(target.host(), m_options.isPrivate, this, [this, weak, target](bool to) {
                std::shared_ptr<Request> q = weak.lock();
                if (!q || q->page.expired())
                    return;
                if (to && q->publicSeen)
                    return requestEnded(q, false,
                                        QStringLiteral("Redirect from a public address to a "
                                                       "local or private one: not followed"));
                q->url = target;
                send(q);
            });
        });
        return;
    }
    if (status >= 400)
        return requestEnded(
            r, false,
            QStringLiteral("HTTP %1 %2")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                .trimmed());
    r->type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    requestEnded(r, true, {});
}

void HttpPageKeeper::requestEnded(const std::shared_ptr<Request>& r, bool ok, const QString& error)
{
    --m_sending;
    --m_perHost[r->host];
    std::shared_ptr<Page> page = r->page.lock();
    if (page && !page->ended) {
        if (r->document) {
            page->result.finalUrl = r->url.toString();
            if (!ok)
                pageEnded(page, error);
            else
                documentArrived(*page, r);
        } else {
            PageResource& res = page->resources[r->key];
            res.ok = ok;
            res.bytes = ok ? r->body : QByteArray();
            res.type = r->type;
            res.finalUrl = r->url.toString();
            if (--page->pending == 0)
                nextRound(page);
        }
    }
    QTimer::singleShot(0, this, [this] { pump(); });
}

void HttpPageKeeper::documentArrived(Page& page, const std::shared_ptr<Request>& r)
{
    std::shared_ptr<Page> shared = r->page.lock();
    if (!isPageType(r->type))
        return pageEnded(shared, QStringLiteral("Not a web page (%1): not kept")
                                     .arg(QString::fromLatin1(r->type.split(';').value(0))));
    if (looksBinary(r->body))
        return pageEnded(shared, QStringLiteral("Not a web page: its content is no text"));
    page.text = decodePage(r->body, r->type);
    if (page.text.isNull())
        page.text = QStringLiteral("");
    nextRound(shared);
}

void HttpPageKeeper::nextRound(const std::shared_ptr<Page>& page)
{
    CleanedPage copy = cleanPage(page->text, QUrl(page->result.finalUrl), page->resources);
    if (copy.wanted.isEmpty() || page->round >= MaxRounds) {
        int dropped = 0;
        for (const PageResource& res : std::as_const(page->resources))
            dropped += !res.ok;
        page->result.resources = int(page->resources.size()) - dropped;
        page->result.dropped = dropped + int(copy.wanted.size());
        page->result.copy = std::move(copy);
        page->result.ok = true;
        return pageEnded(page, {});
    }
    ++page->round;
    for (const QString& url : copy.wanted)
        fetch(page, url, false);
}

void HttpPageKeeper::pageEnded(const std::shared_ptr<Page>& page, const QString& error)
{
    if (page->ended)
        return;
    page->ended = true;
    if (page->deadline)
        page->deadline->stop();
    if (!error.isEmpty()) {
        page->result.ok = false;
        page->result.error = error;
    }
    m_running.remove(page);
    ++m_done;
    const KeptPage result = page->result;
    emit kept(result);
    emit progress(m_done, m_total);
    if (m_done == m_total && m_pages.empty() && m_running.isEmpty()) {
        m_done = m_total = 0;
        emit finished();
    }
    QTimer::singleShot(0, this, [this] { pump(); });
}

} // namespace koral

// The module's entry for keepers, for a program of the same version only.
extern "C" __attribute__((visibility("default"))) koral::PageKeeper*
koral_page_keeper(const char* version, const koral::PageKeepOptions& options, QObject* parent)
{
    if (qstrcmp(version, KORAL_VERSION) != 0)
        return nullptr;
    return new koral::HttpPageKeeper(options, parent);
}
