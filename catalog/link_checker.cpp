#include "catalog/link_checker.h"

#include "catalog/url_duplicates.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace koral {

namespace {

bool isWebUrl(const QUrl& u)
{
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

struct LinkChecker::Job
{
    int index = 0;
    QString host; // the host first asked, which the polite limit counts
    QUrl url;     // where the next request goes
    bool head = true;
    bool timedOut = false;
    bool headersSeen = false; // a GET is dropped once its headers are in
    int status = 0;
    QSet<QString> seen; // normalised URLs asked for so far
};

QString LinkResult::stateText(State state)
{
    switch (state) {
    case Ok:
        return QStringLiteral("OK");
    case Moved:
        return QStringLiteral("Moved");
    case Dead:
        return QStringLiteral("Dead");
    case Unchecked:
        break;
    }
    return QStringLiteral("Not checked");
}

LinkChecker::LinkChecker(LinkCheckOptions options, QObject* parent)
    : QObject(parent), m_options(options), m_network(std::make_unique<QNetworkAccessManager>())
{
    m_options.poolSize = std::max(1, m_options.poolSize);
    m_options.perHost = std::max(1, m_options.perHost);
}

LinkChecker::~LinkChecker()
{
    cancel();
}

void LinkChecker::start(const QStringList& urls)
{
    cancel();
    m_cancelled = false;
    m_results.assign(size_t(urls.size()), {});
    m_waiting.clear();
    m_readyHosts.clear();
    m_perHost.clear();
    m_done = 0;
    m_running = true;
    for (int i = 0; i < urls.size(); ++i) {
        LinkResult& r = m_results[size_t(i)];
        r.url = urls[i];
        const QUrl u(urls[i].trimmed());
        if (!isWebUrl(u)) {
            r.error = QStringLiteral("Not an http or https address");
            ++m_done;
            continue;
        }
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

void LinkChecker::pump()
{
    while (int(m_active.size()) < m_options.poolSize && !m_readyHosts.empty()) {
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
        job->url = QUrl(m_results[size_t(job->index)].url.trimmed());
        job->seen.insert(normalisedUrl(job->url.toString()));
        ++busy;
        if (!q.empty() && busy < m_options.perHost)
            m_readyHosts.push_back(host);
        send(job);
    }
}

void LinkChecker::send(const std::shared_ptr<Job>& job)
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
    QTimer::singleShot(m_options.timeoutMs, reply, [reply, weak] {
        if (const std::shared_ptr<Job> j = weak.lock()) {
            j->timedOut = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
}

void LinkChecker::answered(QNetworkReply* reply)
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
        r.error = QStringLiteral("No answer within %1 s").arg(m_options.timeoutMs / 1000.0);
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
    const QByteArray location = reply->rawHeader("Location").trimmed();
    if (status >= 300 && status < 400 && !location.isEmpty()) {
        const QUrl target = job->url.resolved(QUrl::fromEncoded(location));
        r.redirects << target.toString();
        r.finalUrl = target.toString();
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
        job->seen.insert(next);
        job->url = target;
        job->head = true;
        return send(job);
    }
    if (status >= 400) {
        r.state = LinkResult::Dead;
        r.error = QStringLiteral("HTTP %1 %2")
                      .arg(status)
                      .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                      .trimmed();
    } else {
        r.state = r.redirects.isEmpty() ? LinkResult::Ok : LinkResult::Moved;
    }
    ended(*job);
}

void LinkChecker::ended(Job& job)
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

void LinkChecker::cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    m_running = false;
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
