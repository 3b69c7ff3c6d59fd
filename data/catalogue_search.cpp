#include "data/catalogue_search.h"

#include "data/key_collation.h"
#include "data/keyed_file.h"
#include "data/search_index.h"
#include "data/server_file.h"
#include "data/server_store.h"
#include "data/sql_name.h"

#include <algorithm>
#include <limits>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <sqlite3.h>

namespace koral {

namespace {

constexpr qint64 Beyond = std::numeric_limits<qint64>::max();
constexpr int TitleLength = 200;
constexpr int SnippetWords = 12;
// Rows read in order from the place before the server's index is asked.
constexpr int NearRows = 5000;

QString textOf(sqlite3_stmt* stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

// The spans of a text's words: runs of letters, digits and their marks.
std::vector<std::pair<qsizetype, qsizetype>> wordSpans(const QString& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const QChar::Category cat = QChar::category(c);
        const bool inWord = QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing ||
                            cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            spans.emplace_back(start, i);
            start = -1;
        }
        i += width - 1;
    }
    if (start >= 0)
        spans.emplace_back(start, text.size());
    return spans;
}

bool matchesTerm(const QString& word, const QStringList& terms)
{
    for (const QString& t : terms)
        if (t.endsWith(u'*') ? word.startsWith(QStringView(t).chopped(1)) : word == t)
            return true;
    return false;
}

// The words around a text's first match, the matches marked as the index's
// own snippet marks them; empty when the text holds none (but with
// anyway, its first words).
QString snippetOfText(const QString& text, const QStringList& terms, bool anyway)
{
    const auto spans = wordSpans(text);
    const qsizetype n = qsizetype(spans.size());
    std::vector<bool> hit(spans.size());
    qsizetype first = -1;
    for (qsizetype i = 0; i < n; ++i) {
        hit[size_t(i)] =
            matchesTerm(searchWords(text.mid(spans[size_t(i)].first,
                                             spans[size_t(i)].second - spans[size_t(i)].first)),
                        terms);
        if (hit[size_t(i)] && first < 0)
            first = i;
    }
    if (n == 0 || (first < 0 && !anyway))
        return {};
    const qsizetype start =
        std::max<qsizetype>(0, std::min<qsizetype>(first - 2, n - SnippetWords));
    const qsizetype end = std::min<qsizetype>(n, start + SnippetWords);
    QString out = start > 0 ? QStringLiteral("…") : QString();
    qsizetype at = spans[size_t(start)].first;
    for (qsizetype i = start; i < end; ++i) {
        const auto [from, to] = spans[size_t(i)];
        out += text.mid(at, from - at);
        if (hit[size_t(i)])
            out += QChar(HitStart) + text.mid(from, to - from) + QChar(HitEnd);
        else
            out += text.mid(from, to - from);
        at = to;
    }
    if (end < n)
        out += QStringLiteral("…");
    return out;
}

// The words around the first match of each text that holds one, in the
// order of the texts, so that words found in different fields all show.
// Without a match anywhere (a phrase of no words), the first words.
QString snippetOf(const QStringList& texts, const QStringList& terms)
{
    QStringList parts;
    for (const QString& text : texts)
        if (const QString part = snippetOfText(text, terms, false); !part.isEmpty())
            parts << part.simplified();
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" | "));
    for (const QString& text : texts)
        if (const QString part = snippetOfText(text, terms, true); !part.isEmpty())
            return part;
    return {};
}

// The hits of a statement's rows: row, ID, title, then the searched fields.
int appendHits(sqlite3_stmt* stmt, int source, const QStringList& terms,
               std::vector<SearchHit>& out)
{
    const int columns = int(searchSources()[size_t(source)].columns.size());
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << textOf(stmt, 3 + c);
        out.push_back({source, sqlite3_column_int64(stmt, 0), textOf(stmt, 1),
                       textOf(stmt, 2).simplified(), snippetOf(texts, terms).simplified()});
    }
    return rc;
}

// The same of the server's rows.
void appendHits(const ServerResult& r, int source, const QStringList& terms,
                std::vector<SearchHit>& out)
{
    const int columns = int(searchSources()[size_t(source)].columns.size());
    for (int i = 0; i < r.rows(); ++i) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << r.text8(i, 3 + c);
        out.push_back({source, r.number(i, 0), r.text8(i, 1), r.text8(i, 2).simplified(),
                       snippetOf(texts, terms).simplified()});
    }
}

