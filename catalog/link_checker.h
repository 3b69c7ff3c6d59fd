#pragma once
// Checks URLs in the background over a bounded pool of connections: each URL
// is asked for with HEAD (with GET when the server refuses HEAD), redirects
// are followed and recorded up to a limit and a loop ends the check, every
// request has a time-out, and no host gets more than a few requests at once.
// The checker runs on the caller's event loop; windows stay usable.

#include <deque>
#include <memory>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <vector>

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
};

struct LinkResult
{
    enum State
    {
        Unchecked, // not checked (cancelled, or a scheme other than http/https)
        Ok,        // answered 2xx or 3xx without being sent elsewhere
        Moved,     // answered after one or more redirects
        Dead,      // 4xx, 5xx, no answer, time-out, a redirect loop
    };
    QString url; // as given
    State state = Unchecked;
    int status = 0;        // the last HTTP status; 0 when no answer came
    QString finalUrl;      // where the redirects ended
    QStringList redirects; // every URL redirected to, in order
    QString error;         // why a dead link is dead, in words

    static QString stateText(State state); // "OK", "Moved", "Dead", "Not checked"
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
    const std::vector<LinkResult>& results() const { return m_results; }

signals:
    void progress(int done, int total);
    void finished();

private:
    struct Job;
    void pump();
    void send(const std::shared_ptr<Job>& job);
    void answered(QNetworkReply* reply);
    void ended(Job& job);

    LinkCheckOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::vector<LinkResult> m_results;
    QHash<QString, std::deque<int>> m_waiting; // URL indexes by host
    std::deque<QString> m_readyHosts;          // hosts that may take a request
    QHash<QString, int> m_perHost;             // requests under way by host
    QHash<QNetworkReply*, std::shared_ptr<Job>> m_active;
    int m_done = 0;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace koral
