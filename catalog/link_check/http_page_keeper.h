#pragma once
// The keeper over HTTP (see catalog/page_keeper.h), in the link check's
// module with the network classes.

#include "catalog/page_keeper.h"

#include <deque>
#include <QHash>
#include <QSet>

class QNetworkAccessManager;
class QNetworkReply;

namespace koral {

class HttpPageKeeper final : public PageKeeper
{
public:
    explicit HttpPageKeeper(PageKeepOptions options = {}, QObject* parent = nullptr);
    ~HttpPageKeeper() override;

    const PageKeepOptions& options() const override { return m_options; }
    void add(const QString& url, int tag) override;
    void cancel() override;
    bool isRunning() const override { return m_total > m_done; }
    int done() const override { return m_done; }
    int total() const override { return m_total; }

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
