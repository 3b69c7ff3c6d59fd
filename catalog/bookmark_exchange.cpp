#include "catalog/bookmark_exchange.h"

#include "data/key_collation.h"
#include "engine/clock.h"

#include <map>
#include <QTimeZone>

namespace koral {

using namespace bookmarks;

namespace {

constexpr int IdWidth = 10;
constexpr int CategoryWidth = 100;
constexpr int TransactionSeconds = 2;

// Control characters out; in a description line breaks stay.
QString clean(const QString& text, bool keepLines = false)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            if (keepLines && c == u'\n')
                out += c;
            else if (c == u'\t' || c == u'\n' || c == u'\r')
                out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

bool scriptAddress(const QString& url)
{
    // As a browser reads it: blanks and control characters before it and
    // tabs or line breaks anywhere count for nothing, the scheme in any case.
    QString seen;
    for (QChar c : url)
        if (c != u'\t' && c != u'\n' && c != u'\r' && (!seen.isEmpty() || c.unicode() > 0x20))
            seen += c;
    for (const char* scheme : {"javascript:", "data:", "vbscript:"})
        if (seen.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

QString categoryOf(const QStringList& folders)
{
    return fitText(clean(folders.join(QStringLiteral(" / "))).trimmed(), CategoryWidth);
}

qint32 dayFromSeconds(qint64 seconds)
{
    if (seconds <= 0 || seconds > 10'000'000'000ll)
        return 0;
    const QDate d = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).date();
    return d.isValid() ? clock::fromQDate(d) : 0;
}

qint64 secondsFromDay(qint32 day)
{
    const QDate d = clock::toQDate(day);
    if (!d.isValid())
        return 0;
    const qint64 s = QDateTime(d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    return s > 0 ? s : 0;
}

BookmarkImport::BookmarkImport(KeyedFile& items, KeyedFile& categories, KeyedFile& keyTerms)
    : m_items(items), m_categories(categories), m_keyTerms(keyTerms)
{}

BookmarkImport::~BookmarkImport()
{
    cancel();
}

bool BookmarkImport::setPrefix(const QString& prefix)
{
    const QString p = prefix.trimmed();
    if (p.size() > MaximumPrefix || p.contains(u' '))
        return false;
    m_prefix = p;
    m_counter = 0;
    return true;
}

int BookmarkImport::fail(int code, const QString& text)
{
    m_error = code;
    m_errorText = text;
    return code;
}

int BookmarkImport::load(const BookmarkList& list)
{
    m_list = list;
    m_survey = {};
    m_byAddress.clear();
    m_ids.clear();
    m_categoryNames.clear();
    m_keyTermNames.clear();
    m_survey.folders = list.folders;
    m_survey.links = int(list.links.size());

    int rc = m_items.setPhysical();
    while (rc == NoError && (rc = m_items.next()) == NoError) {
        const RecordBuffer& b = m_items.buffer();
        m_ids.insert(keyText(b.value(QStringLiteral("NET:NETADDR_ID")).toString()));
        const QString url = b.value(QStringLiteral("NET:URL")).toString().trimmed();
        if (!url.isEmpty() && !m_byAddress.contains(url))
            m_byAddress.insert(url, b.value(QStringLiteral("NET:NETADDR_ID")).toString());
    }
    if (rc != RecordNotAvailable)
        return fail(rc, m_items.errorText());
    for (auto [file, field, names] :
         {std::tuple{&m_categories, QStringLiteral("WEB:TYPE"), &m_categoryNames},
          std::tuple{&m_keyTerms, QStringLiteral("KEY:KEYTERM"), &m_keyTermNames}}) {
        rc = file->setPhysical();
        while (rc == NoError && (rc = file->next()) == NoError)
            names->insert(keyText(file->buffer().value(field).toString()));
        if (rc != RecordNotAvailable)
            return fail(rc, file->errorText());
    }

    QSet<QString> seen;
    for (const Bookmark& b : list.links) {
        if (!usableAddress(b.url)) {
            ++m_survey.unusable;
            continue;
        }
        if (m_byAddress.contains(b.url))
            ++m_survey.inCatalogue;
        else if (seen.contains(b.url))
            ++m_survey.repeated;
        seen.insert(b.url);
    }
    return NoError;
}

int BookmarkImport::begin()
{
    m_summary = {};
    m_next = 0;
    m_error = 0;
    m_errorText.clear();
    m_transaction = std::make_unique<Transaction>();
    const int rc =
        m_transaction->logout(TransactionSeconds, {&m_items, &m_categories, &m_keyTerms});
    if (rc != NoError) {
        const QString text = m_transaction->errorText();
        m_transaction.reset();
        return fail(rc, text);
    }
    return NoError;
}

bool BookmarkImport::step(int count)
{
    if (!m_transaction || m_error)
        return false;
    for (int i = 0; i < count && m_next < m_list.links.size(); ++i) {
        if (importOne(m_list.links[m_next]) != NoError)
            return false;
        ++m_next;
    }
    return m_next < m_list.links.size();
}

int BookmarkImport::commit()
{
    if (!m_transaction)
        return m_error ? m_error : fail(FileSystemError, QStringLiteral("no import running"));
    if (m_error) {
        cancel();
        return m_error;
    }
    const int rc = m_transaction->commit();
    if (rc != NoError) {
        const QString text = m_transaction->errorText();
        cancel();
        return fail(rc, text);
    }
    m_transaction.reset();
    return NoError;
}

void BookmarkImport::cancel()
{
    if (m_transaction && m_transaction->isActive())
        m_transaction->rollback();
    m_transaction.reset();
}

QString BookmarkImport::nextId()
{
    const int digits = IdWidth - int(m_prefix.size());
    qint64 limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    while (++m_counter < limit) {
        const QString id = m_prefix + QString::number(m_counter).rightJustified(digits, u'0');
        if (!m_ids.contains(keyText(id))) {
            m_ids.insert(keyText(id));
            return id;
        }
    }
    return {};
}

int BookmarkImport::ensure(KeyedFile& file, QSet<QString>& names, const QString& field,
                           const QString& name, int& created)
{
    if (name.isEmpty() || names.contains(keyText(name)))
        return NoError;
    RecordBuffer& b = file.buffer();
    b.clear();
    b.setValue(field, name);
    const QString prefix = field.section(u':', 0, 0);
    const qint32 today = clock::today();
    b.setValue(prefix + QStringLiteral(":DATE_ENTERED"), today); // ignored where absent
    b.setValue(prefix + QStringLiteral(":DATE_UPDATED"), today);
    const int rc = file.add();
    if (rc != NoError)
        return fail(rc, file.errorText());
    names.insert(keyText(name));
    ++created;
    return NoError;
}

int BookmarkImport::importOne(const Bookmark& bm)
{
    if (!usableAddress(bm.url)) {
        ++m_summary.unusable;
        return NoError;
    }
    const QString category = categoryOf(bm.folders);
    const QString keyTerm = fitText(clean(bm.tags.value(0)), 200);
    const QString further = fitText(clean(bm.tags.mid(1).join(u',')), 100);
    const QString keyword = fitText(clean(bm.shortcut).trimmed(), 100);
    const qint32 today = clock::today();
    const qint32 entered = dayFromSeconds(bm.added);
    const qint32 updated = dayFromSeconds(bm.modified);

    const auto existing = m_byAddress.constFind(bm.url);
    const bool duplicate = existing != m_byAddress.constEnd();
    if (duplicate && m_duplicates == BookmarkDuplicates::Skip) {
        ++m_summary.skipped;
        return NoError;
    }
    if (ensure(m_categories, m_categoryNames, QStringLiteral("WEB:TYPE"), category,
               m_summary.categoriesCreated) ||
        ensure(m_keyTerms, m_keyTermNames, QStringLiteral("KEY:KEYTERM"), keyTerm,
               m_summary.keyTermsCreated))
        return m_error;

    RecordBuffer& r = m_items.buffer();
    const QString title = clean(bm.title).trimmed();
    const QString description = clean(bm.description, true).trimmed();
    if (duplicate && m_duplicates == BookmarkDuplicates::Update) {
        r.clear();
        r.setValue(QStringLiteral("NET:NETADDR_ID"), *existing);
        int rc = m_items.get(QStringLiteral("NET:NetAddrIDKey"));
        if (rc != NoError)
            return fail(rc, m_items.errorText());
        if (!title.isEmpty())
            r.setValue(QStringLiteral("NET:TITLE"), title);
        r.setValue(QStringLiteral("NET:TYPE"), category);
        if (!keyTerm.isEmpty())
            r.setValue(QStringLiteral("NET:KEYTERM"), keyTerm);
        if (!further.isEmpty())
            r.setValue(QStringLiteral("NET:USERDEF01"), further);
        if (!keyword.isEmpty())
            r.setValue(QStringLiteral("NET:USERDEF02"), keyword);
        if (!description.isEmpty())
            r.setValue(QStringLiteral("NET:SHORT_DESCRIPTION"), description);
        r.setValue(QStringLiteral("NET:DATE_UPDATED"), updated ? updated : today);
        rc = m_items.put();
        if (rc != NoError)
            return fail(rc, m_items.errorText());
        ++m_summary.updated;
        return NoError;
    }

    const QString id = nextId();
    if (id.isEmpty())
        return fail(DuplicateKey, QStringLiteral("no identifier left for the prefix"));
    r.clear();
    r.setValue(QStringLiteral("NET:NETADDR_ID"), id);
    r.setValue(QStringLiteral("NET:TITLE"), title);
    r.setValue(QStringLiteral("NET:URL"), bm.url);
    r.setValue(QStringLiteral("NET:TYPE"), category);
    r.setValue(QStringLiteral("NET:KEYTERM"), keyTerm);
    r.setValue(QStringLiteral("NET:USERDEF01"), further);
    r.setValue(QStringLiteral("NET:USERDEF02"), keyword);
    r.setValue(QStringLiteral("NET:SHORT_DESCRIPTION"), description);
    r.setValue(QStringLiteral("NET:DATE_ENTERED"), entered ? entered : today);
    r.setValue(QStringLiteral("NET:DATE_UPDATED"), updated ? updated : (entered ? entered : today));
    const int rc = m_items.add();
    if (rc != NoError)
        return fail(rc, m_items.errorText());
    if (!duplicate)
        m_byAddress.insert(bm.url, id);
    ++m_summary.added;
    return NoError;
}

namespace {

ExportLink linkOf(const RecordBuffer& b, const QString& prefix)
{
    auto v = [&](const char* name) { return b.value(prefix + QLatin1String(name)); };
    ExportLink l;
    l.title = v(":TITLE").toString();
    l.url = v(":URL").toString().trimmed();
    l.description = v(":SHORT_DESCRIPTION").toString();
    // The key term first, then the further tags an import kept in the
    // first user-defined text.
    QStringList tags;
    QStringList given{v(":KEYTERM").toString()};
    if (prefix == u"NET")
        given += v(":USERDEF01").toString().split(u',');
    for (const QString& tag : given) {
        const QString t = tag.trimmed();
        if (!t.isEmpty() && !tags.contains(t, Qt::CaseInsensitive))
            tags << t;
    }
    l.tags = tags.join(u',');
    l.added = secondsFromDay(v(":DATE_ENTERED").toInt());
    l.modified = secondsFromDay(v(":DATE_UPDATED").toInt());
    return l;
}

} // namespace

int exportCatalogue(KeyedFile& items, KeyedFile& categories, KeyedFile& pages, ExportFolder& root,
                    int* scriptsSkipped)
{
    root = ExportFolder{};
    int scripts = 0;
    if (scriptsSkipped)
        *scriptsSkipped = 0;
    root.name = QStringLiteral("Bookmarks");

    // The pages of each item, in the order of their identifiers.
    QHash<QString, QList<ExportLink>> pagesOf;
    int rc = pages.set(QStringLiteral("WEB1:WEBPAGEIDKey"));
    while (rc == NoError && (rc = pages.next()) == NoError) {
        ExportLink link = linkOf(pages.buffer(), QStringLiteral("WEB1"));
        if (scriptAddress(link.url)) {
            ++scripts;
            continue;
        }
        pagesOf[keyText(pages.buffer().value(QStringLiteral("WEB1:NETADDR_ID")).toString())].append(
            std::move(link));
    }
    if (rc != RecordNotAvailable)
        return rc;

    // One folder per category, in category order; items without one at the top.
    std::map<QString, ExportFolder> folders; // by folded name
    QStringList order;
    rc = categories.set(QStringLiteral("WEB:TypeKEY"));
    while (rc == NoError && (rc = categories.next()) == NoError) {
        const RecordBuffer& b = categories.buffer();
        const QString name = b.value(QStringLiteral("WEB:TYPE")).toString();
        ExportFolder f;
        f.name = name;
        f.added = secondsFromDay(b.value(QStringLiteral("WEB:DATE_ENTERED")).toInt());
        f.modified = secondsFromDay(b.value(QStringLiteral("WEB:DATE_UPDATED")).toInt());
        if (folders.emplace(keyText(name), std::move(f)).second)
            order << keyText(name);
    }
    if (rc != RecordNotAvailable)
        return rc;

    rc = items.set(QStringLiteral("NET:TITLEKEY"));
    while (rc == NoError && (rc = items.next()) == NoError) {
        const RecordBuffer& b = items.buffer();
        const QString type = b.value(QStringLiteral("NET:TYPE")).toString();
        ExportFolder* target = &root;
        if (!type.trimmed().isEmpty()) {
            auto [it, made] = folders.try_emplace(keyText(type));
            if (made) {
                it->second.name = type;
                order << keyText(type);
            }
            target = &it->second;
        }
        ExportLink link = linkOf(b, QStringLiteral("NET"));
        const QString id = b.value(QStringLiteral("NET:NETADDR_ID")).toString();
        // A link that runs code in the browser is never written; the item's
        // pages still are.
        if (scriptAddress(link.url))
            ++scripts;
        else
            target->addLink(link);
        const auto p = pagesOf.constFind(keyText(id));
        if (p != pagesOf.constEnd()) {
            ExportFolder sub;
            sub.name = link.title.isEmpty() ? id : link.title;
            for (const ExportLink& l : *p)
                sub.addLink(l);
            target->addFolder(std::move(sub));
        }
    }
    if (rc != RecordNotAvailable)
        return rc;

    // Category folders first, then the items that have none.
    ExportFolder top;
    top.name = root.name;
    for (const QString& k : order)
        top.addFolder(std::move(folders[k]));
    top.entries.append(root.entries);
    root = std::move(top);
    if (scriptsSkipped)
        *scriptsSkipped = scripts;
    return NoError;
}

} // namespace koral