// The column of the key that starts with the ID field (its folded text);
// empty when no key does.
QString idKeyColumn(const FileDecl& decl, const char* idField)
{
    for (const KeyDecl& k : decl.keys)
        if (!k.components.empty() && qstricmp(k.components.front(), idField) == 0)
            return keyIndexColumns(decl, k).value(0);
    return {};
}

// The records of an ID: the query's one word and the ID, marked.
std::vector<SearchHit> idHits(int source, std::vector<SearchHit> rows)
{
    for (SearchHit& h : rows) {
        h.source = source;
        h.snippet = QChar(HitStart) + h.id + QChar(HitEnd) +
                    (h.snippet.isEmpty() ? QString() : QStringLiteral(" | ") + h.snippet);
    }
    return rows;
}

} // namespace

QString SearchHit::kind() const
{
    return QLatin1String(searchSources()[size_t(source)].kind);
}

QString SearchHit::label() const
{
    return QLatin1String(searchSources()[size_t(source)].label);
}

QString SearchHit::form() const
{
    return QLatin1String(searchSources()[size_t(source)].form);
}

CatalogueSearch::CatalogueSearch(Edition edition)
{
    if (ServerStore::active()) {
        attachOnServer(edition);
        return;
    }
    if (sqlite3_open_v2(":memory:", &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return;
    }
    // Reading only: no trigger of a file runs here.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(m_db, 2000);
    attach(edition);
}

CatalogueSearch::~CatalogueSearch()
{
    sqlite3_close_v2(m_db);
    if (m_server)
        ServerStore::release(m_server->conn);
}

void CatalogueSearch::attachOnServer(Edition edition)
{
    int error = 0;
    QString text;
    pg_conn* conn = ServerStore::acquire(&error, &text);
    if (!conn) {
        m_errorText = text;
        return;
    }
    m_server = std::make_unique<ServerLink>(ServerLink{conn, {}, false});
    const std::vector<SearchSource>& sources = searchSources();
    for (int i = 0; i < int(sources.size()); ++i) {
        const FileDecl* decl = Dictionary::file(QLatin1String(sources[size_t(i)].label), edition);
        if (!decl)
            continue;
        const QString table = quoted(decl->label) + u'.' + quoted(decl->table);
        // A file not yet opened for writing since the search came has no
        // search column, and a catalogue may lack a file.
        const ServerResult probe =
            runOn(*m_server,
                  "SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass($1) AND "
                  "attname = $2 AND NOT attisdropped",
                  {table.toUtf8(), QByteArray(SearchWordsColumn)}, false);
        if (probe.error) {
            m_errorText = probe.text;
            ServerStore::release(m_server->conn);
            m_server.reset();
            m_files.clear();
            return;
        }
        if (probe.number(0, 0) == 0)
            continue;
        const SearchSource& s = sources[size_t(i)];
        QString select = QStringLiteral("SELECT \"_id\", %1, substr(%2, 1, %3)")
                             .arg(quoted(s.idField), quoted(s.titleField))
                             .arg(TitleLength);
        QStringList inner{QStringLiteral("\"_id\""), quoted(SearchWordsColumn)};
        for (const char* c : s.columns)
            inner << quoted(c);
        inner << quoted(s.idField) << quoted(s.titleField);
        inner.removeDuplicates();
        for (const char* c : s.columns)
            select += u',' + quoted(c);
        const QString words = u' ' + quoted(SearchWordsColumn) + QStringLiteral(" @@ $1::tsquery");
        // First the rows next to the place, in order: a word that many
        // records hold fills the page there at once.
        auto near = [&](const char* dir, const char* order) {
            return (select + QStringLiteral(" FROM (SELECT ") + inner.join(u',') +
                    QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE \"_id\" ") +
                    QLatin1String(dir) + QStringLiteral(" $2 ORDER BY \"_id\"") +
                    QLatin1String(order) + QStringLiteral(" LIMIT ") + QString::number(NearRows) +
                    QStringLiteral(") AS near WHERE") + words +
                    QStringLiteral(" ORDER BY \"_id\"") + QLatin1String(order) +
                    QStringLiteral(" LIMIT $3"))
                .toUtf8();
        };
        // Else the index finds the few records that hold it.
        auto byIndex = [&](const char* dir, const char* order) {
            return (select + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE") + words +
                    QStringLiteral(" AND \"_id\" ") + QLatin1String(dir) +
                    QStringLiteral(" $2 ORDER BY \"_id\" + 0") + QLatin1String(order) +
                    QStringLiteral(" LIMIT $3"))
                .toUtf8();
        };
        const QString idColumn = idKeyColumn(*decl, s.idField);
        const QByteArray byId = idColumn.isEmpty() ? QByteArray()
                                                   : (select + QStringLiteral(" FROM ") + table +
                                                      QStringLiteral(" WHERE ") + quoted(idColumn) +
                                                      QStringLiteral(" = $1 ORDER BY \"_id\""))
                                                         .toUtf8();
        m_files.push_back({i, QString(), near(">", ""), near("<", " DESC"), byIndex(">", ""),
                           byIndex("<", " DESC"), byId});
    }
}

