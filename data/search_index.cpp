#include "data/search_index.h"

#include "data/sql_name.h"

#include <algorithm>
#include <map>
#include <QElapsedTimer>
#include <sqlite3.h>

namespace koral {

namespace {

constexpr const char* RowColumn = "_id";
constexpr int FillStep = 5000;

// The index's storage tables, which SQLite makes with the full-text table.
constexpr const char* StorageSuffixes[] = {"_data", "_idx", "_config"};

QString columnList(const SearchSource& s, const QString& prefix = {})
{
    QStringList out;
    for (const char* c : s.columns)
        out << prefix + quoted(c);
    return out.join(u',');
}

QString triggerName(const FileDecl& decl, const char* what)
{
    return QString::fromLatin1(decl.table) + QStringLiteral("_search_") + QLatin1String(what);
}

// The trigger names of every searched file, each with its index table.
const std::map<QString, QString>& triggerTables()
{
    static const std::map<QString, QString> map = [] {
        std::map<QString, QString> m;
        for (const SearchSource& s : searchSources())
            if (const FileDecl* d = Dictionary::file(QLatin1String(s.label)))
                for (const SearchIndexObject& o : searchIndexObjects(*d))
                    if (o.type == u"trigger")
                        m.emplace(o.name.toUpper(), searchTableName(*d).toUpper());
        return m;
    }();
    return map;
}

int authorize(void*, int action, const char* first, const char*, const char*, const char* trigger)
{
    if (!trigger)
        return SQLITE_OK;
    const auto it = triggerTables().find(QString::fromUtf8(trigger).toUpper());
    if (it == triggerTables().end())
        return SQLITE_DENY;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return first && QString::fromUtf8(first).toUpper() == it->second ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

} // namespace

const std::vector<SearchSource>& searchSources()
{
    static const std::vector<SearchSource> sources = {
        {"NETADDR",
         "Item",
         "NETADDR_ID",
         "TITLE",
         {"TITLE", "URL", "SHORT_DESCRIPTION", "NOTE", "KEYTERM", "TYPE"},
         "UPDATENETADDR"},
        {"WEBPAGES",
         "Web Page",
         "WEBPAGE_ID",
         "TITLE",
         {"TITLE", "URL", "SHORT_DESCRIPTION", "NOTE", "KEYTERM"},
         "UPDATEWEBPAGES"},
        {"NETFILES",
         "File",
         "NETFILE_ID",
         "TITLE",
         {"TITLE", "FILE_NAME", "DESCRIPTION"},
         "UPDATENETFILES"},
        {"NOTES", "Note", "NOTE_ID", "NOTE", {"NOTE"}, "UPDATENOTES"},
        {"WEBTYPES", "Category", "TYPE", "TYPE", {"TYPE", "NOTE"}, "UPDATEWEBTYPES"},
        {"KEYTERMS", "Key Term", "KEYTERM", "KEYTERM", {"KEYTERM"}, "UPDATEKEYTERMS"},
        {"EMAIL",
         "E-mail",
         "EMAIL_ID",
         "NAME_COMPANY",
         {"EMAIL_ADDRESS", "NAME_COMPANY", "CONTACT"},
         "UPDATEEMAIL"},
    };
    return sources;
}

const SearchSource* searchSourceOf(const FileDecl& decl)
{
    for (const SearchSource& s : searchSources())
        if (qstrcmp(s.label, decl.table) == 0)
            return &s;
    return nullptr;
}

QString searchTableName(const FileDecl& decl)
{
    return QString::fromLatin1(decl.table) + QStringLiteral("_search");
}

std::vector<SearchIndexObject> searchIndexObjects(const FileDecl& decl)
{
    const SearchSource* s = searchSourceOf(decl);
    if (!s)
        return {};
    const QString index = quoted(searchTableName(decl));
    const QString table = quoted(decl.table);
    const QString row = quoted(RowColumn);
    const QString cols = columnList(*s);
    const QString insert = QStringLiteral("INSERT INTO ") + index + QStringLiteral("(rowid,") +
                           cols + QStringLiteral(") VALUES(new.") + row + u',' +
                           columnList(*s, QStringLiteral("new.")) + QStringLiteral(");");
    const QString remove = QStringLiteral("INSERT INTO ") + index + u'(' + index +
                           QStringLiteral(",rowid,") + cols +
                           QStringLiteral(") VALUES('delete',old.") + row + u',' +
                           columnList(*s, QStringLiteral("old.")) + QStringLiteral(");");
    auto trigger = [&](const char* what, const QString& when, const QString& body) {
        const QString name = triggerName(decl, what);
        return SearchIndexObject{QStringLiteral("trigger"), name,
                                 QStringLiteral("CREATE TRIGGER ") + quoted(name) + u' ' + when +
                                     QStringLiteral(" ON ") + table + QStringLiteral(" BEGIN ") +
                                     body + QStringLiteral(" END")};
    };
    return {
        {QStringLiteral("table"), searchTableName(decl),
         QStringLiteral("CREATE VIRTUAL TABLE ") + index + QStringLiteral(" USING fts5(") + cols +
             QStringLiteral(",content=") + u'\'' + QLatin1String(decl.table) +
             QStringLiteral("',content_rowid='") + QLatin1String(RowColumn) +
             QStringLiteral("',columnsize=0,tokenize='unicode61 remove_diacritics 2')")},
        trigger("insert", QStringLiteral("AFTER INSERT"), insert),
        trigger("delete", QStringLiteral("AFTER DELETE"), remove),
        trigger("update", QStringLiteral("AFTER UPDATE OF ") + cols, remove + u' ' + insert),
    };
}

SearchIndexLayout::SearchIndexLayout(const FileDecl& decl)
    : m_want(searchIndexObjects(decl)), m_table(searchTableName(decl))
{}

bool SearchIndexLayout::accepts(const QString& type, const QString& name, const QString& table,
                                const QString& sql)
{
    if (m_want.empty())
        return false;
    for (const SearchIndexObject& o : m_want)
        if (type == o.type && name.compare(o.name, Qt::CaseInsensitive) == 0) {
            if (sql != o.sql)
                return false;
            ++m_seen;
            m_fullTextSeen = m_fullTextSeen || type == u"table";
            return true;
        }
    if (type != u"table" || name.compare(table, Qt::CaseInsensitive) != 0)
        return false;
    for (const char* suffix : StorageSuffixes)
        if (name.compare(m_table + QLatin1String(suffix), Qt::CaseInsensitive) == 0 &&
            sql.startsWith(QStringLiteral("CREATE TABLE '") + name + QStringLiteral("'("))) {
            m_tableSeen = true;
            return true;
        }
    return false;
}

bool SearchIndexLayout::whole() const
{
    return !m_want.empty() && m_seen == int(m_want.size());
}

bool SearchIndexLayout::wholeOrNone() const
{
    // Its triggers alone, exactly as made, are an index whose table was lost:
    // the open makes the table again from the records.
    const bool tableLost =
        !m_want.empty() && !m_tableSeen && !m_fullTextSeen && m_seen == int(m_want.size()) - 1;
    return whole() || (m_seen == 0 && !m_tableSeen) || tableLost;
}

QString rebuildSearchIndexSql(const FileDecl& decl, const QString& schema)
{
    const QString index = quoted(searchTableName(decl));
    return QStringLiteral("INSERT INTO ") + quoted(schema) + u'.' + index + u'(' + index +
           QStringLiteral(") VALUES('rebuild')");
}

bool hasSearchIndex(sqlite3* db, const FileDecl& decl)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM main.sqlite_schema WHERE type = 'table' AND "
                           "name = ?",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const QByteArray name = searchTableName(decl).toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    return found;
}

SearchIndexState checkSearchIndex(sqlite3* db, const FileDecl& decl, int budgetMs, QString* why)
{
    if (!searchSourceOf(decl) || !hasSearchIndex(db, decl))
        return SearchIndexState::Sound;
    // The check is a command written to the index: it takes the file's write
    // lock for as long as it reads, so it never waits for another station's,
    // and it is cut off when its time is up.
    QElapsedTimer clock;
    clock.start();
    const auto overTime = [](void* c) {
        const auto* t = static_cast<std::pair<QElapsedTimer*, int>*>(c);
        return t->first->elapsed() > t->second ? 1 : 0;
    };
    std::pair<QElapsedTimer*, int> deadline{&clock, budgetMs};
    sqlite3_busy_timeout(db, 0);
    sqlite3_progress_handler(db, 1000, overTime, &deadline);
    const QString index = quoted(searchTableName(decl));
    const QString sql = QStringLiteral("INSERT INTO main.") + index + u'(' + index +
                        QStringLiteral(", rank) VALUES('integrity-check', 1)");
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    const int code = sqlite3_extended_errcode(db);
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_busy_timeout(db, 2000);
    if (rc == SQLITE_OK)
        return SearchIndexState::Sound;
    if (!isSearchIndexDamage(code, text))
        return SearchIndexState::Unchecked;
    if (why)
        *why = QStringLiteral("word index: ") + text;
    return SearchIndexState::Damaged;
}

bool isSearchIndexDamage(int extendedCode, const QString& message)
{
    if ((extendedCode & 0xff) == SQLITE_CORRUPT)
        return true;
    // SQLite names the full-text table it could not set up from its storage.
    return (extendedCode & 0xff) == SQLITE_ERROR &&
           message.startsWith(QLatin1String("vtable constructor failed"));
}

int createSearchIndex(sqlite3* db, const FileDecl& decl, const std::function<void(int)>& progress,
                      QString* text)
{
    auto failed = [&](int rc) {
        if (text)
            *text = QString::fromUtf8(sqlite3_errmsg(db));
        return rc;
    };
    auto exec = [&](const QString& sql) {
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? rc : failed(rc);
    };
    auto number = [&](const QString& sql, qint64 bound, qint64* out) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, bound);
            rc = sqlite3_step(stmt);
            *out = sqlite3_column_int64(stmt, 0);
            rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_OK ? rc : failed(rc);
    };
    int rc = exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (rc != SQLITE_OK)
        return rc;
    if (!hasSearchIndex(db, decl)) {
        // Triggers left by an index whose table was lost are made again with it.
        for (const SearchIndexObject& o : searchIndexObjects(decl))
            if (rc == SQLITE_OK && o.type == u"trigger")
                rc = exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + quoted(o.name));
        for (const SearchIndexObject& o : searchIndexObjects(decl))
            if (rc == SQLITE_OK)
                rc = exec(o.sql);
        // Filled in steps of rows, so that the progress moves.
        const SearchSource& s = *searchSourceOf(decl);
        const QString table = quoted(decl.table);
        const QString row = quoted(RowColumn);
        const QString step = QStringLiteral(" WHERE ") + row + QStringLiteral(" > ?1 ORDER BY ") +
                             row + QStringLiteral(" LIMIT ") + QString::number(FillStep);
        const QString fill = QStringLiteral("INSERT INTO ") + quoted(searchTableName(decl)) +
                             QStringLiteral("(rowid,") + columnList(s) +
                             QStringLiteral(") SELECT ") + row + u',' + columnList(s) +
                             QStringLiteral(" FROM ") + table + step;
        const QString last = QStringLiteral("SELECT coalesce(max(") + row +
                             QStringLiteral("), -1) FROM (SELECT ") + row +
                             QStringLiteral(" FROM ") + table + step + u')';
        qint64 total = 0;
        if (rc == SQLITE_OK)
            rc = number(QStringLiteral("SELECT count(*) FROM ") + table, 0, &total);
        qint64 done = 0;
        qint64 after = 0;
        while (rc == SQLITE_OK) {
            qint64 next = -1;
            rc = number(last, after, &next);
            if (rc != SQLITE_OK || next < 0)
                break;
            sqlite3_stmt* stmt = nullptr;
            rc = sqlite3_prepare_v2(db, fill.toUtf8().constData(), -1, &stmt, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_int64(stmt, 1, after);
                rc = sqlite3_step(stmt);
                rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
            }
            sqlite3_finalize(stmt);
            if (rc != SQLITE_OK)
                rc = failed(rc);
            after = next;
            done += FillStep;
            if (progress && rc == SQLITE_OK)
                progress(int(std::min<qint64>(100, done * 100 / std::max<qint64>(1, total))));
        }
    }
    if (rc == SQLITE_OK)
        rc = exec(QStringLiteral("COMMIT"));
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return code ? code : rc;
    }
    return SQLITE_OK;
}

