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

#include <deque>
#include <functional>
#include <memory>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <vector>

class QHostAddress;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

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

// Loopback, link-local, private and shared ranges, unspecified, multicast
// and broadcast addresses, in IPv4 and IPv6 (an IPv4-mapped address as its
// IPv4 one).
bool isPrivateAddress(const QHostAddress& address);

// Calls then with whether host counts as private under rule (the standard
// one when empty): "localhost" and its names always, an address by the rule,
// a name when any of its addresses does (looked up for context, whose event
// loop calls then; a name that does not resolve is not private).
void classifyHost(const QString& host, const std::function<bool(const QHostAddress&)>& rule,
                  QObject* context, std::function<void(bool)> then);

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

class LinkChecker : public QObject
{
    Q_OBJECT
public:
    explicit LinkChecker(LinkCheckOptions options = {}, QObject* parent = nullptr);
    ~LinkChecker() override;

    const LinkCheckOptions& options() const { return m_options; }
    // Starts checking urls; results() has one entry per URL, in their order.
    void start(const QStringList& urls);
    // Aborts every request under way and starts no further one; the
    // unchecked URLs stay Unchecked. finished() follows at once.
    void cancel();
    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_cancelled; }
    int activeRequests() const { return int(m_active.size()); }
    int done() const { return m_done; }
    // Of the URLs given, those not asked for because they are no web address.
    int skipped() const { return m_skipped; }
    const std::vector<LinkResult>& results() const { return m_results; }

signals:
    void progress(int done, int total);
    void finished();

private:
    struct Job;
    void pump();
    void send(const std::shared_ptr<Job>& job);
    void answered(QNetworkReply* reply);
    void redirect(const std::shared_ptr<Job>& job, const QUrl& target);
    void follow(const std::shared_ptr<Job>& job, const QUrl& target, bool fromPrivate,
                bool toPrivate);
    // Calls then with whether host is a private address (or resolves to one).
    void classify(const QString& host, std::function<void(bool)> then);
    void ended(Job& job);

    LinkCheckOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::vector<LinkResult> m_results;
    QHash<QString, std::deque<int>> m_waiting; // URL indexes by host
    std::deque<QString> m_readyHosts;          // hosts that may take a request
    QHash<QString, int> m_perHost;             // requests under way by host
    QHash<QNetworkReply*, std::shared_ptr<Job>> m_active;
    int m_done = 0;
    int m_skipped = 0;
    int m_resolving = 0; // jobs waiting for a host's addresses
    quint64 m_round = 0; // counts start() and cancel(): late lookups see it changed
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace koral