bool CatalogueSearch::readOnServer(const Attached& file, qint64 row, bool after, int limit,
                                   std::vector<SearchHit>& out)
{
    const std::vector<QByteArray> values{m_query.serverMatch.toUtf8(), QByteArray::number(row),
                                         QByteArray::number(limit)};
    ServerResult r = runOn(*m_server, after ? file.forward : file.backward, values, false);
    if (!r.error && r.rows() < limit)
        r = runOn(*m_server, after ? file.forwardByIndex : file.backwardByIndex, values, false);
    if (r.error) {
        m_errorText = r.text;
        return false;
    }
    appendHits(r, file.source, m_query.terms, out);
    return true;
}

void CatalogueSearch::attach(Edition edition)
{
    const std::vector<SearchSource>& sources = searchSources();
    for (int i = 0; i < int(sources.size()); ++i) {
        const FileDecl* decl = Dictionary::file(QLatin1String(sources[size_t(i)].label), edition);
        if (!decl)
            continue;
        const QString path =
            QFileInfo(KeyedFile::pathFor(QLatin1String(decl->label))).absoluteFilePath();
        if (!QFileInfo::exists(path))
            continue;
        const QString schema = QStringLiteral("s%1").arg(i);
        const QByteArray uri =
            QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro";
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = (QStringLiteral("ATTACH DATABASE ? AS ") + schema).toUtf8();
        bool ok = sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_bind_text(stmt, 1, uri.constData(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
        if (!ok)
            continue;
        // A file not yet opened for writing since the index came has none.
        const QByteArray probe =
            (QStringLiteral("SELECT count(*) FROM ") + schema +
             QStringLiteral(".sqlite_schema WHERE type = 'table' AND name = ?"))
                .toUtf8();
        const QByteArray name = searchTableName(*decl).toUtf8();
        bool indexed = false;
        if (sqlite3_prepare_v2(m_db, probe.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, name.constData(), -1, SQLITE_TRANSIENT);
            indexed = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
        }
        sqlite3_finalize(stmt);
        if (!indexed) {
            sqlite3_exec(m_db, ("DETACH " + schema.toUtf8()).constData(), nullptr, nullptr,
                         nullptr);
            continue;
        }
        const SearchSource& s = sources[size_t(i)];
        const QString index = quoted(searchTableName(*decl));
        // The index by its own name: its functions take no other.
        // The searched fields themselves: the snippet shows each that holds
        // a word found.
        QString texts;
        for (const char* c : s.columns)
            texts += QStringLiteral(", t.") + quoted(c);
        const QString select =
            QStringLiteral("SELECT %1.rowid, t.%2, substr(t.%3, 1, %4)%5 FROM %6.%1(?1) JOIN %6.%7 "
                           "AS t ON t.\"_id\" = %1.rowid")
                .arg(index, quoted(s.idField), quoted(s.titleField))
                .arg(TitleLength)
                .arg(texts)
                .arg(schema, quoted(decl->table));
        const QString byRow = u' ' + index + QStringLiteral(".rowid");
        const QString idColumn = idKeyColumn(*decl, s.idField);
        const QByteArray byId =
            idColumn.isEmpty()
                ? QByteArray()
                : QStringLiteral("SELECT t.\"_id\", t.%1, substr(t.%2, 1, %3)%4 FROM %5.%6 AS t "
                                 "WHERE t.%7 = ?1 ORDER BY t.\"_id\"")
                      .arg(quoted(s.idField), quoted(s.titleField))
                      .arg(TitleLength)
                      .arg(texts, schema, quoted(decl->table), quoted(idColumn))
                      .toUtf8();
        m_files.push_back(
            {i,
             schema,
             (select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" > ?2 ORDER BY") + byRow +
              QStringLiteral(" LIMIT ?3"))
                 .toUtf8(),
             (select + QStringLiteral(" WHERE") + byRow + QStringLiteral(" < ?2 ORDER BY") + byRow +
              QStringLiteral(" DESC LIMIT ?3"))
                 .toUtf8(),
             {},
             {},
             byId});
    }
}

bool CatalogueSearch::setQuery(const QString& text)
{
    m_query = parseSearchQuery(text);
    // One word alone may be an ID (or a key value) as well: "I000000102".
    static const QRegularExpression oneWord(QStringLiteral(R"(^[^\s"()*]+$)"));
    const QString word = text.trimmed();
    const QString upper = word.toUpper();
    m_id = oneWord.match(word).hasMatch() && upper != u"AND" && upper != u"OR" && upper != u"NOT"
               ? keyText(word)
               : QString();
    m_idHits.clear();
    return m_query.ok();
}

bool CatalogueSearch::readById(size_t file, std::vector<SearchHit>& out)
{
    const Attached& f = m_files[file];
    if (m_id.isEmpty() || f.byId.isEmpty())
        return true;
    std::vector<SearchHit> rows;
    if (m_server) {
        const ServerResult r = runOn(*m_server, f.byId, {m_id.toUtf8()}, false);
        if (r.error) {
            m_errorText = r.text;
            return false;
        }
        appendHits(r, f.source, m_query.terms, rows);
    } else {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, f.byId.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        const QByteArray id = m_id.toUtf8();
        sqlite3_bind_text(stmt, 1, id.constData(), -1, SQLITE_TRANSIENT);
        appendHits(stmt, f.source, m_query.terms, rows);
        sqlite3_finalize(stmt);
    }
    out = idHits(f.source, std::move(rows));
    return true;
}

bool CatalogueSearch::read(const Attached& file, qint64 row, bool after, int limit,
                           std::vector<SearchHit>& out)
{
    // The records of the ID join the words' hits in the order of rows.
    const size_t at = size_t(&file - m_files.data());
    if (!m_id.isEmpty() && m_idHits.empty()) {
        m_idHits.resize(m_files.size());
        for (size_t f = 0; f < m_files.size(); ++f)
            if (!readById(f, m_idHits[f])) {
                m_idHits.clear();
                return false;
            }
    }
    if (m_id.isEmpty() || m_idHits[at].empty())
        return readByWords(file, row, after, limit, out);
    std::vector<SearchHit> found;
    if (!readByWords(file, row, after, limit, found))
        return false;
    const bool full = int(found.size()) >= limit;
    for (const SearchHit& h : m_idHits[at]) {
        const bool beyond = after ? h.row > row : h.row < row;
        const bool within = !full || (after ? h.row < found.back().row : h.row > found.back().row);
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const SearchHit& f) { return f.row == h.row; });
        if (beyond && within && !known)
            found.push_back(h);
    }
    std::sort(found.begin(), found.end(), [after](const SearchHit& a, const SearchHit& b) {
        return after ? a.row < b.row : a.row > b.row;
    });
    if (int(found.size()) > limit)
        found.resize(size_t(limit));
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

