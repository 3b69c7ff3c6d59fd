// The words of kept copies and downloaded files in an SQLite database of
// their own: one full-text table per file that has files ("NETADDR_words"),
// its rowid the row of the record the words belong to. The search reads it
// beside the catalogue's own index on a connection of its own, read only,
// and asks that index, wherever the catalogue is kept, for the IDs and
// titles of the records the words belong to.

#include "data/file_words.h"

#include "data/search_index.h"
#include "data/sql_name.h"
#include "data/store/catalogue_index.h"

#include <algorithm>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace koral {

namespace {

QString wordsTable(const QString& label)
{
    return label + QStringLiteral("_words");
}

QString textOf(sqlite3_stmt* stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

void guard(sqlite3* db)
{
    // The file may come with a catalogue from elsewhere: nothing in it runs.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db, 2000);
}

// Runs sql with text arguments and integer ones as given; SQLite's result.
int run(sqlite3* db, const QString& sql, const QList<QVariant>& args = {},
        const std::function<void(sqlite3_stmt*)>& row = {})
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].typeId() == QMetaType::LongLong || args[i].typeId() == QMetaType::Int) {
            sqlite3_bind_int64(stmt, i + 1, args[i].toLongLong());
        } else {
            const QByteArray text = args[i].toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (row)
            row(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

} // namespace

struct FileWords::Db
{
    sqlite3* db = nullptr;
    QSet<QString> made; // tables known to be there
    ~Db() { sqlite3_close_v2(db); }
};

const QStringList& FileWords::labels()
{
    static const QStringList labels{QStringLiteral("NETADDR"), QStringLiteral("WEBPAGES"),
                                    QStringLiteral("NETFILES")};
    return labels;
}

FileWords::FileWords(const QString& path) : m_db(std::make_unique<Db>())
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db->db));
        sqlite3_close_v2(m_db->db);
        m_db->db = nullptr;
        return;
    }
    guard(m_db->db);
}

FileWords::~FileWords() = default;

bool FileWords::isOpen() const
{
    return m_db->db != nullptr;
}

