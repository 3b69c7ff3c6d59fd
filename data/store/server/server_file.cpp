#include "data/store/server/server_file.h"

#include "data/key_collation.h"
#include "data/search_index.h"
#include "data/secret_fields.h"
#include "data/server_store.h"
#include "data/sql_name.h"
#include "data/store/store_choice.h"

#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <poll.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace koral {

namespace {

constexpr qint64 ReadAheadMillis = 50;
constexpr int ReadAheadMax = 32;
constexpr int CopyStep = 2000;
// How much of a whole-file copy's rows is gathered before it goes out.
constexpr qsizetype CopyChunk = 256 * 1024;

// What the comment of a file's table says: that the program made it, the
// case folding of its key columns and whether its secret fields are sealed.
const char* const MarkPrefix = "koral file;";

enum BoundKind
{
    Start,
    FromValue,
    At,
    ResetAt,
};

QByteArray q(const QString& name)
{
    return quoted(name).toUtf8();
}

QByteArray q(const char* name)
{
    return quoted(name).toUtf8();
}

std::atomic<int> g_statementNames{0};

// The search column's text of a record: its searched fields and memos.
QByteArray searchValue(const SearchSource& s, const FileDecl& d, const RecordBuffer& b)
{
    QStringList values;
    for (const char* c : s.columns) {
        const int f = d.fieldIndex(QLatin1String(c));
        values << (f >= 0 ? b.text(f) : b.memo(d.memoIndex(QLatin1String(c))));
    }
    return searchColumnText(values).toUtf8();
}

// Appends a value to a row of COPY's text format: the escape character, the
// column and row separators and a carriage return as escapes, every other
// byte as it is (a row of text can hold nothing else that is special).
void appendCopyText(QByteArray& line, const QByteArray& value)
{
    const char* from = value.constData();
    const char* const end = from + value.size();
    for (const char* p = from; p != end; ++p) {
        const char* escape = nullptr;
        switch (*p) {
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            continue;
        }
        line.append(from, p - from);
        line.append(escape, 2);
        from = p + 1;
    }
    line.append(from, end - from);
}

// Whether the field or memo of this name is one that the search reads.
bool searched(const FileDecl& d, const char* name)
{
    const SearchSource* s = searchSourceOf(d);
    return s && searchColumnLine(*s, name) > 0;
}

// The server's refusals as the codes of the file services.
ErrorCode codeOf(const char* state)
{
    const QByteArray s(state ? state : "");
    if (s == "23505")
        return DuplicateKey;
    // A lock not granted in time, a deadlock broken, a serialization refused.
    if (s == "55P03" || s == "40P01" || s == "40001")
        return FileLocked;
    if (s == "3F000" || s == "42P01")
        return FileNotFound;
    return FileSystemError;
}

} // namespace

// ---------------------------------------------------------------------------

ServerResult::ServerResult(ServerResult&& o) noexcept
    : result(o.result), error(o.error), text(std::move(o.text)), driverCode(o.driverCode),
      state(std::move(o.state))
{
    o.result = nullptr;
}

ServerResult& ServerResult::operator=(ServerResult&& o) noexcept
{
    if (this != &o) {
        PQclear(result);
        result = o.result;
        o.result = nullptr;
        error = o.error;
        text = std::move(o.text);
        driverCode = o.driverCode;
        state = std::move(o.state);
    }
    return *this;
}

ServerResult::~ServerResult()
{
    PQclear(result);
}

int ServerResult::rows() const
{
    return result ? PQntuples(result) : 0;
}

qint64 ServerResult::affected() const
{
    return result ? QByteArray(PQcmdTuples(result)).toLongLong() : 0;
}

