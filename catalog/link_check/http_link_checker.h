#pragma once
// The checker over HTTP (see catalog/link_checker.h): the link check's
// module, with the network classes.

#include "catalog/link_checker.h"

#include <deque>
#include <QHash>

class QHostAddress;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace koral {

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

class HttpLinkChecker final : public LinkChecker
{
public:
    explicit HttpLinkChecker(LinkCheckOptions options = {}, QObject* parent = nullptr);
    ~HttpLinkChecker() override;

    const LinkCheckOptions& options() const override { return m_options; }
    void start(const QStringList& urls) override;
    void cancel() override;
    bool isRunning() const override { return m_running; }
    bool wasCancelled() const override { return m_cancelled; }
    int activeRequests() const override { return int(m_active.size()); }
    int done() const override { return m_done; }
    int skipped() const override { return m_skipped; }
    const std::vector<LinkResult>& results() const override { return m_results; }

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
