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

#include <functional>
#include <memory>
#include <QObject>

class QHostAddress;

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

// The keeper as the windows see it. The keeper itself, with the network
// classes and the HTML parser, is in the link check's module (see
// link_checker.h), loaded when the first keeper is made.
class PageKeeper : public QObject
{
    Q_OBJECT
public:
    ~PageKeeper() override;

    // The keeper, from its module; where the module cannot be loaded, one
    // that ends every page without a copy, for the reason given.
    static std::unique_ptr<PageKeeper> make(PageKeepOptions options = {},
                                            QObject* parent = nullptr);

    virtual const PageKeepOptions& options() const = 0;
    // Queues a page; kept() tells of it with tag.
    virtual void add(const QString& url, int tag) = 0;
    // Drops every page not yet kept; finished() follows.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
    virtual int done() const = 0;
    virtual int total() const = 0;

signals:
    void kept(const koral::KeptPage& page);
    void progress(int done, int total);
    void finished();

protected:
    using QObject::QObject;
};

} // namespace koral