QByteArray ServerResult::value(int row, int column) const
{
    return QByteArray(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

qint64 ServerResult::number(int row, int column) const
{
    return QByteArray::fromRawData(PQgetvalue(result, row, column),
                                   PQgetlength(result, row, column))
        .toLongLong();
}

QString ServerResult::text8(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// The code, text and state of a statement that failed (r.result, or the
// connection's own message when there is no result).
static void takeFailure(ServerResult& r, PGconn* conn)
{
    const char* state = r.result ? PQresultErrorField(r.result, PG_DIAG_SQLSTATE) : nullptr;
    r.error = PQstatus(conn) != CONNECTION_OK ? FileSystemError : codeOf(state);
    r.text = ServerStore::withoutPassword(
        QString::fromUtf8(r.result ? PQresultErrorMessage(r.result) : PQerrorMessage(conn))
            .trimmed());
    r.state = state ? QByteArray(state) : QByteArray();
    r.driverCode = r.state.toInt();
}

ServerResult runOn(ServerLink& link, const QByteArray& sql, const std::vector<QByteArray>& values,
                   bool prepare)
{
    ServerResult r;
    if (!link.conn) {
        r.error = FileSystemError;
        r.text = QStringLiteral("file is not open");
        return r;
    }
    std::vector<const char*> params;
    params.reserve(values.size());
    for (const QByteArray& v : values)
        params.push_back(v.constData());
    if (prepare) {
        auto it = link.prepared.find(sql);
        if (it == link.prepared.end()) {
            const QByteArray name = "k" + QByteArray::number(g_statementNames.fetch_add(1));
            PGresult* p = PQprepare(link.conn, name.constData(), sql.constData(), 0, nullptr);
            const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
            if (!ok) {
                r.result = p;
            } else {
                PQclear(p);
                it = link.prepared.emplace(sql, name).first;
            }
        }
        if (it != link.prepared.end())
            r.result = PQexecPrepared(link.conn, it->second.constData(), int(params.size()),
                                      params.data(), nullptr, nullptr, 0);
    } else if (values.empty()) {
        r.result = PQexec(link.conn, sql.constData());
    } else {
        r.result = PQexecParams(link.conn, sql.constData(), int(params.size()), nullptr,
                                params.data(), nullptr, nullptr, 0);
    }
    const ExecStatusType status = r.result ? PQresultStatus(r.result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        takeFailure(r, link.conn);
    return r;
}

// Runs one statement on a connection of the pool, for work outside any file's
// own connection; a connection that cannot be had gives its code and reason.
ServerResult runAlone(const QByteArray& sql, const std::vector<QByteArray>& values = {})
{
    ServerResult r;
    PGconn* c = ServerStore::acquire(&r.error, &r.text);
    if (!c)
        return r;
    ServerLink link{c, {}, false};
    r = runOn(link, sql, values, false);
    ServerStore::release(c);
    return r;
}

// ---------------------------------------------------------------------------

ServerFile::ServerFile(FileState& file) : FileStore(file) {}

ServerFile::~ServerFile()
{
    close();
}

QString ServerFile::schema() const
{
    return m_file.name;
}

QByteArray ServerFile::table() const
{
    return q(schema()) + '.' + q(decl().table);
}

ServerResult ServerFile::run(const QByteArray& sql, const std::vector<QByteArray>& values,
                             bool prepare)
{
    // The rows of a copy that is under way come first: the connection takes
    // no other statement until they are in.
    if (m_copyOpen && m_route == &m_link && endCopy() != NoError) {
        ServerResult r;
        r.error = m_copyFailure.error;
        r.text = m_copyFailure.text;
        r.driverCode = m_copyFailure.driverCode;
        r.state = m_copyFailure.state;
        return r;
    }
    return runOn(*m_route, sql, values, prepare);
}

ErrorCode ServerFile::failWith(const ServerResult& r)
{
    fail(r.error, r.text);
    m_file.driverCode = r.driverCode;
    return r.error;
}

// A write inside a transaction goes under a savepoint, so that a refused
// write (a duplicate key) leaves the transaction going, as on files. A batch
// (stream) is one copy that a refused write ends anyway.
ErrorCode ServerFile::write(const QByteArray& sql, const std::vector<QByteArray>& values,
                            ServerResult* out)
{
    const bool guarded = m_inTransaction;
    if (guarded)
        run("SAVEPOINT koral_write", {}, false);
    ServerResult r = run(sql, values);
    if (guarded)
        run(r.error != NoError ? "ROLLBACK TO SAVEPOINT koral_write"
                               : "RELEASE SAVEPOINT koral_write",
            {}, false);
    if (r.error != NoError)
        return failWith(r);
    if (out)
        *out = std::move(r);
    return NoError;
}

QByteArray ServerFile::valueText(const QVariant& v) const
{
    if (v.userType() == QMetaType::QString)
        return v.toString().toUtf8();
    return QByteArray::number(v.toLongLong());
}

QByteArray ServerFile::columnList(int key) const
{
    const FileDecl& d = decl();
    QByteArray cols = "\"_id\",\"_change\"";
    for (const FieldDecl& f : d.fields)
        cols += ',' + q(f.name);
    for (const MemoDecl& m : d.memos)
        cols += ',' + q(m.name);
    if (key >= 0)
        for (const QString& c : keyIndexColumns(d, d.keys[size_t(key)]))
            cols += ',' + q(c);
    return cols;
}

QByteArray ServerFile::keyMatch(int key, int count, int firstParam) const
{
    const QStringList cols = keyIndexColumns(decl(), decl().keys[size_t(key)]);
    QByteArrayList where;
    for (int i = 0; i < count && i < cols.size(); ++i)
        where << q(cols[i]) + "=$" + QByteArray::number(firstParam + i);
    return where.join(" AND ");
}

void ServerFile::bindKeyMatch(std::vector<QByteArray>& values, int key, const QVariantList& prefix,
                              int count) const
{
    const std::vector<int> fields = m_form.keyFields(key);
    for (int c = 0; c < count && c < int(fields.size()) && c < prefix.size(); ++c)
        values.push_back(isTextField(decl().fields[size_t(fields[size_t(c)])])
                             ? keyText(prefix[c].toString()).toUtf8()
                             : valueText(prefix[c]));
}

ServerFile::Row ServerFile::readRow(const ServerResult& r, int row, int key) const
{
    const FileDecl& d = decl();
    auto record = std::make_shared<RecordBuffer>(d);
    Row out{r.number(row, 0), r.number(row, 1), {}, record};
    RecordBuffer& b = *record;
    for (size_t i = 0; i < d.fields.size(); ++i) {
        const int col = int(i) + 2;
        const FieldDecl& f = d.fields[i];
        if (isTextField(f)) {
            if (f.secret)
                SecretFields::keep(b, int(i), r.text8(row, col));
            else
                b.setText(int(i), r.text8(row, col));
        } else if (f.type == FieldType::Decimal) {
            b.setDecimalUnits(int(i), r.number(row, col));
        } else {
            b.setLong(int(i), r.number(row, col));
        }
    }
    m_form.sealing.open(b);
    for (size_t i = 0; i < d.memos.size(); ++i) {
        const int col = int(d.fields.size() + i) + 2;
        if (PQgetlength(r.result, row, col) > 0)
            b.setMemo(int(i), r.text8(row, col));
    }
    if (key >= 0) {
        int col = int(d.fields.size() + d.memos.size()) + 2;
        for (int f : m_form.keyFields(key)) {
            if (isTextField(d.fields[size_t(f)]))
                out.keyValues.push_back(r.text8(row, col));
            else
                out.keyValues.push_back(r.number(row, col));
            ++col;
        }
    }
    return out;
}

void ServerFile::loadRow(const Row& r)
{
    m_file.buffer = *r.record;
    m_file.asRead = r.record;
    m_file.asReadRow = r.row;
    m_file.current.key = m_seqKey >= 0 ? m_seqKey : -1;
    m_file.current.row = r.row;
    m_file.current.values = r.keyValues;
    m_currentChange = r.change;
    if (m_watchPending) {
        m_watchPending = false;
        m_watchedRow = r.row;
        m_watchedChange = r.change;
    }
}

void ServerFile::dropAhead()
{
    m_ahead.clear();
    m_aheadNext = 0;
    m_aheadDirection = 0;
    // A round trip costs more than the rows: the first one reads a page,
    // with the record a page starts after.
    m_aheadBatch = 24;
}

void ServerFile::wrote()
{
    noteWrite();
    dropAhead();
}

void ServerFile::useWatch(bool watched)
{
    if (!watched)
        return;
    if (m_inTransaction && !m_txWatchUsed) {
        m_txWatchUsed = true;
        m_txWatchedRow = m_watchedRow;
        m_txWatchedChange = m_watchedChange;
    }
    m_watchedRow = 0;
}

void ServerFile::keepAsRead()
{
    m_file.asRead = std::make_shared<const RecordBuffer>(m_file.buffer);
    m_file.asReadRow = m_file.current.row;
}

// ---------------------------------------------------------------------------
// Opening, making and checking

QByteArray ServerFile::markSql(bool sealed) const
{
    return "COMMENT ON TABLE " + table() + " IS '" + MarkPrefix +
           " folding=" + QByteArray::number(keyFoldingVersion()) +
           " sealed=" + (sealed ? "1" : "0") + "'";
}

ErrorCode ServerFile::readMark(int* folding, bool* sealed)
{
    ServerResult r = run("SELECT obj_description(c.oid, 'pg_class') FROM pg_class c JOIN "
                         "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND "
                         "c.relname = $2",
                         {schema().toUtf8(), QByteArray(decl().table)});
    if (r.error != NoError)
        return failWith(r);
    *folding = -1;
    *sealed = false;
    if (r.rows() == 0)
        return NoError;
    const QString mark = r.text8(0, 0);
    for (const QString& part : mark.split(u' ')) {
        if (part.startsWith(QLatin1String("folding=")))
            *folding = part.mid(8).toInt();
        if (part == u"sealed=1")
            *sealed = true;
    }
    return NoError;
}

QString ServerFile::path() const
{
    // A file on the server has no path; this names it among the files.
    return QStringLiteral("server:") + m_file.name;
}

bool ServerFile::exists() const
{
    if (isOpen())
        return true;
    const ServerResult r =
        runAlone("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema().toUtf8()});
    return r.error == NoError && r.rows() > 0;
}

ErrorCode ServerFile::open(int mode)
{
    if (isOpen())
        return fail(AlreadyOpen, QStringLiteral("the file is already open"));
    ErrorCode error = NoError;
    QString text;
    PGconn* c = ServerStore::acquire(&error, &text);
    if (!c)
        return fail(error, text);
    m_link = ServerLink{c, {}, false};
    m_route = &m_link;
    if (m_recoverSeconds > 0)
        run("SET lock_timeout = " + QByteArray::number(m_recoverSeconds * 1000), {}, false);
    ErrorCode err = checkLayout();
    if ((err == NoError || err == KeysMustBeRebuilt) && m_searchMissing &&
        (mode & 0x0f) != ReadOnly)
        if (ErrorCode e = addSearch(); e != NoError)
            err = e;
    int folding = -1;
    bool sealed = false;
    if (err == NoError || err == KeysMustBeRebuilt) {
        if (ErrorCode e = readMark(&folding, &sealed); e != NoError)
            err = e;
        // A file on the server is made sealed: a value as typed is never
        // taken there, whatever its mark says.
        m_form.sealing.level = SecretFields::Level::FieldOnly;
    }
    if (err == NoError && folding != keyFoldingVersion())
        err = fail(KeysMustBeRebuilt,
                   QStringLiteral("the keys were built under another case folding"));
    if (m_recoverSeconds > 0)
        run("SET lock_timeout = 2000", {}, false);
    if (err != NoError && err != KeysMustBeRebuilt) {
        const QString why = m_file.errorText;
        const int driverCode = m_file.driverCode;
        close();
        fail(err, why);
        m_file.driverCode = driverCode;
        return err;
    }
    m_file.mode = mode;
    if (err == KeysMustBeRebuilt)
        return err; // open, so that build() can repair it
    m_recoverSeconds = 0;
    m_seqKey = -2;
    m_file.current = {};
    return fail(NoError);
}

ErrorCode ServerFile::checkLayout()
{
    const FileDecl& d = decl();
    const QByteArray nsp = schema().toUtf8();
    const QByteArray tbl(d.table);
    // Everything in the file's schema but its table, the table's keys and
    // its row sequence was not made by the program: another layout.
    ServerResult objects = run(
        "WITH n AS (SELECT oid FROM pg_namespace WHERE nspname = $1::text), "
        "t AS (SELECT c.oid FROM pg_class c, n WHERE c.relnamespace = n.oid AND c.relname = $2 "
        "AND c.relkind = 'r' AND $2::text <> '') "
        "SELECT 0, '' FROM n UNION ALL SELECT 1, '' FROM t UNION ALL "
        "SELECT 2, c.relkind::text || ' ' || c.relname::text FROM pg_class c, n WHERE "
        "c.relnamespace = n.oid "
        "AND c.oid NOT IN (SELECT oid FROM t) AND c.oid NOT IN (SELECT indexrelid FROM pg_index "
        "WHERE indrelid IN (SELECT oid FROM t)) AND NOT (c.relkind = 'S' AND c.relname::text = "
        "$2::text || "
        "'__id_seq') UNION ALL SELECT 2, 'trigger ' || tgname::text FROM pg_trigger WHERE tgrelid "
        "IN "
        "(SELECT oid FROM t) AND NOT tgisinternal UNION ALL SELECT 2, 'rule ' || rulename::text "
        "FROM "
        "pg_rewrite WHERE ev_class IN (SELECT oid FROM t) UNION ALL SELECT 2, 'function ' || "
        "proname::text FROM pg_proc, n WHERE pronamespace = n.oid UNION ALL SELECT 2, 'policy ' || "
        "polname::text FROM pg_policy WHERE polrelid IN (SELECT oid FROM t)",
        {nsp, tbl});
    if (objects.error != NoError)
        return failWith(objects);
    bool haveSchema = false;
    bool haveTable = false;
    for (int i = 0; i < objects.rows(); ++i) {
        const qint64 kind = objects.number(i, 0);
        if (kind == 0)
            haveSchema = true;
        else if (kind == 1)
            haveTable = true;
        else
            return fail(LayoutDiffers,
                        QStringLiteral("the file holds the %1, which is not of its layout")
                            .arg(objects.text8(i, 1)));
    }
    if (!haveSchema)
        return fail(FileNotFound, QStringLiteral("%1 not found").arg(schema()));
    if (!haveTable)
        return fail(InvalidFile,
                    QStringLiteral("the file holds no table %1").arg(QLatin1String(d.table)));

    ServerResult columns =
        run("SELECT a.attname, format_type(a.atttypid, a.atttypmod), coalesce(co.collname, ''), "
            "CASE WHEN a.attgenerated <> '' THEN coalesce((SELECT pg_get_expr(ad.adbin, "
            "ad.adrelid) FROM pg_attrdef ad WHERE ad.adrelid = a.attrelid AND ad.adnum = "
            "a.attnum), '?') ELSE '' END "
            "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON "
            "n.oid = c.relnamespace LEFT JOIN pg_collation co ON co.oid = a.attcollation WHERE "
            "n.nspname = $1 AND c.relname = $2 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY "
            "a.attnum",
            {nsp, tbl});
    if (columns.error != NoError)
        return failWith(columns);
    QStringList wantNames{QStringLiteral("_id"), QStringLiteral("_change")};
    QStringList wantTypes{QStringLiteral("bigint"), QStringLiteral("bigint")};
    for (const FieldDecl& f : d.fields) {
        wantNames << QLatin1String(f.name);
        wantTypes << (isTextField(f) ? QStringLiteral("text") : QStringLiteral("bigint"));
    }
    for (const MemoDecl& m : d.memos) {
        wantNames << QLatin1String(m.name);
        wantTypes << QStringLiteral("text");
    }
    const QStringList keyCols = keyColumns(d);
    for (const QString& k : keyCols) {
        wantNames << k;
        wantTypes << QStringLiteral("text C");
    }
    const bool searchedFile = searchSourceOf(d) != nullptr;
    if (searchedFile) {
        wantNames << QLatin1String(SearchColumn) << QLatin1String(SearchWordsColumn);
        wantTypes << QStringLiteral("text")
                  << QStringLiteral("tsvector = ") + QLatin1String(ServerSearchExpression);
    }
    // A file made before the search has every column but the search's: it
    // gets them on its first read/write open.
    m_searchMissing = searchedFile && columns.rows() == wantNames.size() - 2;
    if (m_searchMissing) {
        wantNames.resize(wantNames.size() - 2);
        wantTypes.resize(wantTypes.size() - 2);
    }
    if (columns.rows() != wantNames.size())
        return fail(LayoutDiffers, QStringLiteral("the file has %1 columns, the layout %2")
                                       .arg(columns.rows())
                                       .arg(wantNames.size()));
    for (int i = 0; i < columns.rows(); ++i) {
        QString type = columns.text8(i, 1);
        if (keyCols.contains(columns.text8(i, 0)) && columns.text8(i, 2) == u"C")
            type += QStringLiteral(" C");
        // Only the words column is computed, and only from the search text.
        if (!columns.value(i, 3).isEmpty())
            type += QStringLiteral(" = ") + columns.text8(i, 3);
        if (columns.text8(i, 0) != wantNames[i] || type != wantTypes[i])
            return fail(LayoutDiffers,
                        QStringLiteral("column %1 is %2 %3, the layout has %4 %5")
                            .arg(i)
                            .arg(columns.text8(i, 0), type, wantNames[i], wantTypes[i]));
    }

    ServerResult indexes = run(
        "SELECT ic.relname, i.indisunique, i.indisprimary, array_to_string(ARRAY(SELECT "
        "a.attname FROM unnest(i.indkey::int2[]) WITH ORDINALITY k(n, o) JOIN pg_attribute a ON "
        "a.attrelid = i.indrelid AND a.attnum = k.n ORDER BY k.o), ','), coalesce(pg_get_expr("
        "i.indexprs, i.indrelid), ''), am.amname, i.indpred IS NOT NULL FROM pg_index i JOIN "
        "pg_class ic ON ic.oid = i.indexrelid JOIN pg_am am ON am.oid = ic.relam JOIN pg_class c "
        "ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
        "$1 AND c.relname = $2",
        {nsp, tbl});
    if (indexes.error != NoError)
        return failWith(indexes);
    struct Index
    {
        QString name;
        bool unique;
        QString columns;
        QString expression; // with the method and any condition
    };
    std::vector<Index> found;
    for (int i = 0; i < indexes.rows(); ++i)
        if (indexes.value(i, 2) != "t")
            found.push_back(
                {indexes.text8(i, 0), indexes.value(i, 1) == "t", indexes.text8(i, 3),
                 indexes.text8(i, 5) + u' ' + indexes.text8(i, 4) +
                     (indexes.value(i, 6) == "t" ? QStringLiteral(" WHERE") : QString())});
    bool missing = false;
    if (searchedFile && !m_searchMissing) {
        // The search's index: over the search column's words, nothing else.
        auto it = std::find_if(found.begin(), found.end(), [&](const Index& ix) {
            return ix.name == serverSearchIndexName(d);
        });
        if (it == found.end()) {
            missing = true;
        } else {
            if (it->unique || it->columns != QLatin1String(SearchWordsColumn) ||
                it->expression != QStringLiteral("gin "))
                return fail(LayoutDiffers,
                            QStringLiteral("key %1 differs from the layout").arg(it->name));
            found.erase(it);
        }
    }
    for (const KeyDecl& k : d.keys) {
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const Index& ix) { return ix.name == QLatin1String(k.label); });
        if (it == found.end()) {
            missing = true;
            continue;
        }
        QStringList want = keyIndexColumns(d, k);
        if (!k.unique)
            want << QStringLiteral("_id");
        if (it->unique != k.unique || it->columns != want.join(u',') ||
            it->expression != QStringLiteral("btree "))
            return fail(LayoutDiffers,
                        QStringLiteral("key %1 differs from the layout").arg(it->name));
        found.erase(it);
    }
    if (!found.empty())
        return fail(
            LayoutDiffers,
            QStringLiteral("the file has a key %1 that the layout lacks").arg(found.front().name));
    if (missing)
        return fail(KeysMustBeRebuilt, QStringLiteral("keys are missing"));
    return NoError;
}

static QByteArray indexSql(const FileDecl& decl, const KeyDecl& key, const QByteArray& table)
{
    QByteArrayList cols;
    for (const QString& c : keyIndexColumns(decl, key))
        cols << q(c);
    // A key that allows equal values orders them by row, as a file's key does.
    if (!key.unique)
        cols << "\"_id\"";
    return QByteArray("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX " + q(key.label) +
           " ON " + table + '(' + cols.join(',') + ')';
}

ErrorCode ServerFile::create()
{
    ErrorCode error = NoError;
    QString text;
    PGconn* c = ServerStore::acquire(&error, &text);
    if (!c && error == FileNotFound) {
        // A catalogue's first file makes its database, as a first file makes
        // its folder's first file.
        if (ServerStore::createDatabase(&text) != NoError)
            return fail(FileSystemError, text);
        c = ServerStore::acquire(&error, &text);
    }
    if (!c)
        return fail(error, text);
    ServerLink link{c, {}, false};
    const FileDecl& d = decl();
    QByteArray cols = "\"_id\" bigserial PRIMARY KEY, \"_change\" bigint NOT NULL DEFAULT 0";
    for (const FieldDecl& f : d.fields)
        cols += ',' + q(f.name) +
                (isTextField(f) ? " text NOT NULL DEFAULT ''" : " bigint NOT NULL DEFAULT 0");
    for (const MemoDecl& m : d.memos)
        cols += ',' + q(m.name) + " text NOT NULL DEFAULT ''";
    for (const QString& k : keyColumns(d))
        cols += ',' + q(k) + " text COLLATE \"C\" NOT NULL DEFAULT ''";
    if (searchSourceOf(d))
        cols += ',' + q(SearchColumn) + " text NOT NULL DEFAULT ''," + serverWordsColumnSql();
    // One transaction: the file is there complete or not at all, also when
    // two stations make it at the same moment.
    QByteArray sql =
        "BEGIN; CREATE SCHEMA " + q(schema()) + "; CREATE TABLE " + table() + '(' + cols + ");";
    for (const KeyDecl& k : d.keys)
        sql += indexSql(d, k, table()) + ';';
    if (searchSourceOf(d))
        sql += serverSearchIndexSql(d, q(schema()), q(d.table)) + ';';
    sql += markSql(true) + "; COMMIT;";
    ServerResult r = runOn(link, sql, {}, false);
    ServerStore::release(c);
    if (r.error != NoError) {
        if (r.state == "42P06" || r.state == "42P07")
            return fail(FileSystemError, QStringLiteral("%1 exists already").arg(schema()));
        fail(FileSystemError, r.text);
        m_file.driverCode = r.driverCode;
        return FileSystemError;
    }
    return fail(NoError);
}

ErrorCode ServerFile::close()
{
    if (!m_link.conn)
        return NoError;
    if (m_streaming)
        flush();
    // The connection goes back to the pool with the usual wait for locks.
    if (m_timeoutRaised)
        run("RESET lock_timeout", {}, false);
    m_timeoutRaised = false;
    ServerStore::release(m_link.conn);
    m_link = {};
    m_route = &m_link;
    dropAhead();
    m_seqKey = -2;
    m_streaming = false;
    m_file.mode = 0;
    return fail(NoError);
}

// ---------------------------------------------------------------------------
// Sequences

ErrorCode ServerFile::set(int key, bool fromBuffer)
{
    m_seqKey = key;
    m_seqPrefix.clear();
    m_boundKind = Start;
    m_boundValues.clear();
    m_boundRow = 0;
    if (fromBuffer) {
        m_boundKind = FromValue;
        m_boundValues = m_form.keyValuesOf(m_file.buffer, key);
    }
    dropAhead();
    return fail(NoError);
}

ErrorCode ServerFile::setPhysical()
{
    m_seqKey = -1;
    m_seqPrefix.clear();
    m_boundKind = Start;
    m_boundRow = 0;
    dropAhead();
    return fail(NoError);
}

ErrorCode ServerFile::setPrefix(const QVariantList& prefix)
{
    m_seqPrefix = prefix;
    return NoError;
}

ErrorCode ServerFile::fetch(int direction, int limit, std::vector<Row>& out)
{
    const FileDecl& d = decl();
    const bool forward = direction > 0;
    const bool keyed = m_seqKey >= 0;
    const QStringList comps = keyed ? keyIndexColumns(d, d.keys[size_t(m_seqKey)]) : QStringList{};
    const int keyCount = int(comps.size());
    const int prefixCount = keyed ? std::min<int>(int(m_seqPrefix.size()), keyCount) : 0;
    // Under a unique key no two rows share a value, so the row takes no part
    // in the order; under any other key it follows the key values, as the
    // key's index holds it.
    const bool unique = keyed && d.keys[size_t(m_seqKey)].unique && prefixCount < keyCount;
    std::vector<QByteArray> values;
    QByteArrayList where;
    if (prefixCount > 0) {
        where << keyMatch(m_seqKey, prefixCount, 1);
        bindKeyMatch(values, m_seqKey, m_seqPrefix, prefixCount);
    }
    QByteArrayList restCols;
    for (int i = prefixCount; i < keyCount; ++i)
        restCols << q(comps[i]);
    auto param = [&](const QByteArray& v) {
        values.push_back(v);
        return "$" + QByteArray::number(int(values.size()));
    };
    if (m_boundKind == FromValue && keyed && !restCols.isEmpty()) {
        QByteArrayList marks;
        for (int i = prefixCount; i < keyCount && i < m_boundValues.size(); ++i)
            marks << param(valueText(m_boundValues[i]));
        if (marks.size() == restCols.size())
            where << '(' + restCols.join(',') + ')' + (forward ? ">=" : "<=") + '(' +
                         marks.join(',') + ')';
    } else if (m_boundKind == At || m_boundKind == ResetAt) {
        QByteArrayList cols = restCols;
        QByteArrayList marks;
        if (keyed)
            for (int i = prefixCount; i < keyCount && i < m_boundValues.size(); ++i)
                marks << param(valueText(m_boundValues[i]));
        if (!unique) {
            cols << "\"_id\"";
            marks << param(QByteArray::number(m_boundRow));
        }
        const char* op = forward ? (m_boundKind == ResetAt ? ">=" : ">") : "<";
        if (!cols.isEmpty() && marks.size() == cols.size())
            where << '(' + cols.join(',') + ')' + op + '(' + marks.join(',') + ')';
    }
    QByteArrayList order;
    for (const QString& c : comps)
        order << q(c) + (forward ? "" : " DESC");
    if (!unique)
        order << QByteArray(forward ? "\"_id\"" : "\"_id\" DESC");
    QByteArray sql = "SELECT " + columnList(m_seqKey) + " FROM " + table();
    if (!where.isEmpty())
        sql += " WHERE " + where.join(" AND ");
    // The limit is written into the statement (a number of ours, never
    // input): planned with it, the server walks the key's index for a page.
    sql += " ORDER BY " + order.join(',') + " LIMIT " + QByteArray::number(limit);
    ServerResult r = run(sql, values);
    if (r.error != NoError)
        return failWith(r);
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(readRow(r, i, m_seqKey));
    return NoError;
}

ErrorCode ServerFile::step(int direction)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    if (m_seqKey == -2)
        return fail(RecordNotAvailable);
    const bool fresh = m_aheadGeneration == writeGeneration() &&
                       QDateTime::currentMSecsSinceEpoch() - m_aheadAt <= ReadAheadMillis;
    if (m_aheadDirection == direction && m_aheadNext < m_ahead.size() && fresh) {
        const Row& r = m_ahead[m_aheadNext++];
        loadRow(r);
        m_boundKind = At;
        m_boundValues = r.keyValues;
        m_boundRow = r.row;
        return fail(NoError);
    }
    // Inside a transaction every read goes to the server itself.
    const bool readAhead = m_route == &m_link && !m_watchPending && !m_streaming;
    const int limit = readAhead ? m_aheadBatch : 1;
    std::vector<Row> rows;
    if (ErrorCode err = fetch(direction, limit, rows); err != NoError)
        return err;
    if (rows.empty()) {
        dropAhead();
        return fail(RecordNotAvailable);
    }
    m_ahead = std::move(rows);
    m_aheadNext = 1;
    m_aheadDirection = direction;
    m_aheadGeneration = writeGeneration();
    m_aheadAt = QDateTime::currentMSecsSinceEpoch();
    m_aheadBatch = ReadAheadMax;
    const Row& r = m_ahead[0];
    loadRow(r);
    m_boundKind = At;
    m_boundValues = r.keyValues;
    m_boundRow = r.row;
    return fail(NoError);
}

ErrorCode ServerFile::get(int key)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const FileDecl& d = decl();
    QByteArrayList order;
    for (const QString& c : keyIndexColumns(d, d.keys[size_t(key)]))
        order << q(c);
    order << "\"_id\"";
    const int count = int(d.keys[size_t(key)].components.size());
    const QByteArray sql = "SELECT " + columnList(key) + " FROM " + table() + " WHERE " +
                           keyMatch(key, count, 1) + " ORDER BY " + order.join(',') + " LIMIT 1";
    std::vector<QByteArray> values;
    for (const QVariant& v : m_form.keyValuesOf(m_file.buffer, key))
        values.push_back(valueText(v));
    ServerResult r = run(sql, values);
    if (r.error != NoError)
        return failWith(r);
    if (r.rows() == 0)
        return fail(RecordNotAvailable);
    const int saved = m_seqKey;
    m_seqKey = key;
    loadRow(readRow(r, 0, key));
    m_seqKey = saved;
    return fail(NoError);
}

ErrorCode ServerFile::reset(const Position& position)
{
    if (!position.isValid() && (position.key < 0 || position.values.isEmpty()))
        return fail(RecordNotAvailable);
    if (position.key != m_seqKey)
        m_seqPrefix.clear();
    m_seqKey = position.key;
    m_boundKind = ResetAt;
    m_boundValues = position.values;
    m_boundRow = position.row;
    dropAhead();
    return fail(NoError);
}

ErrorCode ServerFile::reget(const Position& position)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    ServerResult r =
        run("SELECT " + columnList(position.key) + " FROM " + table() + " WHERE \"_id\" = $1",
            {QByteArray::number(position.row)});
    if (r.error != NoError)
        return failWith(r);
    if (r.rows() == 0)
        return fail(RecordNotAvailable);
    const int saved = m_seqKey;
    m_seqKey = position.key;
    loadRow(readRow(r, 0, position.key));
    m_seqKey = saved;
    return fail(NoError);
}

// ---------------------------------------------------------------------------
// Writes

ErrorCode ServerFile::add(bool append)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    if (append && !m_keysPending) {
        for (const KeyDecl& k : decl().keys) {
            ServerResult r =
                run("DROP INDEX IF EXISTS " + q(schema()) + '.' + q(k.label), {}, false);
            if (r.error != NoError)
                return failWith(r);
        }
        m_keysPending = true;
    }
    return addAsStored(0, 0);
}

