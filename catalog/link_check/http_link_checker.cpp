#include "catalog/link_check/http_link_checker.h"

#include "catalog/url_duplicates.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace koral {

bool isPrivateAddress(const QHostAddress& address)
{
    // Qt's own classes leave the private ranges global, so they are named here.
    auto within = [](quint32 a, quint32 net, int bits) {
        return (a >> (32 - bits)) == (net >> (32 - bits));
    };
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4); // an IPv4-mapped one too
    if (isV4)
        return within(v4, 0x00000000, 8)     // this network
               || within(v4, 0x0A000000, 8)  // 10/8
               || within(v4, 0x64400000, 10) // 100.64/10, shared
               || within(v4, 0x7F000000, 8)  // loopback
               || within(v4, 0xA9FE0000, 16) // link-local
               || within(v4, 0xAC100000, 12) // 172.16/12
               || within(v4, 0xC0A80000, 16) // 192.168/16
               || within(v4, 0xE0000000, 3); // multicast, reserved, broadcast
    return address.isNull() || address.isLoopback() || address.isLinkLocal() ||
           address.isUniqueLocalUnicast() || address.isSiteLocal() || address.isMulticast() ||
           !address.isGlobal();
}

struct HttpLinkChecker::Job
{
    int index = 0;
    QString host; // the host first asked, which the polite limit counts
    QUrl url;     // where the next request goes
    bool head = true;
    bool timedOut = false;
    bool lastChance = false;  // the request's time is what is left of the link's
    bool headersSeen = false; // a GET is dropped once its headers are in
    int status = 0;
    QSet<QString> seen;      // normalised URLs asked for so far
    QElapsedTimer clock;     // since the first request
    bool publicSeen = false; // a public address was asked on the way
    int urlPrivate = -1;     // whether url is private: -1 not known yet
};

HttpLinkChecker::HttpLinkChecker(LinkCheckOptions options, QObject* parent)
    : LinkChecker(parent), m_options(options), m_network(std::make_unique<QNetworkAccessManager>())
{
    m_options.poolSize = std::max(1, m_options.poolSize);
    m_options.perHost = std::max(1, m_options.perHost);
}

HttpLinkChecker::~HttpLinkChecker()
{
    cancel();
}

void HttpLinkChecker::start(const QStringList& urls)
{
    cancel();
    m_cancelled = false;
    m_results.assign(size_t(urls.size()), {});
    m_waiting.clear();
    m_readyHosts.clear();
    m_perHost.clear();
    m_done = m_skipped = m_resolving = 0;
    ++m_round;
    m_running = true;
    for (int i = 0; i < urls.size(); ++i) {
        LinkResult& r = m_results[size_t(i)];
        r.url = urls[i];
        const LinkTarget target = linkTarget(urls[i]);
        if (target.url.isEmpty()) {
            r.error = target.note;
            ++m_done;
            ++m_skipped;
            continue;
        }
        r.note = target.note;
        r.finalUrl = target.url;
        const QUrl u(target.url);
        const QString host = u.host().toLower();
        std::deque<int>& q = m_waiting[host];
        if (q.empty())
            m_readyHosts.push_back(host);
        q.push_back(i);
    }
    emit progress(m_done, int(m_results.size()));
    if (m_done == int(m_results.size())) {
        // Nothing to ask: finished once the caller is back in the event loop.
        QTimer::singleShot(0, this, [this] {
            m_running = false;
            emit finished();
        });
        return;
    }
    pump();
}

void HttpLinkChecker::pump()
{
    while (int(m_active.size()) + m_resolving < m_options.poolSize && !m_readyHosts.empty()) {
        const QString host = m_readyHosts.front();
        m_readyHosts.pop_front();
        std::deque<int>& q = m_waiting[host];
        int& busy = m_perHost[host];
        if (q.empty() || busy >= m_options.perHost)
            continue; // taken up again when one of its requests ends
        auto job = std::make_shared<Job>();
        job->index = q.front();
        q.pop_front();
        job->host = host;
        job->url = QUrl(m_results[size_t(job->index)].finalUrl);
        job->seen.insert(normalisedUrl(job->url.toString()));
        job->clock.start();
        ++busy;
        if (!q.empty() && busy < m_options.perHost)
            m_readyHosts.push_back(host);
        send(job);
    }
}

