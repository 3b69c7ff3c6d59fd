#include "catalog/check_links_window.h"

#include "catalog/page_archive.h"
#include "catalog/page_copies.h"
#include "catalog/url_record_form.h"
#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/keyed_file.h"
#include "data/standard_messages.h"
#include "engine/clock.h"
#include "engine/kept_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace koral {

namespace {

const QString AllRecords = QStringLiteral("All items and web pages");

// "1 link", "2 links".
QString counted(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

enum Column
{
    ResultColumn,
    StatusColumn,
    RecordColumn,
    UrlColumn,
    FinalColumn,
    CopyColumn,
    Columns
};

// The status the URL answered, and the last one where redirects followed.
QString statusText(const StoredLinkResult& r)
{
    if (r.firstStatus && r.firstStatus != r.status)
        return r.status ? QStringLiteral("%1 \u2192 %2").arg(r.firstStatus).arg(r.status)
                        : QString::number(r.firstStatus);
    return r.status ? QString::number(r.status) : QString();
}

QString finalText(const StoredLinkResult& r)
{
    QString text =
        r.state == LinkResult::Moved || r.state == LinkResult::Redirected ? r.finalUrl : r.error;
    if (!r.note.isEmpty())
        text = text.isEmpty() ? r.note : QStringLiteral("%1 (%2)").arg(text, r.note);
    return text;
}

} // namespace

LinkCheckOptions& CheckLinksWindow::defaultOptions()
{
    static LinkCheckOptions options;
    return options;
}

CheckLinksWindow::CheckLinksWindow(const ProcedureStart& start, CountedOpen& opener)
    : ProcedureWindow(start), m_opener(opener),
      m_checker(LinkChecker::make(defaultOptions()))
{
    setWindowTitle(QStringLiteral("Check Links"));
    m_scope = new QComboBox(this);
    m_scope->addItem(AllRecords);
    QStringList categories;
    for (const UrlRecord& r : urlRecords(context().edition()))
        if (!r.category.isEmpty() && !categories.contains(r.category, Qt::CaseInsensitive))
            categories << r.category;
    categories.sort(Qt::CaseInsensitive);
    m_scope->addItems(categories);
    m_followUp =
        new QCheckBox(QStringLiteral("Set the follow-up date of dead links to &today"), this);
    m_check = resultButton(QStringLiteral("&Check"), this);
    m_cancel = resultButton(QStringLiteral("C&ancel"), this);
    m_cancel->setEnabled(false);
    m_open = resultButton(QStringLiteral("&Open Record"), this);
    auto* duplicates = resultButton(QStringLiteral("Find &Duplicate URLs"), this);
    m_openCopy = resultButton(QStringLiteral("Open the &Kept Copy"), this);
    m_openCopy->setEnabled(false);
    m_keepSelected = resultButton(QStringLiteral("Keep a Cop&y"), this);
    m_keepSelected->setToolTip(QStringLiteral("Keep a copy of the page of the chosen record"));
    m_keepAll = resultButton(QStringLiteral("Keep Copies of All &Without One"), this);
    m_keepAll->setToolTip(QStringLiteral(
        "Keep a copy of the page of every record in the list's scope that has none"));
    m_keepSetting = new QCheckBox(QStringLiteral("Keep a copy of each &page"), this);
    m_keepSetting->setToolTip(QStringLiteral(
        "Fetch and keep a copy of the page when an item's or web page's URL is new or changed"));
    m_keepSetting->setChecked(KeptPages::keepCopies());
    m_copies = new QLabel(this);
    m_copies->setAccessibleName(QStringLiteral("Kept copies"));
    auto* close = resultButton(QStringLiteral("C&lose"), this);
    m_progress = new QProgressBar(this);
    m_summary = new QLabel(this);
    m_table = new QTableWidget(0, Columns, this);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Result"), QStringLiteral("Status"), QStringLiteral("Record"),
         QStringLiteral("URL"), QStringLiteral("Final URL / Reason"), QStringLiteral("Kept Copy")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The short columns fit their text; the record and the addresses share
    // what the window has, so that they grow with it.
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(ResultColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(StatusColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CopyColumn, QHeaderView::ResizeToContents);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setWordWrap(false); // one line a link; a text cut short shows whole as the tip
    m_table->verticalHeader()->hide();
    m_table->setAccessibleName(QStringLiteral("Links found"));

    auto* top = new QHBoxLayout;
    auto* scopeLabel = new QLabel(QStringLiteral("&Links of:"), this);
    scopeLabel->setBuddy(m_scope);
    top->addWidget(scopeLabel);
    top->addWidget(m_scope, 1);
    top->addWidget(m_check);
    top->addWidget(m_cancel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_open);
    bottom->addWidget(m_openCopy);
    bottom->addWidget(m_keepSelected);
    bottom->addWidget(m_keepAll);
    bottom->addWidget(duplicates);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* copies = new QHBoxLayout;
    copies->addWidget(m_keepSetting);
    copies->addWidget(m_copies, 1);
    layout->addWidget(m_followUp);
    layout->addLayout(copies);
    layout->addWidget(m_progress);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    connect(m_check, &QPushButton::clicked, this, [this] { startCheck(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_checker->cancel(); });
    connect(m_open, &QPushButton::clicked, this, [this] { (void)openSelected(); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { (void)openSelected(); });
    connect(duplicates, &QPushButton::clicked, this,
            [this] { ProcedureWindow::start(QStringLiteral("FINDDUPLICATEURLS")); });
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(); });
    connect(m_openCopy, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row < 0 || row >= int(m_listed.size()))
            return;
        const UrlRecord& r = m_listed[size_t(row)];
        if (const std::optional<KeptCopy> copy = keptCopyOf(r.file, r.id, context().edition()))
            openKeptCopy(*copy);
    });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem* copy = row >= 0 ? m_table->item(row, CopyColumn) : nullptr;
        m_openCopy->setEnabled(copy && !copy->text().isEmpty());
    });
    connect(m_keepSelected, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row >= 0 && row < int(m_listed.size()))
            keep({m_listed[size_t(row)]});
    });
    connect(m_keepAll, &QPushButton::clicked, this, [this] { keepAllWithout(); });
    connect(m_keepSetting, &QCheckBox::toggled, this,
            [](bool on) { KeptPages::setKeepCopies(on); });
    PageCopies& copier = PageCopies::instance();
    connect(&copier, &PageCopies::progress, this, [this](int done, int total) {
        if (total > 0)
            m_copies->setText(QStringLiteral("Keeping copies: %1 of %2").arg(done).arg(total));
    });
    connect(&copier, &PageCopies::stored, this, [this](const UrlRecord& r, const QString& error) {
        if (!error.isEmpty()) {
            ++m_copiesFailed;
            m_copies->setToolTip(QStringLiteral("%1: %2").arg(r.describe(), error));
        }
        showCopies();
    });
    connect(&copier, &PageCopies::finished, this, [this] {
        m_copies->setText(
            m_copiesFailed ? QStringLiteral("Copies kept; %1 could not be made").arg(m_copiesFailed)
                           : QStringLiteral("Copies kept"));
        showCopies();
    });
    connect(m_checker.get(), &LinkChecker::progress, this, [this](int done, int total) {
        m_progress->setMaximum(std::max(total, 1));
        m_progress->setValue(done);
        const int skipped = m_checker->skipped();
        QString text = QStringLiteral("%1 of %2 checked")
                           .arg(done - skipped)
                           .arg(counted(total - skipped, "link", "links"));
        if (skipped)
            text += QStringLiteral(", %1 not checked").arg(skipped);
        m_summary->setText(text);
    });
    connect(m_checker.get(), &LinkChecker::finished, this, [this] { checkFinished(); });

    m_records = urlRecords(context().edition());
    showResults(link_results::read());
}