ErrorCode ServerFile::addAsStored(qint64 row, qint64 change)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const FileDecl& d = decl();
    if (ErrorCode err = writable(m_file.buffer); err != NoError)
        return err;
    if (row > 0 && m_streaming && m_route == &m_link)
        return copyRow(row, change);
    QByteArrayList cols;
    std::vector<QByteArray> values;
    std::vector<std::pair<int, QString>> sealed;
    if (row > 0) {
        cols << "\"_id\""
             << "\"_change\"";
        values.push_back(QByteArray::number(row));
        values.push_back(QByteArray::number(change));
    }
    for (size_t f = 0; f < d.fields.size(); ++f) {
        cols << q(d.fields[f].name);
        const QVariant v = m_form.storedValue(m_file.buffer, int(f));
        if (d.fields[f].secret)
            sealed.emplace_back(int(f), v.toString());
        values.push_back(valueText(v));
    }
    for (size_t m = 0; m < d.memos.size(); ++m) {
        cols << q(d.memos[m].name);
        values.push_back(m_file.buffer.memo(int(m)).toUtf8());
    }
    for (int f : keyTextFields(d)) {
        cols << q(keyColumn(d.fields[size_t(f)].name));
        values.push_back(keyText(m_file.buffer.text(f)).toUtf8());
    }
    if (const SearchSource* s = searchSourceOf(d); s && !m_searchMissing) {
        cols << q(SearchColumn);
        values.push_back(searchValue(*s, d, m_file.buffer));
    }
    QByteArrayList marks;
    for (size_t i = 1; i <= values.size(); ++i)
        marks << "$" + QByteArray::number(int(i));
    ServerResult r;
    if (ErrorCode err = write("INSERT INTO " + table() + '(' + cols.join(',') + ") VALUES(" +
                                  marks.join(',') + ") RETURNING \"_id\"",
                              values, &r);
        err != NoError)
        return err;
    m_form.keepSealed(m_file.buffer, sealed);
    wrote();
    m_file.current.row = r.number(0, 0);
    m_file.current.key = m_seqKey >= 0 ? m_seqKey : -1;
    m_file.current.values =
        m_seqKey >= 0 ? m_form.keyValuesOf(m_file.buffer, m_seqKey) : QVariantList{};
    m_currentChange = change;
    keepAsRead();
    return fail(NoError);
}