void HttpLinkChecker::send(const std::shared_ptr<Job>& job)
{
    QNetworkRequest request(job->url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Koral link check"));
    job->timedOut = job->headersSeen = false;
    job->status = 0;
    QNetworkReply* reply = job->head ? m_network->head(request) : m_network->get(request);
    m_active.insert(reply, job);
    const std::weak_ptr<Job> weak = job;
    if (!job->head)
        connect(reply, &QNetworkReply::metaDataChanged, this, [reply, weak] {
            const std::shared_ptr<Job> j = weak.lock();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!j || !status.isValid() || j->headersSeen)
                return;
            j->status = status.toInt();
            j->headersSeen = true;
            if (reply->error() == QNetworkReply::NoError)
                reply->abort(); // the body is not needed
        });
    // The request's own limit, or what is left of the link's.
    const qint64 left = std::max<qint64>(1, m_options.totalMs - job->clock.elapsed());
    job->lastChance = left <= m_options.timeoutMs;
    QTimer::singleShot(int(std::min<qint64>(m_options.timeoutMs, left)), reply, [reply, weak] {
        if (const std::shared_ptr<Job> j = weak.lock()) {
            j->timedOut = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
}

void HttpLinkChecker::answered(QNetworkReply* reply)
{
    std::shared_ptr<Job> job = m_active.take(reply);
    reply->deleteLater();
    if (!job)
        return;
    LinkResult& r = m_results[size_t(job->index)];
    const int status = job->headersSeen
                           ? job->status
                           : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.status = status;
    r.finalUrl = job->url.toString();
    if (job->timedOut && !job->headersSeen) {
        r.status = 0;
        r.state = LinkResult::Dead;
        r.error =
            job->lastChance
                ? QStringLiteral("No final answer within %1 s").arg(m_options.totalMs / 1000.0)
                : QStringLiteral("No answer within %1 s").arg(m_options.timeoutMs / 1000.0);
        return ended(*job);
    }
    if (status == 0) {
        r.state = LinkResult::Dead;
        r.error = reply->errorString();
        return ended(*job);
    }
    // Some servers refuse HEAD or answer it wrongly: GET decides.
    if (job->head && status >= 400) {
        job->head = false;
        return send(job);
    }
    if (r.redirects.isEmpty())
        r.firstStatus = status;
    const QByteArray location = reply->rawHeader("Location").trimmed();
    if (status >= 300 && status < 400 && !location.isEmpty()) {
        const QUrl target = job->url.resolved(QUrl::fromEncoded(location));
        r.redirects << target.toString();
        r.finalUrl = target.toString();
        if (LinkResult::isPermanentMove(status))
            r.state = LinkResult::Moved; // for good, whatever follows
        // Only web addresses are followed: a redirect to a local file or
        // another scheme must not make the check read it.
        if (!isWebUrl(target)) {
            r.state = LinkResult::Dead;
            r.error = QStringLiteral("Redirect to an address that is not http or https");
            return ended(*job);
        }
        const QString next = normalisedUrl(target.toString());
        if (job->seen.contains(next)) {
            r.state = LinkResult::Dead;
            r.error = QStringLiteral("Redirect loop");
            return ended(*job);
        }
        if (r.redirects.size() > m_options.maxRedirects) {
            r.state = LinkResult::Dead;
            r.error = QStringLiteral("More than %1 redirects").arg(m_options.maxRedirects);
            return ended(*job);
        }
        if (job->clock.elapsed() >= m_options.totalMs) {
            r.state = LinkResult::Dead;
            r.error = QStringLiteral("No final answer within %1 s").arg(m_options.totalMs / 1000.0);
            return ended(*job);
        }
        job->seen.insert(next);
        return redirect(job, target);
    }
    if (status >= 400) {
        r.state = LinkResult::Dead;
        r.error = QStringLiteral("HTTP %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                      .trimmed();
    } else if (r.redirects.isEmpty()) {
        r.state = LinkResult::Ok;
    } else if (r.state != LinkResult::Moved) {
        r.state = LinkResult::Redirected;
    }
    ended(*job);
}

void HttpLinkChecker::redirect(const std::shared_ptr<Job>& job, const QUrl& target)
{
    // Both ends of the hop are classified before it is taken; a name counts
    // as private when any of its addresses is.
    ++m_resolving;
    const quint64 round = m_round;
    auto toTarget = [this, job, target, round](bool fromPrivate) {
        classify(target.host(), [this, job, target, round, fromPrivate](bool toPrivate) {
            if (round != m_round)
                return; // cancelled or started anew meanwhile
            --m_resolving;
            follow(job, target, fromPrivate, toPrivate);
        });
    };
    if (job->urlPrivate >= 0)
        toTarget(job->urlPrivate == 1);
    else
        classify(job->url.host(), [this, toTarget, round](bool fromPrivate) {
            if (round == m_round)
                toTarget(fromPrivate);
        });
}

void HttpLinkChecker::follow(const std::shared_ptr<Job>& job, const QUrl& target, bool fromPrivate,
                             bool toPrivate)
{
    job->publicSeen = job->publicSeen || !fromPrivate;
    if (toPrivate && job->publicSeen) {
        LinkResult& r = m_results[size_t(job->index)];
        r.state = LinkResult::Dead;
        r.error = QStringLiteral("Redirect from a public address to a local or private one: "
                                 "not followed");
        return ended(*job);
    }
    job->urlPrivate = toPrivate ? 1 : 0;
    job->url = target;
    job->head = true;
    send(job);
}

void HttpLinkChecker::classify(const QString& host, std::function<void(bool)> then)
{
    classifyHost(host, m_options.isPrivate, this, std::move(then));
}

void classifyHost(const QString& host, const std::function<bool(const QHostAddress&)>& isPrivate,
                  QObject* context, std::function<void(bool)> then)
{
    const auto rule = isPrivate ? isPrivate : isPrivateAddress;
    QString bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    const QHostAddress literal(bare);
    if (bare.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        bare.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive)) {
        then(true); // the machine itself, whatever the resolver says
        return;
    }
    if (!literal.isNull()) {
        then(rule(literal));
        return;
    }
    QHostInfo::lookupHost(host, context, [rule, then = std::move(then)](const QHostInfo& info) {
        bool anyPrivate = false;
        for (const QHostAddress& a : info.addresses())
            anyPrivate = anyPrivate || rule(a);
        // A name that does not resolve is asked for: the request fails on it.
        then(anyPrivate);
    });
}

void HttpLinkChecker::ended(Job& job)
{
    ++m_done;
    int& busy = m_perHost[job.host];
    --busy;
    if (!m_waiting[job.host].empty() && busy + 1 == m_options.perHost)
        m_readyHosts.push_back(job.host);
    emit progress(m_done, int(m_results.size()));
    pump();
    if (m_running && m_done == int(m_results.size())) {
        m_running = false;
        emit finished();
    }
}

void HttpLinkChecker::cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    m_running = false;
    ++m_round;
    m_resolving = 0;
    const auto active = m_active;
    m_active.clear();
    for (auto it = active.begin(); it != active.end(); ++it) {
        QNetworkReply* reply = it.key();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_waiting.clear();
    m_readyHosts.clear();
    m_perHost.clear();
    emit finished();
}

} // namespace koral

// The module's one entry: a checker, for a program of the same version only.
extern "C" __attribute__((visibility("default"))) koral::LinkChecker*
koral_link_checker(const char* version, const koral::LinkCheckOptions& options, QObject* parent)
{
    if (qstrcmp(version, KORAL_VERSION) != 0)
        return nullptr;
    return new koral::HttpLinkChecker(options, parent);
}