bool FileWords::put(const QString& label, qint64 row, const QString& place, const QString& text,
                    const QString& stamp)
{
    if (!isOpen() || !labels().contains(label))
        return false;
    const QString table = quoted(wordsTable(label));
    auto failed = [this] {
        m_errorText = QString::fromUtf8(sqlite3_errmsg(m_db->db));
        sqlite3_exec(m_db->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (sqlite3_exec(m_db->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    if (!m_db->made.contains(label)) {
        if (run(m_db->db, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS ") + table +
                              QStringLiteral(" USING fts5(words, place UNINDEXED, stamp UNINDEXED, "
                                             "tokenize='unicode61 remove_diacritics 2')")) !=
            SQLITE_OK)
            return failed();
        m_db->made.insert(label);
    }
    if (run(m_db->db, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE rowid = ?"),
            {row}) != SQLITE_OK ||
        run(m_db->db,
            QStringLiteral("INSERT INTO ") + table +
                QStringLiteral("(rowid, words, place, stamp) VALUES (?, ?, ?, ?)"),
            {row, text, place, stamp}) != SQLITE_OK ||
        sqlite3_exec(m_db->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    return true;
}

bool FileWords::remove(const QString& label, qint64 row)
{
    if (!isOpen())
        return false;
    const int rc = run(m_db->db,
                       QStringLiteral("DELETE FROM ") + quoted(wordsTable(label)) +
                           QStringLiteral(" WHERE rowid = ?"),
                       {row});
    return rc == SQLITE_OK || QString::fromUtf8(sqlite3_errmsg(m_db->db)).startsWith("no such");
}

QHash<qint64, QString> FileWords::stamps(const QString& label)
{
    QHash<qint64, QString> out;
    if (isOpen())
        run(m_db->db, QStringLiteral("SELECT rowid, stamp FROM ") + quoted(wordsTable(label)), {},
            [&](sqlite3_stmt* s) { out.insert(sqlite3_column_int64(s, 0), textOf(s, 1)); });
    return out;
}

namespace {

// The records' hits, and beside them those of the words of their files, each
// file of the catalogue read in the order of its rows.
class FileWordsIndex final : public CatalogueIndex
{
public:
    FileWordsIndex(std::unique_ptr<CatalogueIndex> records, const QString& path, Edition edition);
    ~FileWordsIndex() override { sqlite3_close_v2(m_db); }
    bool read(size_t file, const SearchQuery& query, qint64 row, bool after, int limit,
              std::vector<SearchHit>& out) override;
    bool readById(size_t file, const QString& id, const QStringList& terms,
                  std::vector<SearchHit>& out) override
    {
        const bool ok = m_records->readById(file, id, terms, out);
        m_errorText = m_records->errorText();
        return ok;
    }
    bool readRows(size_t file, const std::vector<qint64>& rows,
                  std::vector<SearchHit>& out) override
    {
        const bool ok = m_records->readRows(file, rows, out);
        m_errorText = m_records->errorText();
        return ok;
    }
    bool isOpen() const override { return m_records->isOpen(); }

private:
    std::unique_ptr<CatalogueIndex> m_records;
    sqlite3* m_db = nullptr;
    QHash<int, QByteArray> m_statements[2]; // by source: backward, forward
};

FileWordsIndex::FileWordsIndex(std::unique_ptr<CatalogueIndex> records, const QString& path,
                               Edition edition)
    : m_records(std::move(records))
{
    m_sources = m_records->sources();
    m_errorText = m_records->errorText();
    if (!QFileInfo(path).isFile())
        return;
    // The file name is taken as a URI here, so that it is read only.
    if (sqlite3_open_v2(":memory:", &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return;
    guard(m_db);
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                               .toString(QUrl::FullyEncoded)
                               .toUtf8() +
                           "?mode=ro";
    if (run(m_db, QStringLiteral("ATTACH DATABASE ? AS w"), {QString::fromUtf8(uri)}) != SQLITE_OK)
        return;
    QSet<QString> tables;
    run(m_db, QStringLiteral("SELECT name FROM w.sqlite_schema WHERE type = 'table'"), {},
        [&](sqlite3_stmt* s) { tables.insert(textOf(s, 0)); });
    const std::vector<SearchSource>& sources = searchSources();
    for (int source : m_sources) {
        const QString label = QLatin1String(sources[size_t(source)].label);
        if (!Dictionary::file(label, edition) || !FileWords::labels().contains(label) ||
            !tables.contains(wordsTable(label)))
            continue;
        const QString words = quoted(wordsTable(label));
        const QString select =
            QStringLiteral("SELECT rowid, place, words FROM w.%1(?1) WHERE rowid ").arg(words);
        m_statements[1].insert(source,
                               (select + QStringLiteral("> ?2 ORDER BY rowid LIMIT ?3")).toUtf8());
        m_statements[0].insert(
            source, (select + QStringLiteral("< ?2 ORDER BY rowid DESC LIMIT ?3")).toUtf8());
    }
}

bool FileWordsIndex::read(size_t file, const SearchQuery& query, qint64 row, bool after, int limit,
                          std::vector<SearchHit>& out)
{
    std::vector<SearchHit> records;
    if (!m_records->read(file, query, row, after, limit, records)) {
        m_errorText = m_records->errorText();
        m_damaged = m_records->damagedSource();
        m_records->clearDamaged();
        return false;
    }
    const int source = m_sources[file];
    const auto sql = m_statements[after ? 1 : 0].constFind(source);
    if (sql == m_statements[after ? 1 : 0].constEnd()) {
        out.insert(out.end(), records.begin(), records.end());
        return true;
    }
    // The words' hits, each given its record's ID and title by the records'
    // own index; words whose record is gone are passed over.
    std::vector<SearchHit> words;
    for (qint64 from = row; int(words.size()) < limit;) {
        std::vector<qint64> rows;
        QHash<qint64, std::pair<QString, QString>> texts; // place and words, by row
        run(m_db, QString::fromUtf8(*sql), {query.match, from, limit}, [&](sqlite3_stmt* s) {
            rows.push_back(sqlite3_column_int64(s, 0));
            texts.insert(rows.back(), {textOf(s, 1), textOf(s, 2)});
        });
        if (rows.empty())
            break;
        from = rows.back();
        if (!after)
            std::reverse(rows.begin(), rows.end());
        std::vector<SearchHit> found;
        if (!m_records->readRows(file, rows, found)) {
            m_errorText = m_records->errorText();
            return false;
        }
        if (!after)
            std::reverse(found.begin(), found.end());
        for (SearchHit& hit : found) {
            const auto& [place, text] = texts.value(hit.row);
            const QString snippet = searchSnippet({text}, query.terms).simplified();
            hit.snippet = place.isEmpty() ? snippet : place + QStringLiteral(": ") + snippet;
            words.push_back(std::move(hit));
        }
        if (int(rows.size()) < limit)
            break;
    }
    // Both lists are in the order of the rows (backward: the other way round).
    auto before = [after](qint64 a, qint64 b) { return after ? a < b : a > b; };
    size_t i = 0, j = 0;
    int taken = 0;
    while (taken < limit && (i < records.size() || j < words.size())) {
        if (j >= words.size() || (i < records.size() && !before(words[j].row, records[i].row))) {
            if (j < words.size() && words[j].row == records[i].row)
                ++j;
            out.push_back(std::move(records[i++]));
        } else {
            out.push_back(std::move(words[j++]));
        }
        ++taken;
    }
    return true;
}

} // namespace

std::unique_ptr<CatalogueIndex> withFileWords(std::unique_ptr<CatalogueIndex> records,
                                              const QString& wordsPath, Edition edition)
{
    auto index = std::make_unique<FileWordsIndex>(std::move(records), wordsPath, edition);
    return index;
}

} // namespace koral