ErrorCode ServerFile::put()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    Position& current = m_file.current;
    if (!current.isValid())
        return fail(RecordNotAvailable, QStringLiteral("no current record"));
    const FileDecl& d = decl();
    RecordBuffer& buffer = m_file.buffer;
    const bool watched = m_watchedRow == current.row && m_watchedRow != 0;
    const RecordBuffer* before = recordAsRead();
    std::vector<int> fields;
    for (size_t f = 0; f < d.fields.size(); ++f)
        if (!before || !before->sameField(int(f), buffer))
            fields.push_back(int(f));
    if (ErrorCode err = writable(buffer, &fields); err != NoError)
        return err;
    const std::vector<int> keyTexts = keyTextFields(d);
    QByteArrayList sets;
    std::vector<QByteArray> values;
    std::vector<std::pair<int, QString>> sealed;
    auto param = [&](const QByteArray& v) {
        values.push_back(v);
        return "$" + QByteArray::number(int(values.size()));
    };
    for (int f : fields) {
        const QVariant v = m_form.storedValue(buffer, f);
        if (d.fields[size_t(f)].secret)
            sealed.emplace_back(f, v.toString());
        sets << q(d.fields[size_t(f)].name) + '=' + param(valueText(v));
        if (std::find(keyTexts.begin(), keyTexts.end(), f) != keyTexts.end())
            sets << q(keyColumn(d.fields[size_t(f)].name)) + '=' +
                        param(keyText(v.toString()).toUtf8());
    }
    bool searchedChanged = false;
    for (int f : fields)
        searchedChanged = searchedChanged || searched(d, d.fields[size_t(f)].name);
    for (size_t m = 0; m < d.memos.size(); ++m)
        if (!before || before->memo(int(m)) != buffer.memo(int(m))) {
            sets << q(d.memos[m].name) + '=' + param(buffer.memo(int(m)).toUtf8());
            searchedChanged = searchedChanged || searched(d, d.memos[m].name);
        }
    if (const SearchSource* s = searchSourceOf(d); s && searchedChanged && !m_searchMissing)
        sets << q(SearchColumn) + '=' + param(searchValue(*s, d, buffer));
    sets << "\"_change\"=\"_change\"+1";
    QByteArray sql = "UPDATE " + table() + " SET " + sets.join(',') +
                     " WHERE \"_id\"=" + param(QByteArray::number(current.row));
    if (watched)
        sql += " AND \"_change\"=" + param(QByteArray::number(m_watchedChange));
    ServerResult r;
    if (ErrorCode err = write(sql, values, &r); err != NoError)
        return err;
    wrote();
    if (r.affected() == 0) {
        m_file.asRead.reset();
        return fail(watched ? ChangedByOther : RecordNotAvailable,
                    watched ? QStringLiteral("the record was changed by another station")
                            : QStringLiteral("the record is gone"));
    }
    m_currentChange = (watched ? m_watchedChange : m_currentChange) + 1;
    useWatch(watched);
    m_form.keepSealed(buffer, sealed);
    keepAsRead();
    if (current.key >= 0)
        current.values = m_form.keyValuesOf(buffer, current.key);
    return fail(NoError);
}