CheckLinksWindow::~CheckLinksWindow()
{
    m_checker->disconnect(this);
    m_checker->cancel();
}

QString CheckLinksWindow::summary() const
{
    return m_summary->text();
}

void CheckLinksWindow::startCheck()
{
    if (m_checker->isRunning())
        return;
    const QString category = m_scope->currentIndex() > 0 ? m_scope->currentText() : QString();
    m_records.clear();
    QStringList urls;
    QSet<QString> seen;
    for (UrlRecord& r : urlRecords(context().edition())) {
        if (!category.isEmpty() && r.category.compare(category, Qt::CaseInsensitive) != 0)
            continue;
        if (!seen.contains(r.url)) {
            seen.insert(r.url);
            urls << r.url;
        }
        m_records.push_back(std::move(r));
    }
    m_check->setEnabled(false);
    m_cancel->setEnabled(true);
    m_scope->setEnabled(false);
    m_checker->start(urls);
}

void CheckLinksWindow::checkFinished()
{
    m_check->setEnabled(true);
    m_cancel->setEnabled(false);
    m_scope->setEnabled(true);
    const qint32 today = clock::today();
    QString why;
    const ErrorCode rc = link_results::save(m_checker->results(), today, &why);
    if (rc != NoError)
        m_opener.messages().show(Message::UpdateOperationError, QStringLiteral("LINKCHK"), {},
                                 ErrorState(rc, link_results::path() + u' ' + why));
    QHash<QString, StoredLinkResult> results;
    for (const LinkResult& r : m_checker->results())
        if (r.state != LinkResult::Unchecked || !r.error.isEmpty())
            results.insert(r.url, StoredLinkResult::of(r, today));
    showResults(results);
    if (m_followUp->isChecked())
        markDeadForFollowUp();
    const int skipped = m_checker->skipped();
    const int toCheck = int(m_checker->results().size()) - skipped;
    const int checked = m_checker->done() - skipped;
    int dead = 0, moved = 0, redirected = 0;
    for (const LinkResult& r : m_checker->results()) {
        dead += r.state == LinkResult::Dead;
        moved += r.state == LinkResult::Moved;
        redirected += r.state == LinkResult::Redirected;
    }
    QString text = m_checker->wasCancelled()
                       ? QStringLiteral("Cancelled: %1 of %2 checked")
                             .arg(checked)
                             .arg(counted(toCheck, "link", "links"))
                       : QStringLiteral("%1 checked").arg(counted(checked, "link", "links"));
    text += QStringLiteral(", %1 not checked: %2 dead, %3 moved, %4 redirected")
                .arg(skipped)
                .arg(dead)
                .arg(moved)
                .arg(redirected);
    m_summary->setText(text);
}

