#include "report/report_manager.h"

#include "data/error_codes.h"
#include "data/report_store.h"
#include "engine/clock.h"
#include "report/report_file.h"

#include <algorithm>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace koral {

QString joinReportPath(const QString& searchPath, const QString& fileName)
{
    const QString path = searchPath.trimmed();
    const QString file = fileName.trimmed();
    if (path.isEmpty() || file.isEmpty())
        return file;
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        return path + file;
    return path + QLatin1Char('/') + file;
}

QString localReportPath(const QString& path)
{
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return local;
}

QString ReportManager::describe(const QString& type) const
{
    for (const ReportTypeEntry& entry : m_types)
        if (entry.type == type)
            return entry.description;
    return {};
}

void ReportManager::setSort(int order, int direction)
{
    m_sortOrder = order >= 0 && order < SortOrders ? order : ByName;
    m_sortDirection = direction == 1 ? 1 : 0;
}

bool ReportManager::setSortOrder(int column)
{
    if (column < 0 || column >= SortOrders)
        return false;
    if (column == m_sortOrder) {
        m_sortDirection = 1 - m_sortDirection;
    } else {
        m_sortOrder = column;
        m_sortDirection = 0;
    }
    const QString selected = m_selected ? row(m_selected).relativePath : QString();
    const int selectedKind = m_selected ? row(m_selected).kind : 0;
    sortRows();
    for (int i = 1; i <= rowCount(); ++i)
        if (row(i).relativePath == selected && row(i).kind == selectedKind)
            m_selected = i;
    return true;
}

QString ReportManager::absoluteSearchPath() const
{
    return QDir::current().absoluteFilePath(localReportPath(m_searchPath.trimmed()));
}

namespace {

bool isReportFile(const QFileInfo& info)
{
    return info.isFile() &&
           info.suffix().compare(QLatin1String(ReportFileExtension), Qt::CaseInsensitive) == 0;
}

} // namespace

ErrorCode ReportManager::refreshTree(QString* error)
{
    const QString root = absoluteSearchPath();
    // On the server the folder is this station's copy of the catalogue's
    // reports, brought in step first.
    if (const ErrorCode code = ReportStore::forCatalogue()->sync(root, error); code != NoError)
        return code;
    // A folder without any report gets the starting report.
    if (const ErrorCode code = installStartingReport(root, error); code != NoError)
        return code;
    QSet<QString> expanded, known;
    for (const ReportRow& r : m_rows) {
        if (r.kind != ReportRow::Folder)
            continue;
        known.insert(r.relativePath);
        if (r.isExpanded())
            expanded.insert(r.relativePath);
    }
    const QString selected = m_selected ? row(m_selected).relativePath : QString();
    const int selectedKind = m_selected ? row(m_selected).kind : ReportRow::Root;

    m_rows.clear();
    ReportRow top;
    top.kind = ReportRow::Root;
    top.level = 0;
    top.name = m_rootName;
    m_rows.push_back(top);
    scanFolder(root, QString(), 1);
    for (ReportRow& r : m_rows)
        if (r.kind == ReportRow::Folder && known.contains(r.relativePath) &&
            !expanded.contains(r.relativePath))
            r.level = -r.depth();
        else if (r.kind == ReportRow::Folder && !known.contains(r.relativePath) && !known.isEmpty())
            r.level = -r.depth();
    sortRows();

    m_selected = 1;
    for (int i = 1; i <= rowCount(); ++i)
        if (row(i).relativePath == selected && row(i).kind == selectedKind)
            m_selected = i;
    return NoError;
}

void ReportManager::scanFolder(const QString& folder, const QString& relative, int depth)
{
    const QDir dir(folder);
    const auto prefix = [&relative](const QString& name) {
        return relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
    };
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        ReportRow r;
        r.kind = ReportRow::Folder;
        r.level = depth;
        r.name = info.fileName();
        r.fileName = info.fileName();
        r.relativePath = prefix(info.fileName());
        const QDateTime modified = info.lastModified();
        r.date = clock::fromQDate(modified.date());
        r.time = clock::fromQTime(modified.time());
        m_rows.push_back(r);
        scanFolder(info.absoluteFilePath(), r.relativePath, depth + 1);
    }
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (!isReportFile(info))
            continue;
        ReportRow r;
        r.kind = ReportRow::Report;
        r.level = depth;
        r.fileName = info.fileName();
        r.relativePath = prefix(info.fileName());
        readEntry(info.absoluteFilePath(), &r);
        // A file that cannot be read shows by its name, of no type.
        if (r.name.trimmed().isEmpty())
            r.name = info.completeBaseName();
        const QDateTime modified = info.lastModified();
        r.date = clock::fromQDate(modified.date());
        r.time = clock::fromQTime(modified.time());
        r.size = info.size();
        m_rows.push_back(r);
    }
}