ErrorCode ServerFile::remove()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const Position& current = m_file.current;
    if (!current.isValid())
        return fail(RecordNotAvailable, QStringLiteral("no current record"));
    const bool watched = m_watchedRow == current.row && m_watchedRow != 0;
    QByteArray sql = "DELETE FROM " + table() + " WHERE \"_id\"=$1";
    std::vector<QByteArray> values{QByteArray::number(current.row)};
    if (watched) {
        sql += " AND \"_change\"=$2";
        values.push_back(QByteArray::number(m_watchedChange));
    }
    ServerResult r;
    if (ErrorCode err = write(sql, values, &r); err != NoError)
        return err;
    wrote();
    m_file.asRead.reset();
    if (r.affected() == 0)
        return fail(watched ? ChangedByOther : RecordNotAvailable,
                    watched ? QStringLiteral("the record was changed by another station")
                            : QStringLiteral("the record is gone"));
    useWatch(watched);
    return fail(NoError);
}

ErrorCode ServerFile::putWithin(int key, const QVariantList& prefix, int field,
                                const RecordBuffer& value, qint64* changed)
{
    if (ErrorCode err = writable(value); err != NoError)
        return err;
    const FileDecl& d = decl();
    const QVariant stored = m_form.storedValue(value, field);
    std::vector<QByteArray> values{valueText(stored)};
    QByteArray sets = q(d.fields[size_t(field)].name) + "=$1";
    const std::vector<int> keyTexts = keyTextFields(d);
    if (std::find(keyTexts.begin(), keyTexts.end(), field) != keyTexts.end()) {
        sets += ',' + q(keyColumn(d.fields[size_t(field)].name)) + "=$2";
        values.push_back(keyText(stored.toString()).toUtf8());
    }
    if (const SearchSource* s = searchSourceOf(d); s && !m_searchMissing) {
        // Only the field's own line of each record's search text changes.
        if (const int line = searchColumnLine(*s, d.fields[size_t(field)].name); line > 0) {
            values.push_back(searchWords(value.text(field)).toUtf8());
            QByteArrayList lines;
            for (int i = 1; i <= int(s->columns.size()); ++i)
                lines << (i == line ? "$" + QByteArray::number(int(values.size())) + "::text"
                                    : "split_part(" + q(SearchColumn) + ", E'\\n', " +
                                          QByteArray::number(i) + ')');
            sets += ',' + q(SearchColumn) + "=concat_ws(E'\\n'," + lines.join(',') + ')';
        }
    }
    const int first = int(values.size()) + 1;
    bindKeyMatch(values, key, prefix, int(prefix.size()));
    ServerResult r;
    if (ErrorCode err =
            write("UPDATE " + table() + " SET " + sets + ",\"_change\"=\"_change\"+1 WHERE " +
                      keyMatch(key, int(prefix.size()), first),
                  values, &r);
        err != NoError)
        return err;
    if (changed)
        *changed = r.affected();
    wrote();
    return fail(NoError);
}