void CheckLinksWindow::showResults(const QHash<QString, StoredLinkResult>& results)
{
    m_listed.clear();
    m_table->setRowCount(0);
    for (const UrlRecord& r : m_records) {
        // Listed: what is not plainly fine, and how an address without a
        // scheme was checked.
        const auto it = results.constFind(r.url);
        if (it == results.constEnd() || (it->state == LinkResult::Ok && it->note.isEmpty()))
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        const QStringList texts{LinkResult::stateText(it->state), statusText(*it), r.describe(),
                                r.url, finalText(*it)};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setToolTip(texts[c]);
            m_table->setItem(row, c, item);
        }
        m_listed.push_back(r);
    }
    showCopies();
    if (!m_listed.empty())
        m_table->selectRow(0);
}

void CheckLinksWindow::showCopies()
{
    const QHash<QString, KeptCopy> copies = keptCopies(context().edition());
    for (int row = 0; row < int(m_listed.size()); ++row) {
        const UrlRecord& r = m_listed[size_t(row)];
        const auto it = copies.constFind(keptCopyKey(r.file, r.id));
        const QString text = it != copies.constEnd() && it->exists()
                                 ? clock::toQDate(it->date).toString(Qt::ISODate)
                                 : QString();
        auto* item = new QTableWidgetItem(text);
        item->setToolTip(text);
        m_table->setItem(row, CopyColumn, item);
    }
    const int row = m_table->currentRow();
    const QTableWidgetItem* copy = row >= 0 ? m_table->item(row, CopyColumn) : nullptr;
    m_openCopy->setEnabled(copy && !copy->text().isEmpty());
}