bool CatalogueSearch::readByWords(const Attached& file, qint64 row, bool after, int limit,
                                  std::vector<SearchHit>& out)
{
    if (m_server)
        return readOnServer(file, row, after, limit, out);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray& sql = after ? file.forward : file.backward;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    const QByteArray match = m_query.match.toUtf8();
    sqlite3_bind_text(stmt, 1, match.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, row);
    sqlite3_bind_int(stmt, 3, limit);
    const int rc = appendHits(stmt, file.source, m_query.terms, out);
    if (rc != SQLITE_DONE)
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

std::vector<SearchHit> CatalogueSearch::page(const SearchPlace& place, int count, bool backward)
{
    if (!m_db && !m_server)
        return {};
    m_errorText.clear();
    std::vector<SearchHit> out;
    if (m_query.match.isEmpty() || count <= 0)
        return out;
    if (!backward) {
        for (const Attached& f : m_files) {
            if (f.source < place.source)
                continue;
            const qint64 after = f.source == place.source ? place.row : 0;
            if (!read(f, after, true, count - int(out.size()), out))
                return {};
            if (int(out.size()) >= count)
                break;
        }
        return out;
    }
    for (auto f = m_files.rbegin(); f != m_files.rend(); ++f) {
        if (f->source > place.source)
            continue;
        const qint64 before = f->source == place.source ? place.row : Beyond;
        if (!read(*f, before, false, count - int(out.size()), out))
            return {};
        if (int(out.size()) >= count)
            break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<SearchHit> CatalogueSearch::lastPage(int count)
{
    return page({std::numeric_limits<int>::max(), Beyond}, count, true);
}

} // namespace koral