bool ServerFile::duplicate(int key)
{
    if (!isOpen())
        return false;
    const int count = int(decl().keys[size_t(key)].components.size());
    std::vector<QByteArray> values;
    for (const QVariant& v : m_form.keyValuesOf(m_file.buffer, key))
        values.push_back(valueText(v));
    values.push_back(QByteArray::number(m_file.current.row));
    ServerResult r = run("SELECT 1 FROM " + table() + " WHERE " + keyMatch(key, count, 1) +
                             " AND \"_id\" <> $" + QByteArray::number(count + 1) + " LIMIT 1",
                         values);
    return r.error == NoError && r.rows() > 0;
}

qint64 ServerFile::records()
{
    if (!isOpen())
        return 0;
    ServerResult r = run("SELECT count(*) FROM " + table());
    if (r.error != NoError) {
        failWith(r);
        return 0;
    }
    return r.number(0, 0);
}

void ServerFile::watch()
{
    m_watchPending = true;
    dropAhead();
}

// ---------------------------------------------------------------------------
// Keys, batches and whole files

// Ends a batch of the file's own connection: committed when all went well,
// else rolled back keeping the failure's text.
ErrorCode ServerFile::endBatch(ErrorCode err)
{
    if (err == NoError) {
        ServerResult c = run("COMMIT", {}, false);
        if (c.error != NoError)
            err = failWith(c);
    }
    if (err != NoError) {
        const QString text = m_file.errorText;
        run("ROLLBACK", {}, false);
        m_file.errorText = text;
    }
    m_route->inTransaction = false;
    return err;
}

// Makes the search column and its index for a file from before them and
// fills them from the records, in one transaction, reported as a conversion.
// Another station that made them meanwhile is found and left alone.
ErrorCode ServerFile::addSearch()
{
    const FileDecl& d = decl();
    reportConversion({KeyConversionProgress::Started, m_file.name, 0});
    auto finished = [&](ErrorCode err) {
        reportConversion({KeyConversionProgress::Finished, m_file.name, 100});
        return err;
    };
    ServerResult r = run("BEGIN", {}, false);
    if (r.error != NoError)
        return finished(failWith(r));
    m_route->inTransaction = true;
    auto end = [&](ErrorCode err) { return finished(endBatch(err)); };
    // Stations opening the file meanwhile wait for the whole conversion.
    r = run("SET LOCAL lock_timeout = 300000", {}, false);
    if (r.error == NoError)
        r = run("LOCK TABLE " + table() + " IN SHARE ROW EXCLUSIVE MODE", {}, false);
    if (r.error != NoError)
        return end(failWith(r));
    ServerResult has = run("SELECT count(*) FROM pg_attribute WHERE attrelid = $1::regclass AND "
                           "attname = $2 AND NOT attisdropped",
                           {table(), QByteArray(SearchColumn)});
    if (has.error != NoError)
        return end(failWith(has));
    if (has.number(0, 0) == 0) {
        r = run("ALTER TABLE " + table() + " ADD COLUMN " + q(SearchColumn) +
                    " text NOT NULL DEFAULT ''",
                {}, false);
        if (r.error != NoError)
            return end(failWith(r));
        m_searchMissing = false;
        if (ErrorCode err = fillRows(false, true, true); err != NoError)
            return end(err);
        r = run("ALTER TABLE " + table() + " ADD COLUMN " + serverWordsColumnSql(), {}, false);
        if (r.error == NoError)
            r = run(serverSearchIndexSql(d, q(schema()), q(d.table)), {}, false);
        if (r.error != NoError)
            return end(failWith(r));
    }
    m_searchMissing = false;
    return end(NoError);
}

// Fills the search column of every record from its fields, in steps of rows;
// with keys, also the key columns.
ErrorCode ServerFile::fillRows(bool keys, bool search, bool progress)
{
    const FileDecl& d = decl();
    const SearchSource* s = search ? searchSourceOf(d) : nullptr;
    const std::vector<int> keyTexts = keys ? keyTextFields(d) : std::vector<int>{};
    if (keyTexts.empty() && !s)
        return NoError;
    QByteArray cols = "\"_id\"";
    for (int f : keyTexts)
        cols += ',' + q(d.fields[size_t(f)].name);
    if (s)
        for (const char* c : s->columns)
            cols += ',' + q(c);
    qint64 total = 1;
    if (progress) {
        ServerResult n = run("SELECT count(*) FROM " + table());
        if (n.error != NoError)
            return failWith(n);
        total = std::max<qint64>(1, n.number(0, 0));
    }
    qint64 done = 0;
    qint64 last = 0;
    for (;;) {
        ServerResult rows =
            run("SELECT " + cols + " FROM " + table() +
                    " WHERE \"_id\" > $1 ORDER BY \"_id\" LIMIT " + QByteArray::number(CopyStep),
                {QByteArray::number(last)});
        if (rows.error != NoError)
            return failWith(rows);
        if (rows.rows() == 0)
            break;
        for (int i = 0; i < rows.rows(); ++i) {
            QByteArrayList sets;
            std::vector<QByteArray> values;
            for (size_t c = 0; c < keyTexts.size(); ++c) {
                values.push_back(keyText(rows.text8(i, int(c) + 1)).toUtf8());
                sets << q(keyColumn(d.fields[size_t(keyTexts[c])].name)) + "=$" +
                            QByteArray::number(int(values.size()));
            }
            if (s) {
                QStringList texts;
                for (size_t c = 0; c < s->columns.size(); ++c)
                    texts << rows.text8(i, int(keyTexts.size() + c) + 1);
                values.push_back(searchColumnText(texts).toUtf8());
                sets << q(SearchColumn) + "=$" + QByteArray::number(int(values.size()));
            }
            last = rows.number(i, 0);
            values.push_back(QByteArray::number(last));
            ServerResult u = run("UPDATE " + table() + " SET " + sets.join(',') +
                                     " WHERE \"_id\"=$" + QByteArray::number(int(values.size())),
                                 values);
            if (u.error != NoError)
                return failWith(u);
        }
        done += rows.rows();
        if (progress)
            reportConversion({KeyConversionProgress::Copying, m_file.name,
                              int(std::min<qint64>(100, done * 100 / total))});
    }
    return NoError;
}

ErrorCode ServerFile::rebuildIndexes(bool refill)
{
    const FileDecl& d = decl();
    for (const KeyDecl& k : d.keys) {
        ServerResult r = run("DROP INDEX IF EXISTS " + q(schema()) + '.' + q(k.label), {}, false);
        if (r.error != NoError)
            return failWith(r);
    }
    const bool search = searchSourceOf(d) && !m_searchMissing;
    if (search) {
        // The search column is filled anew from the records, also where
        // another program changed them without it.
        ServerResult r = run(
            "DROP INDEX IF EXISTS " + q(schema()) + '.' + q(serverSearchIndexName(d)), {}, false);
        if (r.error != NoError)
            return failWith(r);
    }
    if (ErrorCode err = fillRows(refill, search, false); err != NoError)
        return err;
    if (search) {
        ServerResult r = run(serverSearchIndexSql(d, q(schema()), q(d.table)), {}, false);
        if (r.error != NoError)
            return failWith(r);
    }
    for (const KeyDecl& k : d.keys) {
        ServerResult r = run(indexSql(d, k, table()), {}, false);
        if (r.error != NoError)
            return failWith(r);
    }
    int folding = -1;
    bool sealed = true;
    readMark(&folding, &sealed);
    ServerResult r = run(markSql(sealed), {}, false);
    return r.error != NoError ? failWith(r) : NoError;
}