QString searchWords(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    out.reserve(decomposed.size());
    bool inWord = false;
    for (const char32_t c : QStringView(decomposed).toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing)
            continue; // the accent of the letter before it
        if (QChar::isLetterOrNumber(c) || cat == QChar::Mark_SpacingCombining) {
            if (!inWord && !out.isEmpty())
                out += u' ';
            inWord = true;
            if (QChar::requiresSurrogates(c)) {
                out += QChar(QChar::highSurrogate(c));
                out += QChar(QChar::lowSurrogate(c));
            } else {
                out += QChar(char16_t(c));
            }
        } else {
            inWord = false;
        }
    }
    return out;
}

QString searchColumnText(const QStringList& values)
{
    // The server's word vector holds at most a megabyte of words: the words
    // of a record beyond this many characters are not searched.
    constexpr qsizetype MaxCharacters = 400000;
    QStringList lines;
    qsizetype left = MaxCharacters;
    for (const QString& v : values) {
        QString words = left > 0 ? searchWords(v) : QString();
        if (words.size() > left) {
            words.truncate(left);
            const qsizetype blank = words.lastIndexOf(u' ');
            words.truncate(blank < 0 ? 0 : blank);
        }
        left -= words.size();
        lines << words;
    }
    return lines.join(u'\n');
}

int searchColumnLine(const SearchSource& source, const char* name)
{
    for (size_t i = 0; i < source.columns.size(); ++i)
        if (qstrcmp(source.columns[i], name) == 0)
            return int(i) + 1;
    return 0;
}

QString serverSearchIndexName(const FileDecl& decl)
{
    return searchTableName(decl);
}

QByteArray serverSearchIndexSql(const FileDecl& decl, const QByteArray& schema,
                                const QByteArray& table)
{
    return "CREATE INDEX " + quoted(serverSearchIndexName(decl)).toUtf8() + " ON " + schema + '.' +
           table + " USING gin (" + quoted(SearchWordsColumn).toUtf8() + ')';
}

QByteArray serverWordsColumnSql()
{
    return quoted(SearchWordsColumn).toUtf8() +
           " tsvector GENERATED ALWAYS AS (to_tsvector('simple', " + quoted(SearchColumn).toUtf8() +
           ")) STORED";
}

void guardIndexTriggers(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    sqlite3_set_authorizer(db, authorize, nullptr);
}

} // namespace koral
