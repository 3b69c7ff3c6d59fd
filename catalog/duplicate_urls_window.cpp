#include "catalog/duplicate_urls_window.h"

#include "catalog/url_record_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace koral {

DuplicateUrlsWindow::DuplicateUrlsWindow(const ProcedureStart& start, CountedOpen& opener)
    : ProcedureWindow(start), m_opener(opener)
{
    setWindowTitle(QStringLiteral("Find Duplicate URLs"));
    m_groups = new QTreeWidget(this);
    m_groups->setColumnCount(2);
    m_groups->setHeaderLabels({QStringLiteral("URL / Record"), QStringLiteral("URL as stored")});
    m_groups->header()->setStretchLastSection(true);
    m_summary = new QLabel(this);
    m_open = resultButton(QStringLiteral("&Open Record"), this);
    auto* again = resultButton(QStringLiteral("&Refresh"), this);
    auto* close = resultButton(QStringLiteral("C&lose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(again);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_groups, 1);
    layout->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, [this] { (void)openSelected(); });
    connect(m_groups, &QTreeWidget::itemDoubleClicked, this, [this] { (void)openSelected(); });
    connect(again, &QPushButton::clicked, this, [this] { refresh(); });
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(); });
    refresh();
    resize(600, 340);
}

void DuplicateUrlsWindow::refresh()
{
    m_found = duplicateUrlGroups(urlRecords(context().edition()));
    m_groups->clear();
    int records = 0;
    for (int g = 0; g < int(m_found.size()); ++g) {
        const std::vector<UrlRecord>& group = m_found[size_t(g)];
        auto* top = new QTreeWidgetItem(m_groups, {normalisedUrl(group.front().url)});
        for (int i = 0; i < int(group.size()); ++i) {
            auto* item =
                new QTreeWidgetItem(top, {group[size_t(i)].describe(), group[size_t(i)].url});
            item->setData(0, Qt::UserRole, QPoint(g, i));
        }
        records += int(group.size());
    }
    m_groups->expandAll();
    m_summary->setText(
        m_found.empty()
            ? QStringLiteral("No two records share a URL.")
            : QStringLiteral("%1 URLs are held by %2 records.").arg(m_found.size()).arg(records));
}

QCoro::Task<> DuplicateUrlsWindow::openSelected()
{
    const QTreeWidgetItem* item = m_groups->currentItem();
    if (isWaiting() || !item || !item->parent())
        co_return;
    const QPoint at = item->data(0, Qt::UserRole).toPoint();
    const UrlRecord record = m_found[size_t(at.x())][size_t(at.y())];
    QPointer<DuplicateUrlsWindow> self(this);
    co_await openUrlRecordForm(*this, m_opener, record);
    if (self)
        refresh();
}

} // namespace koral