ErrorCode ServerFile::build()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const bool ownBatch = !m_route->inTransaction;
    if (ownBatch) {
        ServerResult b = run("BEGIN", {}, false);
        if (b.error != NoError)
            return failWith(b);
        m_route->inTransaction = true;
    }
    int folding = -1;
    bool sealed = false;
    ErrorCode err = readMark(&folding, &sealed);
    if (err == NoError)
        err = rebuildIndexes(folding != keyFoldingVersion());
    if (ownBatch)
        err = endBatch(err);
    wrote();
    if (err == NoError)
        m_keysPending = false;
    return err == NoError ? fail(NoError) : err;
}

ErrorCode ServerFile::refillKeyColumns()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const ErrorCode err = rebuildIndexes(true);
    wrote();
    return err == NoError ? fail(NoError) : err;
}

ErrorCode ServerFile::send(int recoverSeconds)
{
    m_recoverSeconds = recoverSeconds;
    if (isOpen()) {
        run("SET lock_timeout = " + QByteArray::number(recoverSeconds * 1000), {}, false);
        m_timeoutRaised = true;
    }
    return fail(NoError);
}

ErrorCode ServerFile::stream()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    if (m_streaming || m_route != &m_link)
        return fail(NoError);
    ServerResult r = run("BEGIN", {}, false);
    if (r.error != NoError)
        return failWith(r);
    m_link.inTransaction = true;
    m_streaming = true;
    m_copyFailure = {};
    return fail(NoError);
}

// The columns of a row of a whole-file copy, in the order its values come.
QByteArray ServerFile::copyColumns() const
{
    const FileDecl& d = decl();
    QByteArray cols = columnList(-1);
    for (int f : keyTextFields(d))
        cols += ',' + q(keyColumn(d.fields[size_t(f)].name));
    if (searchSourceOf(d) && !m_searchMissing)
        cols += ',' + q(SearchColumn);
    return cols;
}

// A record of a whole-file copy in a batch is a row of one COPY: the rows go
// out in chunks with no round trip of their own, and the server takes them
// as they come. The values are those that a single added record stores.
ErrorCode ServerFile::copyRow(qint64 row, qint64 change)
{
    if (m_copyFailure.error != NoError) {
        fail(m_copyFailure.error, m_copyFailure.text);
        m_file.driverCode = m_copyFailure.driverCode;
        return m_copyFailure.error;
    }
    if (!m_copyOpen) {
        ServerResult r;
        r.result = PQexec(m_link.conn,
                          ("COPY " + table() + '(' + copyColumns() + ") FROM STDIN").constData());
        if (PQresultStatus(r.result) != PGRES_COPY_IN) {
            takeFailure(r, m_link.conn);
            return failWith(r);
        }
        m_copyOpen = true;
    }
    const FileDecl& d = decl();
    RecordBuffer& buffer = m_file.buffer;
    QByteArray& line = m_copyData;
    line += QByteArray::number(row);
    line += '\t';
    line += QByteArray::number(change);
    std::vector<std::pair<int, QString>> sealed;
    for (size_t f = 0; f < d.fields.size(); ++f) {
        const QVariant v = m_form.storedValue(buffer, int(f));
        if (d.fields[f].secret)
            sealed.emplace_back(int(f), v.toString());
        line += '\t';
        appendCopyText(line, valueText(v));
    }
    for (size_t m = 0; m < d.memos.size(); ++m) {
        line += '\t';
        appendCopyText(line, buffer.memo(int(m)).toUtf8());
    }
    for (int f : keyTextFields(d)) {
        line += '\t';
        appendCopyText(line, keyText(buffer.text(f)).toUtf8());
    }
    if (const SearchSource* s = searchSourceOf(d); s && !m_searchMissing) {
        line += '\t';
        appendCopyText(line, searchValue(*s, d, buffer));
    }
    line += '\n';
    m_form.keepSealed(buffer, sealed);
    wrote();
    m_file.asRead.reset();
    m_file.current.row = row;
    m_file.current.key = m_seqKey >= 0 ? m_seqKey : -1;
    m_file.current.values = m_seqKey >= 0 ? m_form.keyValuesOf(buffer, m_seqKey) : QVariantList{};
    m_currentChange = change;
    if (m_copyData.size() >= CopyChunk)
        return sendCopy(false);
    return fail(NoError);
}

// Hands the gathered rows to the connection. The server answers a COPY only
// when it refuses a row (or ends): anything to read ends the COPY here, so
// that a refusal is reported at once and its true text kept. A COPY ended
// without a refusal is taken up again by the next row.
ErrorCode ServerFile::sendCopy(bool end)
{
    PGconn* c = m_link.conn;
    if (!m_copyData.isEmpty()) {
        if (PQputCopyData(c, m_copyData.constData(), int(m_copyData.size())) != 1)
            end = true;
        m_copyData.clear();
    }
    if (!end) {
        pollfd p{PQsocket(c), POLLIN, 0};
        end = ::poll(&p, 1, 0) != 0;
    }
    if (!end)
        return fail(NoError);
    m_copyOpen = false;
    if (PQputCopyEnd(c, nullptr) == 1)
        PQflush(c);
    ServerResult outcome;
    while (PGresult* r = PQgetResult(c)) {
        if (!outcome.result && PQresultStatus(r) != PGRES_COMMAND_OK) {
            outcome.result = r;
            takeFailure(outcome, c);
        } else {
            PQclear(r);
        }
    }
    if (outcome.error == NoError && PQstatus(c) != CONNECTION_OK)
        takeFailure(outcome, c);
    if (outcome.error == NoError)
        return fail(NoError);
    m_copyFailure = {outcome.error, outcome.text, outcome.driverCode, outcome.state};
    return failWith(outcome);
}

ErrorCode ServerFile::endCopy()
{
    return m_copyOpen ? sendCopy(true) : m_copyFailure.error;
}

ErrorCode ServerFile::flush()
{
    if (!isOpen() || !m_streaming)
        return fail(NoError);
    // A copy the server refused takes the whole batch back, with its reason.
    if (endCopy() != NoError) {
        const Failure why = m_copyFailure;
        m_streaming = false;
        m_copyFailure = {};
        m_copyData.clear();
        runOn(m_link, "ROLLBACK", {}, false);
        m_link.inTransaction = false;
        fail(why.error, why.text);
        m_file.driverCode = why.driverCode;
        return why.error;
    }
    m_streaming = false;
    // Rows copied with their own numbers: the row sequence continues after them.
    run("SELECT setval(pg_get_serial_sequence($1, '_id'), greatest(1, (SELECT max(\"_id\") FROM " +
            table() + ")))",
        {table()}, false);
    ServerResult r = run("COMMIT", {}, false);
    m_link.inTransaction = false;
    if (r.error != NoError) {
        run("ROLLBACK", {}, false);
        return failWith(r);
    }
    return fail(NoError);
}