void ReportManager::readEntry(const QString& path, ReportRow* row)
{
    ReportDefinition report;
    QString error;
    if (readReportFile(path, &report, &error) == NoError) {
        row->name = report.name.left(64);
        row->type = report.type.left(32);
    } else {
        row->fault = error;
    }
}

bool ReportManager::removeFile(const QString& path, bool toTrash, QString* error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (toTrash ? file.moveToTrash() : file.remove())
        return true;
    if (error)
        *error = toTrash ? QStringLiteral("The report file %1 could not be moved to the trash: %2.")
                               .arg(QDir::toNativeSeparators(path), file.errorString())
                         : QStringLiteral("The report file %1 could not be deleted: %2.")
                               .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

void ReportManager::sortRows()
{
    if (m_rows.size() < 2)
        return;
    // The tree taken apart into each folder's rows (with what they hold),
    // sorted folder by folder, and put together again.
    struct Span
    {
        size_t first, end;
    };
    const auto spanOf = [this](size_t first) {
        size_t end = first + 1;
        while (end < m_rows.size() && m_rows[end].depth() > m_rows[first].depth())
            ++end;
        return Span{first, end};
    };
    const auto less = [this](const ReportRow& a, const ReportRow& b) {
        // Folders before reports; folders by name.
        if (a.kind != b.kind)
            return a.kind == ReportRow::Folder;
        int c = 0;
        const int order =
            a.kind == ReportRow::Folder && m_sortOrder != ByFile ? ByName : m_sortOrder;
        switch (order) {
        case ByName:
            c = a.name.compare(b.name, Qt::CaseInsensitive);
            break;
        case ByFile:
            c = a.fileName.compare(b.fileName, Qt::CaseInsensitive);
            break;
        case ByDate:
            c = a.date != b.date ? (a.date < b.date ? -1 : 1)
                                 : (a.time != b.time ? (a.time < b.time ? -1 : 1) : 0);
            break;
        case ByTime:
            c = a.time != b.time ? (a.time < b.time ? -1 : 1) : 0;
            break;
        case BySize:
            c = a.size != b.size ? (a.size < b.size ? -1 : 1) : 0;
            break;
        }
        if (c == 0)
            c = a.fileName.compare(b.fileName, Qt::CaseInsensitive);
        return m_sortDirection == 0 ? c < 0 : c > 0;
    };
    std::function<void(size_t, size_t, std::vector<ReportRow>&)> sortSpan =
        [&](size_t first, size_t end, std::vector<ReportRow>& out) {
            std::vector<Span> children;
            for (size_t i = first; i < end; i = spanOf(i).end)
                children.push_back(spanOf(i));
            std::stable_sort(children.begin(), children.end(), [&](const Span& a, const Span& b) {
                return less(m_rows[a.first], m_rows[b.first]);
            });
            for (const Span& s : children) {
                out.push_back(m_rows[s.first]);
                sortSpan(s.first + 1, s.end, out);
            }
        };
    std::vector<ReportRow> sorted;
    sorted.reserve(m_rows.size());
    sorted.push_back(m_rows.front());
    sortSpan(1, m_rows.size(), sorted);
    m_rows = std::move(sorted);
}

bool ReportManager::isShown(int number) const
{
    if (number < 1 || number > rowCount())
        return false;
    int depth = row(number).depth();
    for (int i = number - 1; i >= 1 && depth > 1; --i) {
        const ReportRow& above = row(i);
        if (above.kind == ReportRow::Root)
            break;
        if (above.depth() < depth) {
            if (!above.isExpanded())
                return false;
            depth = above.depth();
        }
    }
    return true;
}

std::vector<int> ReportManager::shownRows() const
{
    std::vector<int> shown;
    int hiddenBelow = 0; // the depth of a contracted folder whose rows are passed over
    for (int i = 1; i <= rowCount(); ++i) {
        const ReportRow& r = row(i);
        if (hiddenBelow && r.depth() > hiddenBelow)
            continue;
        hiddenBelow = 0;
        shown.push_back(i);
        if (r.kind == ReportRow::Folder && !r.isExpanded())
            hiddenBelow = r.depth();
    }
    return shown;
}

void ReportManager::select(int number)
{
    if (number >= 1 && number <= rowCount())
        m_selected = number;
}

void ReportManager::expandAll()
{
    for (ReportRow& r : m_rows)
        if (r.kind == ReportRow::Folder)
            r.level = r.depth();
}

void ReportManager::contractAll()
{
    for (ReportRow& r : m_rows)
        if (r.kind == ReportRow::Folder)
            r.level = -r.depth();
    // The selection stays on a row that shows: the folder that now hides it.
    while (m_selected > 1 && !isShown(m_selected))
        previousParent();
}

bool ReportManager::toggle(int number)
{
    if (number < 1 || number > rowCount() || row(number).kind != ReportRow::Folder)
        return false;
    ReportRow& r = m_rows[size_t(number - 1)];
    r.level = -r.level;
    if (!isShown(m_selected))
        m_selected = number;
    return true;
}

void ReportManager::setExpanded(int number, bool expanded)
{
    if (number < 1 || number > rowCount() || row(number).kind != ReportRow::Folder)
        return;
    ReportRow& r = m_rows[size_t(number - 1)];
    r.level = expanded ? r.depth() : -r.depth();
}

void ReportManager::reveal(int number)
{
    if (number < 1 || number > rowCount())
        return;
    int depth = row(number).depth();
    for (int i = number - 1; i >= 1 && depth > 1; --i) {
        if (row(i).depth() < depth) {
            setExpanded(i, true);
            depth = row(i).depth();
        }
    }
}

bool ReportManager::moveTo(int number)
{
    if (number < 1 || number == m_selected)
        return false;
    m_selected = number;
    return true;
}

bool ReportManager::nextParent()
{
    for (int i = m_selected + 1; i <= rowCount(); ++i)
        if (row(i).kind == ReportRow::Folder && isShown(i))
            return moveTo(i);
    return false;
}

bool ReportManager::previousParent()
{
    if (m_selected < 1)
        return false;
    const int depth = row(m_selected).depth();
    for (int i = m_selected - 1; i >= 1; --i)
        if (row(i).depth() < depth)
            return moveTo(i);
    return false;
}

bool ReportManager::nextLevel()
{
    if (m_selected < 1)
        return false;
    const int depth = row(m_selected).depth();
    for (int i = m_selected + 1; i <= rowCount(); ++i) {
        if (row(i).depth() < depth)
            return false;
        if (row(i).depth() == depth)
            return moveTo(i);
    }
    return false;
}

bool ReportManager::previousLevel()
{
    if (m_selected < 1)
        return false;
    const int depth = row(m_selected).depth();
    for (int i = m_selected - 1; i >= 1; --i) {
        if (row(i).depth() < depth)
            return false;
        if (row(i).depth() == depth)
            return moveTo(i);
    }
    return false;
}

bool ReportManager::nextRecord()
{
    for (int i = m_selected + 1; i <= rowCount(); ++i)
        if (isShown(i))
            return moveTo(i);
    return false;
}

bool ReportManager::previousRecord()
{
    for (int i = m_selected - 1; i >= 1; --i)
        if (isShown(i))
            return moveTo(i);
    return false;
}

QString ReportManager::reportPath(int number) const
{
    if (number < 1 || number > rowCount() || row(number).kind != ReportRow::Report)
        return {};
    return joinReportPath(m_searchPath, row(number).relativePath);
}

ErrorCode ReportManager::removeEntry(QString* error, bool toTrash)
{
    if (m_selected < 1 || row(m_selected).kind != ReportRow::Report)
        return RecordNotAvailable;
    const QString path = QDir::current().absoluteFilePath(localReportPath(reportPath(m_selected)));
    if (!removeFile(path, toTrash, error))
        return FileSystemError;
    m_rows.erase(m_rows.begin() + (m_selected - 1));
    if (m_selected > rowCount())
        m_selected = rowCount();
    while (m_selected > 1 && !isShown(m_selected))
        --m_selected;
    return NoError;
}

int ReportManager::newestReport() const
{
    int newest = 0;
    for (int i = 1; i <= rowCount(); ++i) {
        const ReportRow& r = row(i);
        if (r.kind != ReportRow::Report)
            continue;
        if (!newest || r.date > row(newest).date ||
            (r.date == row(newest).date && r.time > row(newest).time))
            newest = i;
    }
    return newest;
}

} // namespace koral
