#include "catalog/browser_import_window.h"

#include "engine/ask.h"
#include "engine/profile.h"
#include "engine/window_context.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace koral {

using namespace bookmarks;

namespace {

const QString caption = QStringLiteral("Import from a Browser");

enum Column
{
    BrowserColumn,
    ProfileColumn,
    LinksColumn,
    NewColumn,
};

} // namespace

BrowserImportWindow::BrowserImportWindow(const ProcedureStart& start, CountedOpen& opener)
    : BookmarkImportWindow(start, opener)
{
    setWindowTitle(caption);
    auto* label = new QLabel(QStringLiteral("&Browser profiles found:"), this);
    m_profiles = new QTreeWidget(this);
    m_profiles->setAccessibleName(QStringLiteral("Browser profiles found"));
    m_profiles->setRootIsDecorated(false);
    m_profiles->setUniformRowHeights(true);
    m_profiles->setHeaderLabels({QStringLiteral("Browser"), QStringLiteral("Profile"),
                                 QStringLiteral("Bookmarks"), QStringLiteral("New or changed")});
    m_profiles->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_profiles->setMinimumHeight(m_profiles->fontMetrics().height() * 7);
    label->setBuddy(m_profiles);
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(0, label);
    box->insertWidget(1, m_profiles);
    connect(m_profiles, &QTreeWidget::currentItemChanged, this, [this] { readChosen(); });
}

QString BrowserImportWindow::syncFolder()
{
    return QFileInfo(Profile::application().path())
        .dir()
        .filePath(QStringLiteral("bookmark-imports"));
}

QString BrowserImportWindow::catalogueName()
{
    KeyedFile* items = context().data().file(QStringLiteral("NETADDR"));
    return items ? items->path() : QString();
}

void BrowserImportWindow::chooseSource()
{
    m_found = findBrowserProfiles(QDir::homePath());
    if (m_found.isEmpty())
        return endWith(QStringLiteral("No browser profile with bookmarks was found in your home "
                                      "folder.|Koral reads the profiles of Firefox, Chromium, "
                                      "Google Chrome, Brave and Microsoft Edge. To import from "
                                      "another browser, export its bookmarks as an HTML file "
                                      "and use Import Browser Bookmarks."),
                       MessageIcon::Information);
    // Each profile with its count, and how many of its links are new or
    // changed since it was last imported here.
    const QString catalogue = catalogueName();
    for (const BrowserProfile& p : m_found) {
        auto* row = new QTreeWidgetItem(m_profiles);
        row->setText(BrowserColumn, p.browser);
        row->setText(ProfileColumn, p.name);
        for (int c = BrowserColumn; c <= NewColumn; ++c)
            row->setToolTip(c, QDir::toNativeSeparators(p.store));
        // Read once: the row's counts and the survey when it is chosen.
        BookmarkList& list = m_lists.emplace_back();
        const StoreRead read = m_reads.emplace_back(readProfile(p, list));
        if (read.status != StoreRead::Status::Ok) {
            row->setText(LinksColumn, QStringLiteral("cannot be read"));
            continue;
        }
        row->setText(LinksColumn, QString::number(list.links.size()));
        BookmarkSync sync(syncFolder(), catalogue, p.store);
        sync.load();
        if (!sync.hasHistory()) {
            row->setText(NewColumn, QStringLiteral("not imported yet"));
            continue;
        }
        SyncCounts counts;
        sync.changedSince(list, counts);
        row->setText(NewColumn, QString::number(counts.added + counts.changed));
    }
    // Every column whole: the list as wide as its columns.
    const int columns = m_profiles->header()->length() + 2 * m_profiles->frameWidth() +
                        m_profiles->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_profiles->setMinimumWidth(qMin(columns, 1200));
    m_profiles->setCurrentItem(m_profiles->topLevelItem(0));
    m_profiles->setFocus();
}

void BrowserImportWindow::readChosen()
{
    const int index = m_profiles->indexOfTopLevelItem(m_profiles->currentItem());
    if (index < 0 || index >= m_found.size() || isImporting())
        return;
    const BrowserProfile& p = m_found[index];
    const QString shown = QStringLiteral("%1, profile \"%2\"\n%3")
                              .arg(p.browser, p.name, QDir::toNativeSeparators(p.store));
    m_sync.reset();
    const StoreRead& read = m_reads[index];
    m_current = m_lists[index];
    if (read.status != StoreRead::Status::Ok) {
        const QString why = describeFailure(p, read);
        clearList(why.section(u'|', 0, 0));
        ask::message(caption, why, MessageIcon::Warning);
        return;
    }
    m_sync.emplace(syncFolder(), catalogueName(), p.store);
    m_sync->load();
    QString extra;
    BookmarkList toImport = m_current;
    if (m_sync->hasHistory()) {
        toImport = m_sync->changedSince(m_current, m_counts);
        extra = QStringLiteral("Since the last import: %1 new, %2 changed, %3 unchanged (left "
                               "out)")
                    .arg(m_counts.added)
                    .arg(m_counts.changed)
                    .arg(m_counts.unchanged);
        // A changed link is one the catalogue has: it is brought up to date.
        updateButton()->setChecked(true);
    } else {
        m_counts = {int(m_current.links.size()), 0, 0};
        extra = QStringLiteral("Not imported into this catalogue before");
    }
    showList(toImport, shown, extra);
}

QString BrowserImportWindow::imported()
{
    if (!m_sync)
        return {};
    QString line = QStringLiteral("Brought in since the last import: %1 new, %2 changed")
                       .arg(m_counts.added)
                       .arg(m_counts.changed);
    QString error;
    if (!m_sync->remember(m_current, &error))
        line += QStringLiteral("|The import stands, but Koral could not note it for the next "
                               "import from this profile (%1): that import will offer these "
                               "links again.")
                    .arg(error);
    return line;
}

} // namespace koral