ErrorCode ServerFile::copyTo(const QString& targetPath)
{
    // The copy is an ordinary file of the data folder's kind, read from one
    // snapshot of the server's table while other stations write.
    const bool wasOpen = isOpen();
    if (!wasOpen)
        if (ErrorCode err = open(SharedReadWrite); err != NoError && err != KeysMustBeRebuilt)
            return err;
    struct CloseAfter
    {
        ServerFile* f;
        bool close;
        ~CloseAfter()
        {
            if (close)
                f->close();
        }
    } closeAfter{this, !wasOpen};
    ErrorCode error = NoError;
    QString text;
    PGconn* c = ServerStore::acquire(&error, &text);
    if (!c)
        return fail(error, text);
    ServerLink snapshot{c, {}, true};
    struct Release
    {
        PGconn* c;
        ~Release() { ServerStore::release(c); }
    } release{c};
    ServerResult begin =
        runOn(snapshot, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, false);
    if (begin.error != NoError)
        return failWith(begin);
    const QString temp = targetPath + QStringLiteral(".copying");
    QFile::remove(temp);
    // The copy is a file of the data folder, made through that store.
    FileState copy(decl(), temp);
    const std::unique_ptr<FileStore> target = makeStore(copy, false);
    if (ErrorCode err = target->create(); err != NoError)
        return fail(err, copy.errorText);
    auto failTarget = [&](ErrorCode err, const QString& why) {
        target->close();
        QFile::remove(temp);
        return fail(err, why);
    };
    if (target->open(SharedReadWrite) != NoError || target->stream() != NoError)
        return failTarget(copy.error, copy.errorText);
    ServerLink* saved = m_route;
    m_route = &snapshot;
    qint64 last = 0;
    ErrorCode err = NoError;
    for (;;) {
        ServerResult rows =
            run("SELECT " + columnList(-1) + " FROM " + table() +
                    " WHERE \"_id\" > $1 ORDER BY \"_id\" LIMIT " + QByteArray::number(CopyStep),
                {QByteArray::number(last)});
        if (rows.error != NoError) {
            err = failWith(rows);
            break;
        }
        if (rows.rows() == 0)
            break;
        for (int i = 0; i < rows.rows() && err == NoError; ++i) {
            const Row r = readRow(rows, i, -1);
            copy.buffer = *r.record;
            if (target->addAsStored(r.row, r.change) != NoError)
                err = fail(copy.error, copy.errorText);
            last = r.row;
        }
        if (err != NoError)
            break;
    }
    m_route = saved;
    if (err != NoError)
        return failTarget(err, m_file.errorText);
    if (target->flush() != NoError)
        return failTarget(copy.error, copy.errorText);
    target->close();
    QFile::remove(targetPath);
    QFile::remove(targetPath + QStringLiteral("-journal"));
    if (!QFile::rename(temp, targetPath)) {
        QFile::remove(temp);
        return fail(FileSystemError, QStringLiteral("cannot write %1").arg(targetPath));
    }
    return fail(NoError);
}

ErrorCode ServerFile::renameTo(const QString& newName)
{
    if (isOpen())
        return fail(FileSystemError, QStringLiteral("cannot rename an open file"));
    const ServerResult r = runAlone("ALTER SCHEMA " + q(schema()) + " RENAME TO " + q(newName));
    if (r.state == "3F000" || (r.error == FileNotFound && r.state.isEmpty()))
        return fail(FileNotFound, QStringLiteral("%1 not found").arg(schema()));
    if (r.error != NoError)
        return fail(FileSystemError,
                    r.state == "42P06" ? QStringLiteral("%1 exists already").arg(newName) : r.text);
    return fail(NoError);
}

ErrorCode ServerFile::renameAll(const std::vector<std::pair<QString, QString>>& names, QString* why)
{
    QByteArray sql = "BEGIN;";
    for (const auto& [from, to] : names)
        sql += " ALTER SCHEMA " + q(from) + " RENAME TO " + q(to) + ';';
    sql += " COMMIT;";
    const ServerResult r = runAlone(sql);
    if (r.error != NoError)
        *why = r.text;
    return r.error;
}

ErrorCode ServerFile::copyRowsFrom(FileStore& other, const QStringList& columns)
{
    auto* from = dynamic_cast<ServerFile*>(&other);
    if (!from)
        return fail(FileSystemError, QStringLiteral("only files on the server copy so"));
    ServerFile& source = *from;
    if (!m_inTransaction || source.m_route != m_route)
        return fail(FileSystemError, QStringLiteral("the copy needs one transaction"));
    const QByteArray list = columns.join(u',').toUtf8();
    ServerResult r = run("INSERT INTO " + table() + '(' + list + ") SELECT " + list + " FROM " +
                             source.table() + " ORDER BY \"_id\"",
                         {}, false);
    if (r.error != NoError)
        return failWith(r);
    run("SELECT setval(pg_get_serial_sequence($1, '_id'), greatest(1, (SELECT max(\"_id\") FROM " +
            table() + ")))",
        {table()}, false);
    wrote();
    return fail(NoError);
}

ErrorCode ServerFile::replace(FileStore& source)
{
    if (!dynamic_cast<ServerFile*>(&source))
        return fail(FileSystemError, QStringLiteral("only files on the server are replaced so"));
    const QString oldName = source.name();
    if (!m_inTransaction)
        return fail(FileSystemError, QStringLiteral("the replacement needs a transaction"));
    ServerResult r = run("DROP SCHEMA " + q(oldName) + " CASCADE; ALTER SCHEMA " + q(schema()) +
                             " RENAME TO " + q(oldName),
                         {}, false);
    if (r.error != NoError)
        return failWith(r);
    return fail(NoError);
}

ErrorCode ServerFile::removeFile()
{
    if (isOpen())
        return fail(FileSystemError, QStringLiteral("cannot remove an open file"));
    const ServerResult r = runAlone("DROP SCHEMA " + q(schema()) + " CASCADE");
    if (r.error == FileNotFound && r.state.isEmpty())
        return fail(FileNotFound, r.text); // no database yet
    if (r.error != NoError)
        return fail(r.state == "3F000" ? FileNotFound : FileSystemError, r.text);
    return fail(NoError);
}

// ---------------------------------------------------------------------------
// Transactions

void ServerFile::enterTransaction(ServerLink* link)
{
    m_route = link;
    dropAhead();
    m_inTransaction = true;
    m_txWatchUsed = false;
}

void ServerFile::leaveTransaction(bool committed)
{
    if (!committed) {
        if (m_txWatchUsed) {
            m_watchedRow = m_txWatchedRow;
            m_watchedChange = m_txWatchedChange;
        }
        m_file.asRead.reset();
    }
    m_inTransaction = false;
    m_txWatchUsed = false;
    m_route = &m_link;
    dropAhead();
}

// One server transaction over every file: the tables are locked against
// other writers in the same order as files are, waiting at most the
// time-out, so that two transactions never wait for each other in a circle.
class ServerTransaction final : public StoreTransaction
{
public:
    ~ServerTransaction() override
    {
        if (m_link)
            rollback();
    }

    ErrorCode begin(int timeoutSeconds, const std::vector<FileStore*>& files) override
    {
        std::vector<ServerFile*> ordered;
        for (FileStore* f : files) {
            auto* file = dynamic_cast<ServerFile*>(f);
            if (!file)
                return failed(FileSystemError,
                              QStringLiteral("%1 is not on the server").arg(f->name()));
            ordered.push_back(file);
        }
        ErrorCode code = NoError;
        QString text;
        pg_conn* conn = ServerStore::acquire(&code, &text);
        if (!conn)
            return failed(code, text);
        auto link = std::make_unique<ServerLink>();
        link->conn = conn;
        QByteArray tables;
        for (ServerFile* f : ordered)
            tables += (tables.isEmpty() ? "" : ",") + f->table();
        const QByteArray sql = "BEGIN; SET LOCAL lock_timeout = " +
                               QByteArray::number(std::max(1, timeoutSeconds) * 1000) +
                               "; LOCK TABLE " + tables + " IN SHARE ROW EXCLUSIVE MODE";
        ServerResult r = runOn(*link, sql, {}, false);
        if (r.error != NoError) {
            failed(r.error, r.text, r.driverCode);
            ServerStore::release(conn);
            return error;
        }
        link->inTransaction = true;
        m_link = std::move(link);
        m_files = ordered;
        for (ServerFile* f : ordered)
            f->enterTransaction(m_link.get());
        return NoError;
    }

    ErrorCode commit() override
    {
        ServerResult r = runOn(*m_link, "COMMIT", {}, false);
        if (r.error != NoError) {
            failed(r.error, r.text, r.driverCode);
            release(false);
            return error;
        }
        release(true);
        return NoError;
    }

    void rollback() override
    {
        runOn(*m_link, "ROLLBACK", {}, false);
        release(false);
    }

private:
    std::unique_ptr<ServerLink> m_link;
    std::vector<ServerFile*> m_files;

    void release(bool committed)
    {
        for (ServerFile* f : m_files)
            f->leaveTransaction(committed);
        noteWrite();
        m_files.clear();
        ServerStore::release(m_link->conn);
        m_link.reset();
    }
};

std::unique_ptr<StoreTransaction> ServerFile::transaction()
{
    return std::make_unique<ServerTransaction>();
}

std::unique_ptr<FileStore> makeServerStore(FileState& file)
{
    return std::make_unique<ServerFile>(file);
}

} // namespace koral
