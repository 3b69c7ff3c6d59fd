#pragma once
// Checks URLs in the background over a bounded pool of connections: each URL
// is asked for with HEAD (with GET when the server refuses HEAD), redirects
// are followed and recorded up to a limit and a loop ends the check, every
// request has a time-out and every link a time-out of its own over all its
// redirects, and no host gets more than a few requests at once. A redirect
// from a public address to a loopback, link-local or private one is not
// followed, so that a site cannot make the check call services of the
// user's machine or network (a link the user catalogued with a private
// address is checked, and may be sent on within that network).
// The checker runs on the caller's event loop; windows stay usable.

#include <functional>
#include <memory>
#include <QObject>
#include <QStringList>
#include <vector>

class QHostAddress;
class QUrl;

namespace koral {

struct LinkCheckOptions
{
    int poolSize = 8;      // requests under way at once
    int perHost = 2;       // of which to one host
    int timeoutMs = 15000; // per request, from sending to the headers
    int maxRedirects = 10; // followed before the link counts as dead
    int totalMs = 30000;   // per link, over all its requests
    // Whether an address belongs to the machine or its network; the
    // standard rule when empty.
    std::function<bool(const QHostAddress&)> isPrivate;
};

// How the checker reads a URL as typed: a web address is checked as it is;
// one without a scheme that starts with a host name or address
// ("www.example.com", "127.0.0.1:8080/a") is checked as http://; anything
// else is not checked, for the reason given ("ftp: not checked").
struct LinkTarget
{
    QString url;  // what is asked for; empty when not checked
    QString note; // a line for the user; empty for a plain web address
};
LinkTarget linkTarget(const QString& text);

struct LinkResult
{
    enum State
    {
        Unchecked,  // not checked (cancelled, or no web address)
        Ok,         // answered 2xx or 3xx without being sent elsewhere
        Moved,      // moved for good (301, 308) on the way to an answer
        Dead,       // 4xx, 5xx, no answer, time-out, a redirect loop
        Redirected, // sent elsewhere for the time being (302, 303, 307) only
    };
    QString url; // as given
    State state = Unchecked;
    int status = 0;        // the last HTTP status; 0 when no answer came
    int firstStatus = 0;   // the status the URL itself answered with
    QString finalUrl;      // where the redirects ended
    QStringList redirects; // every URL redirected to, in order
    QString error;         // why a dead or unchecked link is so, in words
    QString note;          // how a URL without a scheme was checked

    // "OK", "Moved", "Redirected", "Dead", "Not checked".
    static QString stateText(State state);
    static bool isPermanentMove(int status) { return status == 301 || status == 308; }
};

// A web address the checker asks for: http or https, with a host.
bool isWebUrl(const QUrl& url);

// The checker as its windows see it. The checker itself, with the network
// classes, is a module of the program's own (data/own_module.h), loaded
// when the first checker is made.
class LinkChecker : public QObject
{
    Q_OBJECT
public:
    ~LinkChecker() override;

    // The checker, from its module; where the module cannot be loaded, one
    // that leaves every URL unchecked, for the reason given.
    static std::unique_ptr<LinkChecker> make(const LinkCheckOptions& options = {},
                                             QObject* parent = nullptr);
    // The same with the module from folder.
    static std::unique_ptr<LinkChecker>
    makeFrom(const QString& folder, const LinkCheckOptions& options, QObject* parent = nullptr);

    virtual const LinkCheckOptions& options() const = 0;
    // Starts checking urls; results() has one entry per URL, in their order.
    virtual void start(const QStringList& urls) = 0;
    // Aborts every request under way and starts no further one; the
    // unchecked URLs stay Unchecked. finished() follows at once.
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
    virtual bool wasCancelled() const = 0;
    virtual int activeRequests() const = 0;
    virtual int done() const = 0;
    // Of the URLs given, those not asked for because they are no web address.
    virtual int skipped() const = 0;
    virtual const std::vector<LinkResult>& results() const = 0;

signals:
    void progress(int done, int total);
    void finished();

protected:
    using QObject::QObject;
};

} // namespace koral
