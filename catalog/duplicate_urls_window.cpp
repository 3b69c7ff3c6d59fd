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
    // Both columns share the window's width and grow with it; a text cut
    // short shows whole as the tip.
    m_groups->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_groups->setTextElideMode(Qt::ElideMiddle);
    m_groups->setAccessibleName(QStringLiteral("Records sharing a URL"));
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
}

void DuplicateUrlsWindow::refresh()
{
    m_found = duplicateUrlGroups(urlRecords(context().edition()));
    m_groups->clear();
    int records = 0;
    for (int g = 0; g < int(m_found.size()); ++g) {
        const std::vector<UrlRecord>& group = m_found[size_t(g)];
        auto* top = new QTreeWidgetItem(m_groups, {normalisedUrl(group.front().url)});
        top->setToolTip(0, top->text(0));
        top->setFirstColumnSpanned(true);
        for (int i = 0; i < int(group.size()); ++i) {
            auto* item =
                new QTreeWidgetItem(top, {group[size_t(i)].describe(), group[size_t(i)].url});
            item->setToolTip(0, item->text(0));
            item->setToolTip(1, item->text(1));
            item->setData(0, Qt::UserRole, QPoint(g, i));
        }
        records += int(group.size());
    }
    m_groups->expandAll();
    const qsizetype urls = qsizetype(m_found.size());
    m_summary->setText(
        m_found.empty() ? QStringLiteral("No two records share a URL.")
        : urls == 1     ? QStringLiteral("1 URL is held by %1 records.").arg(records)
                        : QStringLiteral("%1 URLs are held by %2 records.").arg(urls).arg(records));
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
