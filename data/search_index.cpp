#include "data/search_index.h"

#include "data/sql_name.h"

#include <algorithm>
#include <map>

namespace koral {

namespace {

constexpr const char* RowColumn = "_id";

// The index's storage tables, which SQLite makes with the full-text table.
constexpr const char* StorageSuffixes[] = {"_data", "_idx", "_config"};

} // namespace

QString searchColumnList(const SearchSource& s, const QString& prefix)
{
    QStringList out;
    for (const char* c : s.columns)
        out << prefix + quoted(c);
    return out.join(u',');
}

namespace {

QString triggerName(const FileDecl& decl, const char* what)
{
    return QString::fromLatin1(decl.table) + QStringLiteral("_search_") + QLatin1String(what);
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
    const QString cols = searchColumnList(*s);
    const QString insert = QStringLiteral("INSERT INTO ") + index + QStringLiteral("(rowid,") +
                           cols + QStringLiteral(") VALUES(new.") + row + u',' +
                           searchColumnList(*s, QStringLiteral("new.")) + QStringLiteral(");");
    const QString remove = QStringLiteral("INSERT INTO ") + index + u'(' + index +
                           QStringLiteral(",rowid,") + cols +
                           QStringLiteral(") VALUES('delete',old.") + row + u',' +
                           searchColumnList(*s, QStringLiteral("old.")) + QStringLiteral(");");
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

} // namespace koral