QString CheckLinksWindow::copiesSummary() const
{
    return m_copies->text();
}

std::vector<UrlRecord> CheckLinksWindow::inScope() const
{
    const QString category = m_scope->currentIndex() > 0 ? m_scope->currentText() : QString();
    std::vector<UrlRecord> out;
    for (UrlRecord& r : urlRecords(const_cast<CheckLinksWindow*>(this)->context().edition()))
        if (category.isEmpty() || r.category.compare(category, Qt::CaseInsensitive) == 0)
            out.push_back(std::move(r));
    return out;
}

void CheckLinksWindow::keepAllWithout()
{
    const QHash<QString, KeptCopy> copies = keptCopies(context().edition());
    std::vector<UrlRecord> without;
    for (const UrlRecord& r : inScope()) {
        const auto it = copies.constFind(keptCopyKey(r.file, r.id));
        if (it == copies.constEnd() || !it->exists())
            without.push_back(r);
    }
    keep(without);
}

void CheckLinksWindow::keep(const std::vector<UrlRecord>& records)
{
    // Only web addresses are fetched; one without a scheme as the check reads it.
    std::vector<UrlRecord> web;
    for (UrlRecord r : records) {
        const LinkTarget target = linkTarget(r.url);
        if (target.url.isEmpty())
            continue;
        r.url = target.url;
        web.push_back(std::move(r));
    }
    m_copiesFailed = 0;
    m_copies->setToolTip({});
    if (web.empty()) {
        m_copies->setText(QStringLiteral("No page to keep a copy of"));
        return;
    }
    PageCopies::instance().keep(web);
}

CheckLinksWindow* CheckLinksWindow::keepingCopies(const ProcedureStart& start, CountedOpen& opener)
{
    auto* w = new CheckLinksWindow(start, opener);
    w->keepAllWithout();
    return w;
}

void CheckLinksWindow::markDeadForFollowUp()
{
    const qint32 today = clock::today();
    for (int row = 0; row < int(m_listed.size()); ++row) {
        const UrlRecord& r = m_listed[size_t(row)];
        if (m_table->item(row, 0)->text() != LinkResult::stateText(LinkResult::Dead))
            continue;
        KeyedFile* f = context().data().file(r.file);
        m_opener.open(*f);
        f->buffer().clear();
        f->buffer().setValue(r.idField(), r.id);
        ErrorCode rc = f->isOpen() ? f->get(r.primaryKey()) : FileNotFound;
        if (rc == NoError && f->buffer().value(r.field("FOLLOW_UP_DATE")).toInt() != today) {
            f->buffer().setValue(r.field("FOLLOW_UP_DATE"), today);
            rc = f->put();
        }
        if (rc != NoError && rc != RecordNotAvailable)
            m_opener.messages().show(Message::UpdateOperationError, f->name(), {},
                                     ErrorState(rc, f->errorText()));
        m_opener.close(*f);
    }
}

QCoro::Task<> CheckLinksWindow::openSelected()
{
    const int row = m_table->currentRow();
    if (isWaiting() || row < 0 || row >= int(m_listed.size()))
        co_return;
    QPointer<CheckLinksWindow> self(this);
    co_await openUrlRecordForm(*this, m_opener, m_listed[size_t(row)]);
    if (!self)
        co_return;
    // The results name the records as they are stored now, the one just
    // saved among them.
    const std::vector<UrlRecord> stored = urlRecords(context().edition());
    for (UrlRecord& r : m_records)
        for (const UrlRecord& now : stored)
            if (now.file == r.file && now.row == r.row)
                r = now;
    showResults(link_results::read());
    if (!m_listed.empty())
        m_table->selectRow(std::min(row, int(m_listed.size()) - 1));
}

} // namespace koral
