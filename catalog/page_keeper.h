#pragma once
// Fetches web pages with their stylesheets, images and fonts in the
// background and makes each a kept copy (see page_cleaner.h). It keeps the
// manners of the link check: a bounded pool of requests, at most a few to
// one host at once, a time-out per request and a total time per page, a size
// limit per page and per resource, redirects followed by hand and none from
// a public address to a loopback, link-local or private one (nor a resource
// of a public page from such an address). Only http and https are fetched.
// The keeper runs on the caller's event loop; windows stay usable.

#include "catalog/page_cleaner.h"

#include <deque>
#include <functional>
#include <memory>
#include <QHash>
#include <QObject>
#include <QSet>

class QHostAddress;
class QNetworkAccessManager;
class QNetworkReply;

namespace koral {

struct PageKeepOptions
{
    qint64 pageLimit = 5 * 1024 * 1024;     // bytes of the page itself
    qint64 resourceLimit = 2 * 1024 * 1024; // bytes of each stylesheet, image or font
    int pageMs = 60000;                     // per page, its resources included
    int requestMs = 15000;                  // per request, from sending to its end
    int poolSize = 8;                       // requests under way at once
    int perHost = 2;                        // of which to one host
    int maxRedirects = 10;
    // Whether an address belongs to the machine or its network; the
    // standard rule when empty.
    std::function<bool(const QHostAddress&)> isPrivate;

    // The user agent sent: that of a desktop browser, which sites answer
    // with the page they show people.
    static QString userAgent();
};

struct KeptPage
{
    int tag = 0;      // the caller's, as given to add()
    QString url;      // as given
    QString finalUrl; // where the page's redirects ended
    bool ok = false;
    QString error; // why no copy was made
    CleanedPage copy;
    int resources = 0; // fetched into the copy
    int dropped = 0;   // referred to and not had
};

class PageKeeper : public QObject
{
    Q_OBJECT
public:
    explicit PageKeeper(PageKeepOptions options = {}, QObject* parent = nullptr);
    ~PageKeeper() override;

    const PageKeepOptions& options() const { return m_options; }
    // Queues a page; kept() tells of it with tag.
    void add(const QString& url, int tag);
    // Drops every page not yet kept; finished() follows.
    void cancel();
    bool isRunning() const { return m_total > m_done; }
    int done() const { return m_done; }
    int total() const { return m_total; }

signals:
    void kept(const koral::KeptPage& page);
    void progress(int done, int total);
    void finished();

private:
    struct Page;
    struct Request;
    void pump();
    void startPage(const std::shared_ptr<Page>& page);
    void fetch(const std::shared_ptr<Page>& page, const QString& url, bool document);
    void queue(const std::shared_ptr<Request>& request);
    void send(const std::shared_ptr<Request>& request);
    void answered(QNetworkReply* reply);
    void requestEnded(const std::shared_ptr<Request>& request, bool ok, const QString& error);
    void documentArrived(Page& page, const std::shared_ptr<Request>& request);
    void nextRound(const std::shared_ptr<Page>& page);
    void pageEnded(const std::shared_ptr<Page>& page, const QString& error);

    PageKeepOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::deque<std::shared_ptr<Page>> m_pages; // waiting
    QSet<std::shared_ptr<Page>> m_running;
    QHash<QString, std::deque<std::shared_ptr<Request>>> m_waiting; // by host
    QHash<QString, int> m_perHost;
    QHash<QNetworkReply*, std::shared_ptr<Request>> m_active;
    int m_sending = 0; // requests under way or being classified
    int m_done = 0;
    int m_total = 0;
};

} // namespace koral
