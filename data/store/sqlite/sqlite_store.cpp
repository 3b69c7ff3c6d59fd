// The store of files in the data folder: each file one SQLite database,
// named after its label ("NETADDR.sqlite"), holding one table with a column
// per field and memo and an index per key; PRAGMA user_version records the
// case folding that filled the key columns.

#include "data/store/sqlite/sqlite_store.h"

#include "data/store/sqlite/sqlite_repair.h"

#include "data/field_cipher.h"
#include "data/key_collation.h"
#include "data/search_index.h"
#include "data/secret_fields.h"
#include "data/sql_name.h"
#include "data/store/sqlite/sqlite_functions.h"
#include "data/store/sqlite/sqlite_key_triggers.h"
#include "data/store/sqlite/sqlite_search_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace koral {

using namespace own_columns;

namespace {

// Rows read ahead are served for at most this long; a change made by another
// process shows at the next read after that.
constexpr qint64 ReadAheadMillis = 50;
constexpr int ReadAheadMax = 32;
// The most records one read takes for steps the reader expects.
constexpr int ExpectedStepsMax = 500;

// The earlier layout's table, renamed while it is converted.
const char* const ConvertingTable = "_converting";
// Rows copied between two progress reports of a conversion.
constexpr int ConversionStep = 5000;
// How long a station waits for another one's conversion of a file.
constexpr int ConversionWaitMillis = 300000;
// PRAGMA application_id of a file whose secret fields are all sealed, by the
// earlier sealing (tied to the field) or by the current one (tied to the
// record as well): from then on a value of an earlier kind is not a password
// but a value the program did not make, and stays locked.
constexpr int SecretsSealedMark = 0x6b730001;
constexpr int RecordSealedMark = 0x6b730002;
// Records sealed between two progress reports.
constexpr int SealingStep = 5000;

// Which file a path names and in which state: its device and inode (another
// file put in its place is another file), size and time of last change (any
// write to it, a change of its layout included, tells another state). Read
// from the file's entry, never by opening it: closing a descriptor of the file
// would give up the locks this process holds on it. Empty when there is no
// such file.
QString fileEntryState(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1/%2/%3/%4.%5")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec);
}

// The files whose layout this process found right, each with the state of
// its layout then and what the check saw of it (the key triggers in place): a
// later open of a file in the same state needs no new reading and comparing
// of its schema.
struct CheckedLayout
{
    QString state;
    size_t keyTriggersSeen = 0;
};
std::map<QString, CheckedLayout>& checkedLayouts()
{
    static std::map<QString, CheckedLayout> checked;
    return checked;
}

QString foldingVersionSql(const QString& schema = QStringLiteral("main"))
{
    return QStringLiteral("PRAGMA ") + quoted(schema) + QStringLiteral(".user_version=") +
           QString::number(keyFoldingVersion());
}

// Damage that a statement meets in a file's pages (a page that does not parse,
// a key entry without its record).
bool isDamage(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT;
}

// Opening reads only the schema: a file whose schema does not read is no data
// file of ours (36), whatever the cause.
ErrorCode mapOpenError(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileLocked;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return InvalidFile;
    default:
        return FileSystemError;
    }
}

// A read or write that meets damage reports 46 wherever it happens, so that
// the caller takes the file to the counted open's repair, which tells damaged
// keys from a damaged table; a sequence never just ends there.
ErrorCode mapWriteError(int rc)
{
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DuplicateKey;
    if (isDamage(rc))
        return KeysMustBeRebuilt;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileLocked;
    case SQLITE_NOTADB:
        return InvalidFile;
    default:
        return FileSystemError;
    }
}

// Moves a finished file to its name without ever replacing a file there: false
// with EEXIST when one is there already. Where the file system cannot refuse a
// replacement in the rename itself, a hard link does the same.
bool publishFile(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // A share that knows neither: a plain rename after a last look.
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

// A name for a file being made, of this process and this call alone, so that
// two stations (or two windows) making the same file never share it.
QString privateName(const QString& file, const char* what)
{
    static std::atomic<int> counter{0};
    return file + u'.' + QLatin1String(what) + u'.' + QString::number(::getpid()) + u'-' +
           QString::number(counter.fetch_add(1));
}

// Resets a statement when it goes out of scope, so that no read lock is held
// between calls (another process could not commit while one is).
struct StatementUse
{
    sqlite3_stmt* stmt;
    explicit StatementUse(sqlite3_stmt* s) : stmt(s) {}
    ~StatementUse()
    {
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

// The statements that make a file's table and keys, as SQLite keeps them in
// its schema: opening compares them with the schema to confirm the layout in
// one read.
// Fields hold the text as written; the key columns after the memos hold the
// folded text that the keys' indexes order.
QString tableSql(const FileDecl& decl, bool earlierLayout = false)
{
    QString cols = quoted(IdColumn) +
                   (earlierLayout ? QStringLiteral(" INTEGER PRIMARY KEY, ")
                                  : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT, ")) +
                   quoted(ChangeColumn) + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    for (const FieldDecl& f : decl.fields)
        cols += u',' + quoted(f.name) +
                (!isTextField(f) ? QStringLiteral(" INTEGER NOT NULL DEFAULT 0")
                 : earlierLayout ? QStringLiteral(" TEXT NOT NULL DEFAULT '' COLLATE ") +
                                       QLatin1String(KeyCollationName)
                                 : QStringLiteral(" TEXT NOT NULL DEFAULT ''"));
    for (const MemoDecl& m : decl.memos)
        cols += u',' + quoted(m.name) + QStringLiteral(" TEXT NOT NULL DEFAULT ''");
    if (!earlierLayout)
        for (int f : keyTextFields(decl))
            cols += u',' + quoted(keyColumn(decl.fields[size_t(f)].name)) +
                    QStringLiteral(" TEXT NOT NULL DEFAULT ''");
    return QStringLiteral("CREATE TABLE ") + quoted(decl.table) + u'(' + cols + u')';
}

QString indexSql(const FileDecl& decl, const KeyDecl& key, bool earlierLayout = false)
{
    QStringList kc;
    if (earlierLayout)
        for (const char* c : key.components)
            kc << quoted(c);
    else
        for (const QString& c : keyIndexColumns(decl, key))
            kc << quoted(c);
    return QStringLiteral("CREATE ") + (key.unique ? QStringLiteral("UNIQUE ") : QString()) +
           QStringLiteral("INDEX ") + quoted(key.label) + QStringLiteral(" ON ") +
           quoted(decl.table) + u'(' + kc.join(u',') + u')';
}

// Where a file's statements go: its own connection, or the connection of the
// transaction that holds it (with the file attached under a schema name).
struct Route
{
    sqlite3* db = nullptr;
    QString schema = QStringLiteral("main");
    std::map<QString, sqlite3_stmt*> statements;
    std::map<quint32, sqlite3_stmt*> sequenceStatements; // by sequence shape
    // Puts by the fields and memos they write: (field bits, memo bits and watch).
    std::map<std::pair<quint64, quint64>, sqlite3_stmt*> putStatements;

    void finalize()
    {
        for (auto& [sql, stmt] : statements)
            sqlite3_finalize(stmt);
        statements.clear();
        sequenceStatements.clear(); // the same statements, finalized above
        putStatements.clear();
    }
};

struct SequenceBound
{
    enum Kind
    {
        Start,     // nothing read yet: next reads the first, previous the last
        FromValue, // next: first with key >= values; previous: last with key <= values
        At,        // at the record (values, row): next reads after it, previous before it
        ResetAt,   // next reads the record (values, row) itself, previous the one before
    };
    Kind kind = Start;
    QVariantList values;
    qint64 row = 0;
};

struct CachedRow
{
    qint64 row;
    qint64 change;
    QVariantList keyValues;
    std::shared_ptr<const RecordBuffer> record; // shared with the record as read
};

class SqliteStore final : public FileStore
{
public:
    explicit SqliteStore(FileState& file) : FileStore(file) {}
    ~SqliteStore() override { close(); }

    QString path() const override;
    bool exists() const override;
    bool isOpen() const override { return own != nullptr; }
    ErrorCode open(int mode) override;
    ErrorCode close() override;
    ErrorCode create() override;
    ErrorCode set(int key, bool fromBuffer) override;
    ErrorCode setPrefix(const QVariantList& prefix) override;
    ErrorCode setPhysical() override;
    ErrorCode get(int key) override;
    ErrorCode reset(const Position& position) override;
    void expectSteps(int count) override
    {
        // A whole page in one read, however tall the list.
        aheadBatch = std::clamp(count, 1, ExpectedStepsMax);
    }
    ErrorCode reget(const Position& position) override;
    ErrorCode add(bool append) override;
    ErrorCode put() override;
    ErrorCode remove() override;
    ErrorCode putWithin(int key, const QVariantList& prefix, int field, const RecordBuffer& value,
                        qint64* changed) override;
    bool duplicate(int key) override;
    qint64 records() override;
    void watch() override;
    qint64 currentChange() const override { return changeRead; }
    ErrorCode addAsStored(qint64 row, qint64 change) override;
    ErrorCode build() override;
    ErrorCode refillKeyColumns() override;
    ErrorCode send(int recoverSeconds) override;
    ErrorCode stream() override;
    ErrorCode flush() override;
    ErrorCode copyTo(const QString& target) override;
    ErrorCode renameTo(const QString& newName) override;
    ErrorCode removeFile() override;
    ErrorCode copyRowsFrom(FileStore& source, const QStringList& columns) override;
    ErrorCode replace(FileStore& source) override;
    void discard() override;
    qint64 copyAllFrom(FileStore& source, const QStringList& columns, qint64 total,
                       const std::function<void(int)>& progress) override;
    bool keepsKeysWhole() const override { return false; }
    QString stateMark() const override { return sqlite_repair::fileState(path()); }
    bool keysIntact(bool fresh, QString* why, bool* locked) override
    {
        const QString file = path();
        const QString state = sqlite_repair::fileState(file);
        if (!fresh && !state.isEmpty() &&
            (state == verifiedState || sqlite_repair::keysCheckedBefore(file))) {
            if (locked)
                *locked = false;
            verifiedState = state;
            keepVerdictMark();
            return true;
        }
        const bool intact = fresh || !own ? sqlite_repair::keysIntact(file, decl(), why)
                                          : sqlite_repair::keysIntact(own, decl(), why, locked);
        verifiedState = intact ? state : QString();
        if (intact)
            keepVerdictMark();
        return intact;
    }
    bool tableReadable(QString* why) override
    {
        return sqlite_repair::tableReadable(path(), decl(), why);
    }
    bool checkWhole(QString* why) override { return sqlite_repair::checkWhole(path(), why); }
    ErrorState rebuildFromRecords() override
    {
        return sqlite_repair::rebuildByCopy(path(), decl());
    }
    std::unique_ptr<StoreTransaction> transaction() override;

    ErrorCode failSql(sqlite3* db, ErrorCode code); // code, with SQLite's code and text

    sqlite3* own = nullptr;
    Route ownRoute;
    Route* route = &ownRoute;
    Route txRoute;
    int recoverSeconds = 0;
    bool streaming = false;
    bool keysPending = false;   // appends have left the keys to build()
    size_t keyTriggersSeen = 0; // by the last layout check
    // The state of the file whose keys a probe found intact, here or (by its
    // mark) in an earlier process, carried on through this process's own
    // committed writes; empty when not known. Kept while the file is closed.
    QString verifiedState;
    qint64 changesSeen = 0; // the connection's total changes at the last write
    bool wroteInTransaction = false;
    std::optional<std::vector<KeyTrigger>> keyTriggerList;

    // The file's key triggers, made once: the layout check and the open's
    // upgrade both compare them with the schema.
    const std::vector<KeyTrigger>& fileKeyTriggers()
    {
        if (!keyTriggerList)
            keyTriggerList = keyTriggers(decl());
        return *keyTriggerList;
    }

    // Sequence state.
    int seqKey = -2;        // -2 none, -1 physical, else key index
    QVariantList seqPrefix; // equality on the first components (views)
    SequenceBound bound;

    // Watch. Inside a transaction a put that uses the watch keeps it until
    // the commit: a rollback gives it back, so that a retry checks again.
    bool watchPending = false;
    qint64 watchedRow = 0;
    qint64 watchedChange = 0;
    qint64 changeRead = 0;
    bool inTransaction = false;
    bool txWatchUsed = false;
    qint64 txWatchedRow = 0; // the watch to give back on rollback
    qint64 txWatchedChange = 0;

    // The current record as it was read or last written, so that a put
    // writes only the columns that changed; empty when not known (after a
    // rollback, or a write that found the record gone).

    // A write that used the watch ends it; inside a transaction only the
    // commit does, so the first watch used there is given back on rollback.
    void useWatch(bool watched)
    {
        if (!watched)
            return;
        if (inTransaction && !txWatchUsed) {
            txWatchUsed = true;
            txWatchedRow = watchedRow;
            txWatchedChange = watchedChange;
        }
        watchedRow = 0;
    }

    void keepAsRead()
    {
        m_file.asRead = std::make_shared<const RecordBuffer>(m_file.buffer);
        m_file.asReadRow = m_file.current.row;
    }

    // Read-ahead of the current sequence, in the direction it was read.
    std::vector<CachedRow> ahead;
    size_t aheadNext = 0;
    int aheadDirection = 0;
    quint64 aheadGeneration = 0;
    QElapsedTimer aheadClock;
    int aheadBatch = 2;

    sqlite3* db() const { return route->db; }
    QString table() const { return quoted(route->schema) + u'.' + quoted(decl().table); }

    sqlite3_stmt* prepare(const QString& sql, int* rc)
    {
        auto it = route->statements.find(sql);
        if (it != route->statements.end()) {
            *rc = SQLITE_OK;
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        *rc = sqlite3_prepare_v3(route->db, utf8.constData(), int(utf8.size()),
                                 SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (*rc != SQLITE_OK)
            return nullptr;
        route->statements.emplace(sql, stmt);
        return stmt;
    }

    // A statement kept under a fixed shape number, built once per route.
    template <typename BuildSql> sqlite3_stmt* shaped(quint32 shape, BuildSql build, int* rc)
    {
        sqlite3_stmt*& cached = route->sequenceStatements[shape];
        *rc = SQLITE_OK;
        if (!cached)
            cached = prepare(build(), rc);
        if (!cached)
            route->sequenceStatements.erase(shape);
        return cached;
    }

    void dropAhead()
    {
        ahead.clear();
        aheadNext = 0;
        aheadDirection = 0;
        aheadBatch = 2;
    }

    // The columns a read selects: row, change counter, fields, memos, and
    // for a key the columns of its index (the key values as the key holds them).
    QString columnList(int key) const
    {
        const FileDecl& d = decl();
        QString cols = quoted(IdColumn) + u',' + quoted(ChangeColumn);
        for (const FieldDecl& f : d.fields)
            cols += u',' + quoted(f.name);
        for (const MemoDecl& m : d.memos)
            cols += u',' + quoted(m.name);
        if (key >= 0)
            for (const QString& c : keyIndexColumns(d, d.keys[size_t(key)]))
                cols += u',' + quoted(c);
        return cols;
    }

    static void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
    {
        if (v.userType() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(stmt, index, v.toLongLong());
        }
    }

    // Records whose first components of a key equal given values, as keys
    // compare them: the one condition that every match on a key prefix is
    // built from (sequences within a prefix, set-based changes). The values
    // are bound by bindKeyMatch(), which folds the texts.
    QString keyMatchSql(int key, int count) const
    {
        const QStringList cols = keyIndexColumns(decl(), decl().keys[size_t(key)]);
        QStringList where;
        for (int i = 0; i < count && i < cols.size(); ++i)
            where << quoted(cols[i]) + QStringLiteral(" = ?");
        return where.join(QStringLiteral(" AND "));
    }

    // A write of a field: its column and, where a key holds the field, its key
    // column, so that the two never differ; bindAssign() binds the value as
    // stored (a text, or a number in units). Every UPDATE of fields is built
    // from these.
    QString assignSql(int field) const
    {
        const char* name = decl().fields[size_t(field)].name;
        QString sql = quoted(name) + QStringLiteral("=?");
        if (std::find(m_form.keyTexts.begin(), m_form.keyTexts.end(), field) !=
            m_form.keyTexts.end())
            sql += u',' + quoted(keyColumn(name)) + QStringLiteral("=?");
        return sql;
    }

    int bindAssign(sqlite3_stmt* stmt, int first, int field, const QVariant& stored) const
    {
        int i = first;
        bindValue(stmt, i++, stored);
        if (std::find(m_form.keyTexts.begin(), m_form.keyTexts.end(), field) !=
            m_form.keyTexts.end())
            bindValue(stmt, i++, keyText(stored.toString()));
        return i;
    }

    int bindKeyMatch(sqlite3_stmt* stmt, int first, int key, const QVariantList& values,
                     int count) const
    {
        if (count <= 0)
            return first;
        const std::vector<int> fields = m_form.keyFields(key);
        int i = first;
        for (int c = 0; c < count && c < int(fields.size()); ++c) {
            const QVariant& v = values[c];
            bindValue(stmt, i++,
                      isTextField(decl().fields[size_t(fields[size_t(c)])])
                          ? QVariant(keyText(v.toString()))
                          : v);
        }
        return i;
    }

    CachedRow readRow(sqlite3_stmt* stmt, int key) const
    {
        const FileDecl& d = decl();
        auto record = std::make_shared<RecordBuffer>(d);
        CachedRow r{sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), {}, record};
        RecordBuffer& b = *record;
        for (size_t i = 0; i < d.fields.size(); ++i) {
            const int col = int(i) + 2;
            const FieldDecl& f = d.fields[i];
            if (isTextField(f)) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
                if (text && f.secret)
                    SecretFields::keep(b, int(i),
                                       QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)));
                else if (text)
                    b.setText(int(i), QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)));
            } else if (f.type == FieldType::Decimal) {
                b.setDecimalUnits(int(i), sqlite3_column_int64(stmt, col));
            } else {
                b.setLong(int(i), sqlite3_column_int64(stmt, col));
            }
        }
        m_form.sealing.open(b);
        for (size_t i = 0; i < d.memos.size(); ++i) {
            const int col = int(d.fields.size() + i) + 2;
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
            if (text && *text)
                b.setMemo(int(i), QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)));
        }
        if (key >= 0) {
            int col = int(d.fields.size() + d.memos.size()) + 2;
            for (int f : m_form.keyFields(key)) {
                if (isTextField(d.fields[size_t(f)]))
                    r.keyValues.push_back(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                        sqlite3_column_bytes(stmt, col)));
                else
                    r.keyValues.push_back(qint64(sqlite3_column_int64(stmt, col)));
                ++col;
            }
        }
        return r;
    }

    void loadRow(const CachedRow& r)
    {
        m_file.buffer = *r.record;
        m_file.asRead = r.record;
        m_file.asReadRow = r.row;
        m_file.current.key = seqKey >= 0 ? seqKey : -1;
        m_file.current.row = r.row;
        m_file.current.values = r.keyValues;
        changeRead = r.change;
        if (watchPending) {
            watchPending = false;
            watchedRow = r.row;
            watchedChange = r.change;
        }
    }

    static QString placeholders(int n)
    {
        QStringList p;
        for (int i = 0; i < n; ++i)
            p << QStringLiteral("?");
        return n == 1 ? p[0] : u'(' + p.join(u',') + u')';
    }

    static QString columns(const QStringList& comps, int from)
    {
        QStringList cols;
        for (int i = from; i < comps.size(); ++i)
            cols << quoted(comps[i]);
        return cols.size() == 1 ? cols[0] : u'(' + cols.join(u',') + u')';
    }

    // The parts a sequence is read in. Past a record, the rows that share its
    // key value come first (the same key, further rows: an index equality and
    // a row range), then the rows beyond that key value (an index range).
    // Written as one row-value comparison over key and row, SQLite would read
    // through every row of an equal key value before the first that passes.
    enum class Part : quint32
    {
        Whole = 0,  // from the start or from a key value
        Group = 1,  // the rest of the current key value
        Beyond = 2, // the key values after (or before) it
    };

    sqlite3_stmt* sequenceStatement(Part part, bool forward, int prefixCount, int* rc)
    {
        const bool keyed = seqKey >= 0;
        const quint32 shape = quint32(seqKey + 2) | quint32(bound.kind) << 8 |
                              quint32(forward) << 11 | quint32(prefixCount) << 12 |
                              quint32(part) << 16;
        return shaped(
            shape,
            [&] {
                const QStringList comps =
                    keyed ? keyIndexColumns(decl(), decl().keys[size_t(seqKey)]) : QStringList{};
                const int rest = prefixCount;
                QStringList where;
                if (rest > 0)
                    where << keyMatchSql(seqKey, rest);
                const int restCount = int(comps.size()) - rest;
                const QString rowOp =
                    forward ? (bound.kind == SequenceBound::ResetAt ? QStringLiteral(" >= ")
                                                                    : QStringLiteral(" > "))
                            : QStringLiteral(" < ");
                QString order;
                if (part == Part::Group || !keyed) {
                    // Ordered by the whole key as well, so that SQLite walks the
                    // key's index rather than the rows.
                    if (part == Part::Group && restCount > 0)
                        where << columns(comps, rest) + QStringLiteral(" = ") +
                                     placeholders(restCount);
                    if (bound.kind == SequenceBound::At || bound.kind == SequenceBound::ResetAt)
                        where << quoted(IdColumn) + rowOp + u'?';
                }
                if (part == Part::Whole && !keyed) {
                    order = quoted(IdColumn) + (forward ? QString() : QStringLiteral(" DESC"));
                } else {
                    if (part == Part::Beyond)
                        where << columns(comps, rest) +
                                     (forward ? QStringLiteral(" > ") : QStringLiteral(" < ")) +
                                     placeholders(restCount);
                    else if (bound.kind == SequenceBound::FromValue && restCount > 0)
                        where << columns(comps, rest) +
                                     (forward ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) +
                                     placeholders(restCount);
                    QStringList by;
                    for (const QString& c : comps)
                        by << quoted(c) + (forward ? QString() : QStringLiteral(" DESC"));
                    by << quoted(IdColumn) + (forward ? QString() : QStringLiteral(" DESC"));
                    order = by.join(u',');
                }
                // The key's own index, named: SQLite then plans the statement
                // without weighing every other key of the file.
                QString sql = QStringLiteral("SELECT ") + columnList(seqKey) +
                              QStringLiteral(" FROM ") + table();
                if (keyed)
                    sql += QStringLiteral(" INDEXED BY ") + quoted(decl().keys[seqKey].label);
                if (!where.isEmpty())
                    sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
                return sql + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ?");
            },
            rc);
    }

    ErrorCode fetchPart(Part part, bool forward, int prefixCount, int limit,
                        std::vector<CachedRow>& out)
    {
        int rc = SQLITE_OK;
        sqlite3_stmt* stmt = sequenceStatement(part, forward, prefixCount, &rc);
        if (!stmt)
            return failSql(db(), mapWriteError(rc));
        StatementUse use(stmt);
        int i = bindKeyMatch(stmt, 1, seqKey, seqPrefix, prefixCount);
        const bool keyed = seqKey >= 0;
        const bool atRow = bound.kind == SequenceBound::At || bound.kind == SequenceBound::ResetAt;
        const bool keyValues = keyed && (part == Part::Group || part == Part::Beyond ||
                                         bound.kind == SequenceBound::FromValue);
        if (keyValues)
            for (int v = prefixCount; v < bound.values.size(); ++v)
                bindValue(stmt, i++, bound.values[v]);
        if (atRow && (part == Part::Group || !keyed))
            sqlite3_bind_int64(stmt, i++, bound.row);
        sqlite3_bind_int(stmt, i, limit);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            out.push_back(readRow(stmt, seqKey));
        if (rc != SQLITE_DONE)
            return failSql(db(), mapWriteError(rc));
        return NoError;
    }

    // Reads up to limit rows of the sequence in a direction (+1 next, -1 previous).
    ErrorCode fetch(int direction, int limit, std::vector<CachedRow>& out)
    {
        const bool forward = direction > 0;
        const int keyCount = seqKey >= 0 ? int(decl().keys[seqKey].components.size()) : 0;
        const int prefixCount = seqKey >= 0 ? std::min<int>(seqPrefix.size(), keyCount) : 0;
        const bool atRow = bound.kind == SequenceBound::At || bound.kind == SequenceBound::ResetAt;
        if (seqKey < 0 || !atRow)
            return fetchPart(Part::Whole, forward, prefixCount, limit, out);
        // Under a unique key no other row shares the value: past a record the
        // group holds nothing, though a reset there still reads the record.
        const bool unique = decl().keys[seqKey].unique && prefixCount < keyCount;
        if (!unique || bound.kind == SequenceBound::ResetAt)
            if (ErrorCode err = fetchPart(Part::Group, forward, prefixCount, limit, out);
                err != NoError)
                return err;
        if (int(out.size()) < limit && prefixCount < keyCount)
            return fetchPart(Part::Beyond, forward, prefixCount, limit - int(out.size()), out);
        return NoError;
    }

    bool aheadFresh() const
    {
        return aheadGeneration == writeGeneration() && aheadClock.isValid() &&
               aheadClock.elapsed() <= ReadAheadMillis;
    }

    ErrorCode step(int direction) override
    {
        if (!isOpen())
            return fail(FileSystemError, QStringLiteral("file is not open"));
        if (seqKey == -2)
            return fail(RecordNotAvailable);
        if (aheadDirection == direction && aheadNext < ahead.size() && aheadFresh()) {
            const CachedRow& r = ahead[aheadNext++];
            loadRow(r);
            bound = {SequenceBound::At, r.keyValues, r.row};
            return fail(NoError);
        }
        // Inside a transaction every read goes to the file itself.
        const bool readAhead = route == &ownRoute && !watchPending;
        const int limit = readAhead ? aheadBatch : 1;
        std::vector<CachedRow> rows;
        if (ErrorCode err = fetch(direction, limit, rows); err != NoError)
            return err;
        if (rows.empty()) {
            dropAhead();
            return fail(RecordNotAvailable);
        }
        ahead = std::move(rows);
        aheadNext = 1;
        aheadDirection = direction;
        aheadGeneration = writeGeneration();
        aheadClock.start();
        // A first few rows, then the rest of a page, then larger steps.
        aheadBatch = aheadBatch < 20 ? 20 : ReadAheadMax;
        const CachedRow& r = ahead[0];
        loadRow(r);
        bound = {SequenceBound::At, r.keyValues, r.row};
        return fail(NoError);
    }

    ErrorCode exec(const QString& sql)
    {
        const int rc = sqlite3_exec(db(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return failSql(db(), mapWriteError(sqlite3_extended_errcode(db())));
        return NoError;
    }

    void wrote()
    {
        noteWrite();
        dropAhead();
        if (route != &ownRoute) {
            wroteInTransaction = true;
            return;
        }
        const qint64 changes = sqlite3_total_changes64(own);
        if (changes != changesSeen && sqlite3_get_autocommit(own) && !streaming)
            followOwnCommit();
        changesSeen = changes;
    }

    // After a commit of this process's own writes: the keys it found intact
    // before are still so, when nothing but that commit came between. A
    // change counter raised more than once means another station wrote as
    // well, and its next open probes again.
    void followOwnCommit()
    {
        if (verifiedState.isEmpty())
            return;
        const QString now = sqlite_repair::fileState(path());
        if (now != verifiedState)
            verifiedState = sqlite_repair::isNextState(verifiedState, now) ? now : QString();
    }

    // The verdict left with the file for later processes.
    void keepVerdictMark()
    {
        if (!verifiedState.isEmpty())
            sqlite_repair::noteKeysChecked(path(), verifiedState, int(m_form.sealing.level));
    }

    int bindRecord(sqlite3_stmt* stmt, int first,
                   std::vector<std::pair<int, QString>>* sealed) const
    {
        const RecordBuffer& b = m_file.buffer;
        const FileDecl& d = decl();
        int i = first;
        for (size_t f = 0; f < d.fields.size(); ++f) {
            const QVariant v = m_form.storedValue(b, int(f));
            if (d.fields[f].secret)
                sealed->emplace_back(int(f), v.toString());
            bindValue(stmt, i++, v);
        }
        for (size_t m = 0; m < d.memos.size(); ++m)
            bindValue(stmt, i++, b.memo(int(m)));
        for (int f : m_form.keyTexts)
            bindValue(stmt, i++, keyText(b.text(f)));
        return i;
    }

    ErrorCode insert()
    {
        int rc = 0;
        sqlite3_stmt* stmt = shaped(
            0x80000001u,
            [this] {
                const FileDecl& d = decl();
                QString cols;
                QString marks;
                for (const FieldDecl& f : d.fields) {
                    cols += quoted(f.name) + u',';
                    marks += QStringLiteral("?,");
                }
                for (const MemoDecl& m : d.memos) {
                    cols += quoted(m.name) + u',';
                    marks += QStringLiteral("?,");
                }
                for (int f : m_form.keyTexts) {
                    cols += quoted(keyColumn(d.fields[size_t(f)].name)) + u',';
                    marks += QStringLiteral("?,");
                }
                cols.chop(1);
                marks.chop(1);
                return QStringLiteral("INSERT INTO ") + table() + u'(' + cols +
                       QStringLiteral(") VALUES(") + marks + u')';
            },
            &rc);
        if (!stmt)
            return failSql(db(), mapWriteError(rc));
        if (ErrorCode err = writable(m_file.buffer); err != NoError)
            return err;
        StatementUse use(stmt);
        std::vector<std::pair<int, QString>> sealed;
        bindRecord(stmt, 1, &sealed);
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE)
            return failSql(db(), mapWriteError(sqlite3_extended_errcode(db())));
        m_form.keepSealed(m_file.buffer, sealed);
        wrote();
        m_file.current.row = sqlite3_last_insert_rowid(db());
        m_file.current.key = seqKey >= 0 ? seqKey : -1;
        m_file.current.values =
            seqKey >= 0 ? m_form.keyValuesOf(m_file.buffer, seqKey) : QVariantList{};
        changeRead = 0;
        keepAsRead();
        return fail(NoError);
    }

    // Drops or creates the indexes of every key.
    ErrorCode dropKeys()
    {
        for (const KeyDecl& k : decl().keys)
            if (ErrorCode err = exec(QStringLiteral("DROP INDEX IF EXISTS ") +
                                     quoted(route->schema) + u'.' + quoted(k.label));
                err != NoError)
                return err;
        return NoError;
    }

    ErrorCode createKeys()
    {
        for (const KeyDecl& k : decl().keys) {
            QStringList cols;
            for (const QString& c : keyIndexColumns(decl(), k))
                cols << quoted(c);
            const QString sql = QStringLiteral("CREATE ") +
                                (k.unique ? QStringLiteral("UNIQUE ") : QString()) +
                                QStringLiteral("INDEX IF NOT EXISTS ") + quoted(route->schema) +
                                u'.' + quoted(k.label) + QStringLiteral(" ON ") +
                                quoted(decl().table) + u'(' + cols.join(u',') + u')';
            if (ErrorCode err = exec(sql); err != NoError)
                return err;
        }
        return NoError;
    }

    // Fills every key column from its field where it differs, as the current
    // case folding has it, and records that folding in the file.
    ErrorCode refreshKeyColumns()
    {
        if (ErrorCode err = fillKeyColumnsWhereStale(); err != NoError)
            return err;
        return exec(foldingVersionSql(route->schema));
    }

    ErrorCode fillKeyColumnsWhereStale()
    {
        const QString refill = keyColumnsRefill(decl(), table());
        if (refill.isEmpty())
            return NoError;
        registerKeyTextFunction(db());
        return exec(refill);
    }

    // A file made before its key triggers gets them on its first read/write
    // open; rows that another tool added before then are keyed at the same
    // time. A row whose text would key it twice stays as it was.
    ErrorCode addKeyTriggers()
    {
        const std::vector<KeyTrigger>& triggers = fileKeyTriggers();
        if (keyTriggersSeen == triggers.size())
            return NoError;
        if (ErrorCode err = exec(QStringLiteral("BEGIN IMMEDIATE")); err != NoError)
            return err;
        ErrorCode err = NoError;
        for (const KeyTrigger& t : triggers) {
            sqlite3_stmt* stmt = nullptr;
            bool present = false;
            if (sqlite3_prepare_v2(own,
                                   "SELECT count(*) FROM main.sqlite_schema WHERE type = "
                                   "'trigger' AND name = ?",
                                   -1, &stmt, nullptr) == SQLITE_OK) {
                const QByteArray name = t.name.toUtf8();
                sqlite3_bind_text(stmt, 1, name.constData(), -1, SQLITE_TRANSIENT);
                present = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
            }
            sqlite3_finalize(stmt);
            if (!present && (err = exec(t.sql)) != NoError)
                break;
        }
        if (err == NoError && foldingVersion() == keyFoldingVersion() &&
            (err = fillKeyColumnsWhereStale()) == DuplicateKey)
            err = NoError;
        if (err == NoError)
            err = exec(QStringLiteral("COMMIT"));
        if (err != NoError)
            rollbackKeepingError();
        else
            keyTriggersSeen = triggers.size();
        return err;
    }

    // A searched file made before the word index gets it on its first
    // read/write open, reported as a conversion.
    ErrorCode addSearchIndex()
    {
        if (!searchSourceOf(decl()) || hasSearchIndex(own, decl()))
            return NoError;
        reportConversion({KeyConversionProgress::Started, m_file.name, 0});
        QString text;
        const int rc = createSearchIndex(
            own, decl(),
            [&](int percent) {
                reportConversion({KeyConversionProgress::Copying, m_file.name, percent});
            },
            &text);
        reportConversion({KeyConversionProgress::Finished, m_file.name, 100});
        if (rc == SQLITE_OK)
            return NoError;
        const ErrorCode err = fail(mapWriteError(rc), text);
        m_file.driverCode = rc;
        return err;
    }

    // Rolls back the open transaction of the file's own connection after a
    // failure, keeping the failure's text and SQLite code.
    void rollbackKeepingError()
    {
        if (sqlite3_get_autocommit(own))
            return;
        const QString text = m_file.errorText;
        const int driverCode = m_file.driverCode;
        sqlite3_exec(own, "ROLLBACK", nullptr, nullptr, nullptr);
        m_file.errorText = text;
        m_file.driverCode = driverCode;
    }

    // Converts a file of the earlier layout in place, in one transaction, so
    // that a crash at any point leaves the file as it was (and the next open
    // converts it again): the table moves aside, a table of the current
    // layout is filled from it in steps of rows, and the keys are built.
    ErrorCode convertEarlierLayout()
    {
        auto report = [&](KeyConversionProgress::Stage stage, int percent) {
            reportConversion({stage, m_file.name, percent});
        };
        report(KeyConversionProgress::Started, 0);
        // Another station may be converting the file: wait for it as long as
        // a conversion takes, then find the file converted.
        sqlite3_busy_timeout(own, ConversionWaitMillis);
        ErrorCode err = exec(QStringLiteral("BEGIN IMMEDIATE"));
        sqlite3_busy_timeout(own, 2000);
        bool convertedElsewhere = false;
        if (err == NoError && !schemaMatches(nullptr, true)) {
            convertedElsewhere = true;
            err = exec(QStringLiteral("ROLLBACK"));
        } else if (err == NoError) {
            err = convertInTransaction(report);
        }
        if (err == NoError && !convertedElsewhere)
            err = exec(QStringLiteral("COMMIT"));
        if (err == NoError && convertedElsewhere)
            err = checkLayout();
        if (err != NoError)
            rollbackKeepingError();
        report(KeyConversionProgress::Finished, 100);
        return err;
    }

    template <typename Report> ErrorCode convertInTransaction(Report& report)
    {
        const FileDecl& d = decl();
        const QString converting = quoted(ConvertingTable);
        QStringList indexes;
        {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(own,
                                   "SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                                   "tbl_name = ? AND sql IS NOT NULL",
                                   -1, &stmt, nullptr) != SQLITE_OK)
                return failSql(own, InvalidFile);
            sqlite3_bind_text(stmt, 1, d.table, -1, SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                indexes << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
        }
        for (const QString& ix : indexes)
            if (ErrorCode err = exec(QStringLiteral("DROP INDEX main.") + quoted(ix));
                err != NoError)
                return err;
        if (ErrorCode err = exec(QStringLiteral("ALTER TABLE main.") + quoted(d.table) +
                                 QStringLiteral(" RENAME TO ") + converting);
            err != NoError)
            return err;
        if (ErrorCode err = exec(tableSql(d)); err != NoError)
            return err;
        registerKeyTextFunction(own);
        QString cols = quoted(IdColumn) + u',' + quoted(ChangeColumn);
        for (const FieldDecl& f : d.fields)
            cols += u',' + quoted(f.name);
        for (const MemoDecl& m : d.memos)
            cols += u',' + quoted(m.name);
        QString values = cols;
        for (int f : m_form.keyTexts) {
            cols += u',' + quoted(keyColumn(d.fields[size_t(f)].name));
            values += u',' + QLatin1String(KeyTextFunctionName) + u'(' +
                      quoted(d.fields[size_t(f)].name) + u')';
        }
        qint64 total = 0;
        {
            sqlite3_stmt* stmt = nullptr;
            const QByteArray sql = (QStringLiteral("SELECT count(*) FROM ") + converting).toUtf8();
            if (sqlite3_prepare_v2(own, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
                return failSql(own, InvalidFile);
            const int rc = sqlite3_step(stmt);
            total = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
            if (rc != SQLITE_ROW)
                return failSql(own, mapWriteError(sqlite3_extended_errcode(own)));
        }
        sqlite3_stmt* copy = nullptr;
        const QByteArray copySql =
            (QStringLiteral("INSERT INTO main.") + quoted(d.table) + u'(' + cols +
             QStringLiteral(") SELECT ") + values + QStringLiteral(" FROM ") + converting +
             QStringLiteral(" WHERE ") + quoted(IdColumn) + QStringLiteral(" > ? ORDER BY ") +
             quoted(IdColumn) + QStringLiteral(" LIMIT ") + QString::number(ConversionStep))
                .toUtf8();
        if (sqlite3_prepare_v2(own, copySql.constData(), -1, &copy, nullptr) != SQLITE_OK)
            return failSql(own, InvalidFile);
        qint64 copied = 0;
        qint64 last = 0; // the last row copied
        for (;;) {
            sqlite3_bind_int64(copy, 1, last);
            const int rc = sqlite3_step(copy);
            sqlite3_reset(copy);
            if (rc != SQLITE_DONE) {
                sqlite3_finalize(copy);
                return failSql(own, mapWriteError(sqlite3_extended_errcode(own)));
            }
            const int n = sqlite3_changes(own);
            if (n == 0)
                break;
            last = sqlite3_last_insert_rowid(own);
            copied += n;
            report(KeyConversionProgress::Copying, int(total > 0 ? copied * 100 / total : 100));
        }
        sqlite3_finalize(copy);
        if (ErrorCode err = exec(QStringLiteral("DROP TABLE ") + converting); err != NoError)
            return err;
        report(KeyConversionProgress::BuildingKeys, 100);
        if (ErrorCode err = createKeys(); err != NoError)
            return err;
        return exec(foldingVersionSql());
    }

    int applicationId()
    {
        sqlite3_stmt* stmt = nullptr;
        int id = 0;
        if (sqlite3_prepare_v2(own, "PRAGMA main.application_id", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            id = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return id;
    }

    // Whether a value of a secret field matches the condition on its column.
    bool anySecret(const std::function<QString(const QString&)>& condition)
    {
        QStringList any;
        for (int f : m_form.secrets)
            any << condition(quoted(decl().fields[size_t(f)].name));
        return sqliteCount(QStringLiteral("SELECT EXISTS(SELECT 1 FROM main.") +
                           quoted(decl().table) + QStringLiteral(" WHERE ") +
                           any.join(QStringLiteral(" OR ")) + u')') > 0;
    }

    // How the file holds its secret values: the current mark says it at
    // once; otherwise what the file holds says it, so that a mark taken away
    // never lets a value as typed in where sealed values are.
    // A file that holds no sealed value at all (no key was ever set up) is
    // read through once, not once for each kind of sealing.
    SecretFields::Level secretsLevel()
    {
        if (m_form.secrets.empty())
            return SecretFields::Level::Plain;
        const int mark = applicationId();
        if (mark == RecordSealedMark)
            return SecretFields::Level::Record;
        const auto record = [](const QString& c) {
            return SecretFields::looksSealedSql(c, FieldCipher::Prefix);
        };
        const auto fieldOnly = [](const QString& c) {
            return SecretFields::looksSealedSql(c, FieldCipher::FieldOnlyPrefix);
        };
        if (!anySecret([&](const QString& c) {
                return record(c) + QStringLiteral(" OR ") + fieldOnly(c);
            }))
            return mark == SecretsSealedMark ? SecretFields::Level::FieldOnly
                                             : SecretFields::Level::Plain;
        return anySecret(record) ? SecretFields::Level::Record : SecretFields::Level::FieldOnly;
    }

    // The level found by an open of the file in its present state, when one
    // left its mark.
    std::optional<SecretFields::Level> keptSecretsLevel() const
    {
        int level = -1;
        if (m_form.secrets.empty() || !sqlite_repair::keysCheckedBefore(path(), &level) ||
            level < int(SecretFields::Level::Plain) || level > int(SecretFields::Level::Record))
            return std::nullopt;
        return SecretFields::Level(level);
    }

    qint64 sqliteCount(const QString& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        qint64 n = -1;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(own, utf8.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }

    // The secret fields of a file that holds them as written (a file of an
    // earlier version), or sealed by the earlier sealing, are sealed for
    // their records on its first read/write open with the key: once, in one
    // transaction, so that a crash at any point leaves the file as it was and
    // the next open seals it again. The file's mark says it is done. The
    // upgrade's progress window follows it as a conversion.
    // The level as the open found it is in sealing.level.
    ErrorCode sealPlainSecrets()
    {
        if (m_form.secrets.empty() || applicationId() == RecordSealedMark)
            return NoError;
        // A file that cannot be written (read-only media) is read as it is.
        if (!FieldCipher::hasKey() || sqlite3_db_readonly(own, "main") == 1)
            return NoError;
        sqlite3_busy_timeout(own, ConversionWaitMillis);
        ErrorCode err = exec(QStringLiteral("BEGIN IMMEDIATE"));
        sqlite3_busy_timeout(own, 2000);
        if (err != NoError)
            return err;
        // Another station may have sealed it meanwhile.
        m_form.sealing.level = secretsLevel();
        QStringList upgrade;
        for (int f : m_form.secrets) {
            const QString c = quoted(decl().fields[size_t(f)].name);
            upgrade << (m_form.sealing.level == SecretFields::Level::Plain
                            ? c + QStringLiteral(" <> ''")
                            : SecretFields::looksSealedSql(c, FieldCipher::FieldOnlyPrefix));
        }
        const QString where = m_form.sealing.level == SecretFields::Level::Record
                                  ? QStringLiteral("0")
                                  : u'(' + upgrade.join(QStringLiteral(" OR ")) + u')';
        bool reported = false;
        auto report = [&](KeyConversionProgress::Stage stage, int percent) {
            reportConversion({stage, m_file.name, percent});
        };
        err = sealInTransaction(where, [&](qint64 done, qint64 total) {
            if (!reported) {
                reported = true;
                report(KeyConversionProgress::Started, 0);
            }
            report(KeyConversionProgress::Copying, int(total > 0 ? done * 100 / total : 100));
        });
        if (err == NoError)
            err = exec(QStringLiteral("PRAGMA main.application_id=") +
                       QString::number(RecordSealedMark));
        if (err == NoError)
            err = exec(QStringLiteral("COMMIT"));
        if (err != NoError)
            rollbackKeepingError();
        if (reported)
            report(KeyConversionProgress::Finished, 100);
        if (err == NoError)
            m_form.sealing.level = SecretFields::Level::Record;
        return err;
    }

    template <typename Report> ErrorCode sealInTransaction(const QString& where, Report progress)
    {
        const FileDecl& d = decl();
        auto query = [&](const QString& sql, sqlite3_stmt** stmt) {
            const QByteArray utf8 = sql.toUtf8();
            return sqlite3_prepare_v2(own, utf8.constData(), -1, stmt, nullptr) == SQLITE_OK;
        };
        const QString from =
            QStringLiteral(" FROM main.") + quoted(d.table) + QStringLiteral(" WHERE ") + where;
        sqlite3_stmt* count = nullptr;
        if (!query(QStringLiteral("SELECT count(*)") + from, &count))
            return failSql(own, InvalidFile);
        const int crc = sqlite3_step(count);
        const qint64 total = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        if (crc != SQLITE_ROW)
            return failSql(own, mapWriteError(sqlite3_extended_errcode(own)));
        if (total == 0)
            return NoError;
        QString cols = quoted(IdColumn);
        QString sets;
        for (int f : m_form.secrets) {
            cols += u',' + quoted(d.fields[size_t(f)].name);
            sets += quoted(d.fields[size_t(f)].name) + QStringLiteral("=?,");
        }
        for (int f : m_form.sealing.identityFields())
            cols += u',' + quoted(d.fields[size_t(f)].name);
        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* update = nullptr;
        if (!query(QStringLiteral("SELECT ") + cols + from + QStringLiteral(" AND ") +
                       quoted(IdColumn) + QStringLiteral(" > ? ORDER BY ") + quoted(IdColumn) +
                       QStringLiteral(" LIMIT ") + QString::number(SealingStep),
                   &select) ||
            !query(QStringLiteral("UPDATE main.") + quoted(d.table) + QStringLiteral(" SET ") +
                       sets + quoted(ChangeColumn) + u'=' + quoted(ChangeColumn) +
                       QStringLiteral("+1 WHERE ") + quoted(IdColumn) + QStringLiteral("=?"),
                   &update)) {
            sqlite3_finalize(select);
            return failSql(own, InvalidFile);
        }
        struct Row
        {
            qint64 id;
            QStringList values;
            QStringList identity;
        };
        qint64 done = 0;
        qint64 last = 0;
        ErrorCode err = NoError;
        while (err == NoError) {
            std::vector<Row> rows;
            sqlite3_bind_int64(select, 1, last);
            int rc;
            while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
                Row r{sqlite3_column_int64(select, 0), {}, {}};
                for (int c = 1; c <= int(m_form.secrets.size()); ++c)
                    r.values << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(select, c)),
                        sqlite3_column_bytes(select, c));
                int c = int(m_form.secrets.size());
                for (int f : m_form.sealing.identityFields()) {
                    ++c;
                    r.identity << (isTextField(d.fields[size_t(f)])
                                       ? QString::fromUtf8(reinterpret_cast<const char*>(
                                                               sqlite3_column_text(select, c)),
                                                           sqlite3_column_bytes(select, c))
                                       : QString::number(sqlite3_column_int64(select, c)));
                }
                rows.push_back(std::move(r));
            }
            sqlite3_reset(select);
            if (rc != SQLITE_DONE) {
                err = failSql(own, mapWriteError(sqlite3_extended_errcode(own)));
                break;
            }
            if (rows.empty())
                break;
            for (const Row& r : rows) {
                for (int c = 0; c < int(m_form.secrets.size()); ++c) {
                    const QString& v = r.values[c];
                    const std::optional<QString> upgraded =
                        m_form.sealing.upgraded(v, m_form.secrets[size_t(c)], r.identity);
                    const QString stored = upgraded.value_or(QString());
                    if (!upgraded || stored.isEmpty() != v.isEmpty()) {
                        err = fail(FileSystemError,
                                   QStringLiteral("the key for access details is missing"));
                        break;
                    }
                    bindValue(update, c + 1, stored);
                }
                if (err != NoError)
                    break;
                sqlite3_bind_int64(update, int(m_form.secrets.size()) + 1, r.id);
                const int urc = sqlite3_step(update);
                sqlite3_reset(update);
                if (urc != SQLITE_DONE) {
                    err = failSql(own, mapWriteError(sqlite3_extended_errcode(own)));
                    break;
                }
                last = r.id;
            }
            done += qint64(rows.size());
            if (err == NoError)
                progress(done, total);
        }
        sqlite3_finalize(select);
        sqlite3_finalize(update);
        return err;
    }

    // Compares the file's table and indexes with the declaration: the schema
    // holds exactly the statements of the declaration. A file of the earlier
    // layout (the keys collated in place, before key columns) matches its own
    // statements, with any of its keys missing (an append left them to build).
    // Beside them only what SQLite keeps for itself may be there (its
    // autoindexes, sequence and statistics tables, all named "sqlite_...");
    // anything else, a trigger, a view, another table or an index of one, was
    // not made by the program and is named in *foreign.
    bool schemaMatches(QString* foreign, bool earlierLayout = false)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(own, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1,
                               &stmt, nullptr) != SQLITE_OK)
            return false;
        const FileDecl& d = decl();
        const QString table = QString::fromLatin1(d.table);
        SearchIndexLayout searchIndex(d);
        const std::vector<KeyTrigger>& triggers = fileKeyTriggers();
        keyTriggersSeen = 0;
        std::map<QString, QString> want{
            {QStringLiteral("table:") + table.toUpper(), tableSql(d, earlierLayout)}};
        for (const KeyDecl& k : d.keys)
            want.emplace(QStringLiteral("index:") + QString::fromLatin1(k.label).toUpper(),
                         indexSql(d, k, earlierLayout));
        auto text = [&](int col) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)));
        };
        size_t seen = 0;
        bool same = true;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString type = text(0);
            const QString name = text(1);
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            // The word index: its table, its triggers and SQLite's storage for it.
            if (searchIndex.accepts(type, name, text(2), text(3)))
                continue;
            // The key triggers, each exactly as made; a file made before them
            // gets them on open.
            if (type == u"trigger" && std::any_of(triggers.begin(), triggers.end(), [&](auto& t) {
                    return name.compare(t.name, Qt::CaseInsensitive) == 0 && t.sql == text(3);
                })) {
                ++keyTriggersSeen;
                continue;
            }
            if ((type != u"table" && type != u"index") ||
                text(2).compare(table, Qt::CaseInsensitive) != 0) {
                if (foreign)
                    *foreign = type + u' ' + name;
                same = false;
                break;
            }
            auto it = want.find(type + u':' + name.toUpper());
            same =
                same && it != want.end() && sqlite3_column_text(stmt, 3) && it->second == text(3);
            ++seen;
        }
        sqlite3_finalize(stmt);
        if (same && !searchIndex.wholeOrNone()) {
            if (foreign)
                *foreign = QStringLiteral("word index in part");
            same = false;
        }
        return same && (seen == want.size() || (earlierLayout && seen > 0));
    }

    // The folding version that built the key columns.
    int foldingVersion()
    {
        sqlite3_stmt* stmt = nullptr;
        int version = -1;
        const QByteArray sql =
            (QStringLiteral("PRAGMA ") + quoted(route->schema) + QStringLiteral(".user_version"))
                .toUtf8();
        if (sqlite3_prepare_v2(db(), sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return version;
    }

    // A file of the earlier layout, which open converts, sets *earlierLayout
    // (without it, the file's layout differs).
    ErrorCode checkLayout(bool* earlierLayout = nullptr)
    {
        const FileDecl& d = decl();
        QString foreign;
        if (schemaMatches(&foreign))
            return NoError;
        if (!foreign.isEmpty())
            return fail(
                LayoutDiffers,
                QStringLiteral("the file holds the %1, which is not of its layout").arg(foreign));
        if (schemaMatches(nullptr, true)) {
            if (!earlierLayout)
                return fail(LayoutDiffers,
                            QStringLiteral("the file's keys are of the earlier layout"));
            *earlierLayout = true;
            return NoError;
        }
        int rc = 0;
        // Reading the schema is the first access to the file: it tells a file
        // that is not a database (36) and a lock (32) apart from a layout.
        sqlite3_stmt* stmt = nullptr;
        const QString sql =
            QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?)");
        rc = sqlite3_prepare_v2(own, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            const int ext = sqlite3_extended_errcode(own);
            return failSql(own, mapOpenError(ext));
        }
        const QByteArray tableName = QByteArray(d.table);
        sqlite3_bind_text(stmt, 1, tableName.constData(), -1, SQLITE_TRANSIENT);
        QStringList names;
        QStringList types;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            types << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)))
                         .toUpper();
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return failSql(own, mapOpenError(sqlite3_extended_errcode(own)));
        if (names.isEmpty())
            return fail(InvalidFile,
                        QStringLiteral("the file holds no table %1").arg(QLatin1String(d.table)));
        QStringList wantNames{QLatin1String(IdColumn), QLatin1String(ChangeColumn)};
        QStringList wantTypes{QStringLiteral("INTEGER"), QStringLiteral("INTEGER")};
        for (const FieldDecl& f : d.fields) {
            wantNames << QLatin1String(f.name);
            wantTypes << (isTextField(f) ? QStringLiteral("TEXT") : QStringLiteral("INTEGER"));
        }
        for (const MemoDecl& m : d.memos) {
            wantNames << QLatin1String(m.name);
            wantTypes << QStringLiteral("TEXT");
        }
        for (int f : m_form.keyTexts) {
            wantNames << keyColumn(d.fields[size_t(f)].name);
            wantTypes << QStringLiteral("TEXT");
        }
        if (names.size() != wantNames.size())
            return fail(LayoutDiffers, QStringLiteral("the file has %1 columns, the layout %2")
                                           .arg(names.size())
                                           .arg(wantNames.size()));
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(wantNames[i], Qt::CaseInsensitive) != 0 ||
                types[i] != wantTypes[i])
                return fail(LayoutDiffers,
                            QStringLiteral("column %1 is %2 %3, the layout has %4 %5")
                                .arg(i)
                                .arg(names[i], types[i], wantNames[i], wantTypes[i]));

        // Keys: every declared key must be there with its components and
        // uniqueness; no other key may be.
        struct Index
        {
            QString name;
            bool unique;
            QStringList columns;
        };
        std::vector<Index> indexes;
        rc = sqlite3_prepare_v2(own, "SELECT name, \"unique\", origin FROM pragma_index_list(?)",
                                -1, &stmt, nullptr);
        if (rc != SQLITE_OK)
            return failSql(own, mapOpenError(rc));
        sqlite3_bind_text(stmt, 1, tableName.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString origin =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
            if (origin != u"c")
                continue; // indexes SQLite makes for itself
            indexes.push_back(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                 sqlite3_column_int(stmt, 1) != 0,
                 {}});
        }
        sqlite3_finalize(stmt);
        for (Index& ix : indexes) {
            rc = sqlite3_prepare_v2(own, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", -1,
                                    &stmt, nullptr);
            if (rc != SQLITE_OK)
                return failSql(own, mapOpenError(rc));
            const QByteArray n = ix.name.toUtf8();
            sqlite3_bind_text(stmt, 1, n.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                ix.columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
        }
        bool missing = false;
        for (const KeyDecl& k : d.keys) {
            auto it = std::find_if(indexes.begin(), indexes.end(), [&](const Index& ix) {
                return ix.name.compare(QLatin1String(k.label), Qt::CaseInsensitive) == 0;
            });
            if (it == indexes.end()) {
                missing = true;
                continue;
            }
            const QStringList want = keyIndexColumns(d, k);
            if (it->unique != k.unique ||
                it->columns.join(u',').compare(want.join(u','), Qt::CaseInsensitive) != 0)
                return fail(LayoutDiffers,
                            QStringLiteral("key %1 differs from the layout").arg(it->name));
            indexes.erase(it);
        }
        if (!indexes.empty())
            return fail(LayoutDiffers, QStringLiteral("the file has a key %1 that the layout lacks")
                                           .arg(indexes.front().name));
        if (missing)
            return fail(KeysMustBeRebuilt, QStringLiteral("keys are missing"));
        return NoError;
    }
};

} // namespace

// ---------------------------------------------------------------------------

ErrorCode SqliteStore::failSql(sqlite3* db, ErrorCode code)
{
    const int driverCode = db ? sqlite3_extended_errcode(db) : 0;
    fail(code, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
    m_file.driverCode = driverCode;
    return code;
}

QString SqliteStore::path() const
{
    return dataFolderPath(m_file.name);
}

bool SqliteStore::exists() const
{
    return QFileInfo::exists(path());
}

ErrorCode SqliteStore::open(int mode)
{
    if (isOpen())
        return fail(AlreadyOpen, QStringLiteral("the file is already open"));
    const QString file = path();
    if (!QFileInfo::exists(file))
        return fail(FileNotFound, QStringLiteral("%1 not found").arg(file));
    const int flags = ((mode & 0x0f) == ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int driverCode = db ? sqlite3_extended_errcode(db) : rc;
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        fail(mapOpenError(rc), text);
        m_file.driverCode = driverCode;
        return m_file.error;
    }
    sqlite3_extended_result_codes(db, 1);
    // A file holds no code to run but its word index's and key triggers: were
    // another trigger or a view slipped into it after the layout check, it
    // still does nothing on this connection.
    guardIndexTriggers(db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // Only a file of the earlier layout needs the collation, to be converted.
    registerKeyCollation(db);
    registerKeyTextFunction(db);
    const int waitMs = (recoverSeconds > 0 ? recoverSeconds : 2) * 1000;
    sqlite3_busy_timeout(db, waitMs);
    own = db;
    ownRoute.db = db;
    route = &ownRoute;
    changesSeen = 0;
    // The same file may be opened under another declaration (another layout).
    const QString checkedAs =
        QFileInfo(file).absoluteFilePath() +
        QStringLiteral("|%1|%2").arg(quintptr(&decl())).arg(QLatin1String(decl().table));
    const QString layout = fileEntryState(QFileInfo(file).absoluteFilePath());
    bool earlierLayout = false;
    ErrorCode err = NoError;
    if (const auto checked = checkedLayouts().find(checkedAs);
        !layout.isEmpty() && checked != checkedLayouts().end() && checked->second.state == layout)
        keyTriggersSeen = checked->second.keyTriggersSeen;
    else if ((err = checkLayout(&earlierLayout)) == NoError && !earlierLayout && !layout.isEmpty())
        checkedLayouts()[checkedAs] = CheckedLayout{layout, keyTriggersSeen};
    if (err == NoError && earlierLayout)
        err = (mode & 0x0f) == ReadOnly
                  ? fail(LayoutDiffers, QStringLiteral("the file's keys are of the earlier layout"))
                  : convertEarlierLayout();
    if (err == NoError && (mode & 0x0f) != ReadOnly)
        err = addSearchIndex();
    if (err == NoError && (mode & 0x0f) != ReadOnly)
        err = addKeyTriggers();
    if (err == NoError && foldingVersion() != keyFoldingVersion())
        err = fail(KeysMustBeRebuilt,
                   QStringLiteral("the keys were built under another case folding"));
    if (err == NoError || err == KeysMustBeRebuilt) {
        const std::optional<SecretFields::Level> kept = keptSecretsLevel();
        m_form.sealing.level = kept ? *kept : secretsLevel();
    }
    if (err == NoError && (mode & 0x0f) != ReadOnly)
        err = sealPlainSecrets();
    if (err != NoError && err != KeysMustBeRebuilt) {
        const QString text = m_file.errorText;
        const int driverCode = m_file.driverCode;
        close();
        fail(err, text);
        m_file.driverCode = driverCode;
        return err;
    } else if (err == KeysMustBeRebuilt) {
        // The file is open so that build() can repair it.
        m_file.mode = mode;
        sqlite3_busy_timeout(db, 2000);
        return err;
    }
    sqlite3_busy_timeout(db, 2000);
    recoverSeconds = 0;
    m_file.mode = mode;
    seqKey = -2;
    m_file.current = {};
    return fail(NoError);
}

ErrorCode SqliteStore::close()
{
    if (!own)
        return NoError;
    if (streaming)
        flush();
    keepVerdictMark();
    txRoute.finalize();
    ownRoute.finalize();
    sqlite3_close_v2(own);
    own = nullptr;
    ownRoute.db = nullptr;
    route = &ownRoute;
    dropAhead();
    seqKey = -2;
    streaming = false;
    m_file.mode = 0;
    return fail(NoError);
}

ErrorCode SqliteStore::create()
{
    const QString file = path();
    if (QFileInfo::exists(file))
        return fail(FileSystemError, QStringLiteral("%1 exists already").arg(file));
    // Built under a name of this process's own and moved into place without
    // replacing anything, so that a file of this name is either absent or
    // complete, also when two stations make it at the same moment.
    const QString temp = privateName(file, "creating");
    auto discard = [&] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    discard();
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(temp.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        discard();
        return fail(FileSystemError, text);
    }
    registerKeyCollation(db);
    QString sql = QStringLiteral("PRAGMA journal_mode=DELETE; BEGIN; ") + tableSql(decl()) + u';';
    for (const KeyDecl& k : decl().keys)
        sql += indexSql(decl(), k) + u';';
    for (const SearchIndexObject& o : searchIndexObjects(decl()))
        sql += o.sql + u';';
    for (const KeyTrigger& t : keyTriggers(decl()))
        sql += t.sql + u';';
    sql += foldingVersionSql() + QStringLiteral("; COMMIT;");
    char* err = nullptr;
    rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString text = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        discard();
        return fail(FileSystemError, text);
    }
    if (!publishFile(temp, file)) {
        const int why = errno;
        discard();
        return fail(FileSystemError, why == EEXIST
                                         ? QStringLiteral("%1 exists already").arg(file)
                                         : QStringLiteral("cannot create %1: %2")
                                               .arg(file, QString::fromLocal8Bit(strerror(why))));
    }
    return fail(NoError);
}

ErrorCode SqliteStore::set(int key, bool fromBuffer)
{
    seqKey = key;
    seqPrefix.clear();
    bound = {};
    dropAhead();
    if (fromBuffer)
        bound = {SequenceBound::FromValue, m_form.keyValuesOf(m_file.buffer, seqKey), 0};
    return fail(NoError);
}

ErrorCode SqliteStore::setPrefix(const QVariantList& prefix)
{
    seqPrefix = prefix;
    return NoError;
}

ErrorCode SqliteStore::setPhysical()
{
    seqKey = -1;
    seqPrefix.clear();
    bound = {};
    dropAhead();
    return fail(NoError);
}

ErrorCode SqliteStore::get(int k)
{
    int rc = 0;
    sqlite3_stmt* stmt = shaped(
        0x90000000u | quint32(k),
        [&] {
            QStringList order;
            for (const QString& c : keyIndexColumns(decl(), decl().keys[size_t(k)]))
                order << quoted(c);
            order << quoted(IdColumn);
            return QStringLiteral("SELECT ") + columnList(k) + QStringLiteral(" FROM ") + table() +
                   QStringLiteral(" WHERE ") +
                   keyMatchSql(k, int(decl().keys[size_t(k)].components.size())) +
                   QStringLiteral(" ORDER BY ") + order.join(u',') + QStringLiteral(" LIMIT 1");
        },
        &rc);
    if (!stmt)
        return failSql(db(), mapWriteError(rc));
    StatementUse use(stmt);
    int i = 1;
    for (const QVariant& v : m_form.keyValuesOf(m_file.buffer, k))
        bindValue(stmt, i++, v);
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return fail(RecordNotAvailable);
    if (rc != SQLITE_ROW)
        return failSql(db(), mapWriteError(rc));
    const CachedRow r = readRow(stmt, k);
    const int savedKey = seqKey;
    seqKey = k;
    loadRow(r);
    seqKey = savedKey;
    return fail(NoError);
}

ErrorCode SqliteStore::reset(const Position& position)
{
    // A key position without a record starts at the key value itself.
    if (!position.isValid() && (position.key < 0 || position.values.isEmpty()))
        return fail(RecordNotAvailable);
    // Within the same key a restriction set by setWithin() stays.
    if (position.key != seqKey)
        seqPrefix.clear();
    seqKey = position.key;
    bound = {SequenceBound::ResetAt, position.values, position.row};
    dropAhead();
    return fail(NoError);
}

ErrorCode SqliteStore::reget(const Position& position)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const QString sql = QStringLiteral("SELECT ") + columnList(position.key) +
                        QStringLiteral(" FROM ") + table() + QStringLiteral(" WHERE ") +
                        quoted(IdColumn) + QStringLiteral(" = ?");
    int rc = 0;
    sqlite3_stmt* stmt = prepare(sql, &rc);
    if (!stmt)
        return failSql(db(), mapWriteError(rc));
    StatementUse use(stmt);
    sqlite3_bind_int64(stmt, 1, position.row);
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return fail(RecordNotAvailable);
    if (rc != SQLITE_ROW)
        return failSql(db(), mapWriteError(rc));
    const int savedKey = seqKey;
    seqKey = position.key;
    loadRow(readRow(stmt, position.key));
    seqKey = savedKey;
    return fail(NoError);
}

ErrorCode SqliteStore::add(bool append)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    if (append && !keysPending) {
        // Keys are left until build(): dropping them now makes the batch a
        // plain copy, and a file left without them reports that its keys must
        // be rebuilt.
        if (ErrorCode err = dropKeys(); err != NoError)
            return err;
        keysPending = true;
    }
    return insert();
}

ErrorCode SqliteStore::put()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    if (!m_file.current.isValid())
        return fail(RecordNotAvailable, QStringLiteral("no current record"));
    const bool watched = watchedRow == m_file.current.row && watchedRow != 0;
    // Only the columns that differ from the record as read are written, so
    // that a change of one field touches only the keys that hold it; the
    // change counter is raised in every case.
    const RecordBuffer* before = recordAsRead();
    std::vector<int> fields;
    std::vector<int> memos;
    quint64 fieldBits = 0;
    quint64 memoBits = watched ? 1 : 0;
    for (size_t f = 0; f < decl().fields.size(); ++f) {
        const bool same = before && before->sameField(int(f), m_file.buffer);
        if (!same) {
            fields.push_back(int(f));
            fieldBits |= quint64(1) << (f % 64);
        }
    }
    for (size_t m = 0; m < decl().memos.size(); ++m)
        if (!before || before->memo(int(m)) != m_file.buffer.memo(int(m))) {
            memos.push_back(int(m));
            memoBits |= quint64(2) << (m % 63);
        }
    auto buildSql = [&] {
        QString sets;
        for (int f : fields)
            sets += assignSql(f) + u',';
        for (int m : memos)
            sets += quoted(decl().memos[size_t(m)].name) + QStringLiteral("=?,");
        sets += quoted(ChangeColumn) + u'=' + quoted(ChangeColumn) + QStringLiteral("+1");
        QString sql = QStringLiteral("UPDATE ") + table() + QStringLiteral(" SET ") + sets +
                      QStringLiteral(" WHERE ") + quoted(IdColumn) + QStringLiteral("=?");
        if (watched)
            sql += QStringLiteral(" AND ") + quoted(ChangeColumn) + QStringLiteral("=?");
        return sql;
    };
    int rc = SQLITE_OK;
    // Prepared once per set of columns (the bits name them while they fit).
    const bool byBits = decl().fields.size() <= 64 && decl().memos.size() < 63;
    sqlite3_stmt*& cached = route->putStatements[{fieldBits, memoBits}];
    if (!byBits || !cached)
        cached = prepare(buildSql(), &rc);
    sqlite3_stmt* stmt = cached;
    if (!stmt) {
        route->putStatements.erase({fieldBits, memoBits});
        return failSql(db(), mapWriteError(rc));
    }
    if (ErrorCode err = writable(m_file.buffer, &fields); err != NoError)
        return err;
    StatementUse use(stmt);
    int i = 1;
    std::vector<std::pair<int, QString>> sealed;
    for (int f : fields) {
        const QVariant v = m_form.storedValue(m_file.buffer, f);
        if (decl().fields[size_t(f)].secret)
            sealed.emplace_back(f, v.toString());
        i = bindAssign(stmt, i, f, v);
    }
    for (int m : memos)
        bindValue(stmt, i++, m_file.buffer.memo(m));
    sqlite3_bind_int64(stmt, i++, m_file.current.row);
    if (watched)
        sqlite3_bind_int64(stmt, i++, watchedChange);
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        return failSql(db(), mapWriteError(sqlite3_extended_errcode(db())));
    const int changed = sqlite3_changes(db());
    wrote();
    if (changed == 0) {
        // The row is never given to another record, so a record that is gone
        // or was changed since it was watched is found here.
        m_file.asRead.reset();
        return fail(watched ? ChangedByOther : RecordNotAvailable,
                    watched ? QStringLiteral("the record was changed by another station")
                            : QStringLiteral("the record is gone"));
    }
    changeRead = (watched ? watchedChange : changeRead) + 1;
    useWatch(watched);
    m_form.keepSealed(m_file.buffer, sealed);
    keepAsRead();
    if (m_file.current.key >= 0)
        m_file.current.values = m_form.keyValuesOf(m_file.buffer, m_file.current.key);
    return fail(NoError);
}

ErrorCode SqliteStore::remove()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    if (!m_file.current.isValid())
        return fail(RecordNotAvailable, QStringLiteral("no current record"));
    // A watched record is removed only as it was read, as a put writes it.
    const bool watched = watchedRow == m_file.current.row && watchedRow != 0;
    QString sql = QStringLiteral("DELETE FROM ") + table() + QStringLiteral(" WHERE ") +
                  quoted(IdColumn) + QStringLiteral("=?");
    if (watched)
        sql += QStringLiteral(" AND ") + quoted(ChangeColumn) + QStringLiteral("=?");
    int rc = 0;
    sqlite3_stmt* stmt = prepare(sql, &rc);
    if (!stmt)
        return failSql(db(), mapWriteError(rc));
    StatementUse use(stmt);
    sqlite3_bind_int64(stmt, 1, m_file.current.row);
    if (watched)
        sqlite3_bind_int64(stmt, 2, watchedChange);
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        return failSql(db(), mapWriteError(sqlite3_extended_errcode(db())));
    wrote();
    m_file.asRead.reset();
    if (sqlite3_changes(db()) == 0)
        return fail(watched ? ChangedByOther : RecordNotAvailable,
                    watched ? QStringLiteral("the record was changed by another station")
                            : QStringLiteral("the record is gone"));
    useWatch(watched);
    return fail(NoError);
}

ErrorCode SqliteStore::putWithin(int k, const QVariantList& prefix, int f, const RecordBuffer& b,
                                 qint64* changed)
{
    if (ErrorCode err = writable(b); err != NoError)
        return err;
    const QString sql = QStringLiteral("UPDATE ") + table() + QStringLiteral(" INDEXED BY ") +
                        quoted(decl().keys[size_t(k)].label) + QStringLiteral(" SET ") +
                        assignSql(f) + u',' + quoted(ChangeColumn) + u'=' + quoted(ChangeColumn) +
                        QStringLiteral("+1 WHERE ") + keyMatchSql(k, int(prefix.size()));
    int rc = 0;
    sqlite3_stmt* stmt = prepare(sql, &rc);
    if (!stmt)
        return failSql(db(), mapWriteError(rc));
    StatementUse use(stmt);
    const int next = bindAssign(stmt, 1, f, m_form.storedValue(b, f));
    bindKeyMatch(stmt, next, k, prefix, int(prefix.size()));
    rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        return failSql(db(), mapWriteError(sqlite3_extended_errcode(db())));
    if (changed)
        *changed = sqlite3_changes(db());
    wrote();
    return fail(NoError);
}

bool SqliteStore::duplicate(int k)
{
    const QString sql = QStringLiteral("SELECT 1 FROM ") + table() + QStringLiteral(" WHERE ") +
                        keyMatchSql(k, int(decl().keys[size_t(k)].components.size())) +
                        QStringLiteral(" AND ") + quoted(IdColumn) +
                        QStringLiteral(" <> ? LIMIT 1");
    int rc = 0;
    sqlite3_stmt* stmt = prepare(sql, &rc);
    if (!stmt)
        return false;
    StatementUse use(stmt);
    int i = 1;
    for (const QVariant& v : m_form.keyValuesOf(m_file.buffer, k))
        bindValue(stmt, i++, v);
    sqlite3_bind_int64(stmt, i, m_file.current.row);
    return sqlite3_step(stmt) == SQLITE_ROW;
}

qint64 SqliteStore::records()
{
    if (!isOpen())
        return 0;
    int rc = 0;
    sqlite3_stmt* stmt = prepare(QStringLiteral("SELECT count(*) FROM ") + table(), &rc);
    if (!stmt) {
        failSql(db(), mapWriteError(rc));
        return 0;
    }
    StatementUse use(stmt);
    if (sqlite3_step(stmt) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(stmt, 0);
}

void SqliteStore::watch()
{
    watchPending = true;
    dropAhead();
}

ErrorCode SqliteStore::build()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const bool ownBatch = !streaming && route == &ownRoute;
    if (ownBatch)
        if (ErrorCode err = exec(QStringLiteral("BEGIN IMMEDIATE")); err != NoError)
            return err;
    ErrorCode err = dropKeys();
    // Key columns of another case folding are refilled; the current one's
    // were filled with every write.
    if (err == NoError && foldingVersion() != keyFoldingVersion())
        err = refreshKeyColumns();
    if (err == NoError)
        err = createKeys();
    if (err == NoError && searchSourceOf(decl()))
        err = exec(rebuildSearchIndexSql(decl(), route->schema));
    if (ownBatch) {
        if (err == NoError)
            err = exec(QStringLiteral("COMMIT"));
        if (err != NoError) {
            const QString text = m_file.errorText;
            sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
            m_file.errorText = text;
        }
    }
    wrote();
    if (err == NoError)
        keysPending = false;
    return err == NoError ? fail(NoError) : err;
}

ErrorCode SqliteStore::refillKeyColumns()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const ErrorCode err = refreshKeyColumns();
    wrote();
    return err == NoError ? fail(NoError) : err;
}

ErrorCode SqliteStore::send(int seconds)
{
    // Waits that long for a lock left by another process the next time the
    // file is opened; SQLite rolls back a transaction that a crashed process
    // left behind.
    recoverSeconds = seconds;
    if (isOpen())
        sqlite3_busy_timeout(own, recoverSeconds * 1000);
    return fail(NoError);
}

ErrorCode SqliteStore::stream()
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    if (streaming || route != &ownRoute)
        return fail(NoError);
    if (ErrorCode err = exec(QStringLiteral("BEGIN IMMEDIATE")); err != NoError)
        return err;
    streaming = true;
    return fail(NoError);
}

ErrorCode SqliteStore::flush()
{
    if (!isOpen() || !streaming)
        return fail(NoError);
    streaming = false;
    if (ErrorCode err = exec(QStringLiteral("COMMIT")); err != NoError) {
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return err;
    }
    return fail(NoError);
}

ErrorCode SqliteStore::copyTo(const QString& target)
{
    if (QFileInfo(target) == QFileInfo(path()))
        return fail(FileSystemError, QStringLiteral("cannot copy a file onto itself"));
    // A copy (a backup, the viewer set to give away) never carries the
    // passwords of an earlier version as typed: the file's first open with
    // the key seals them, so a file not opened yet is opened once first.
    if (!m_form.secrets.empty() && !isOpen() && FieldCipher::hasKey()) {
        open(SharedReadWrite);
        if (isOpen())
            close();
    }
    const QString temp = target + QStringLiteral(".copying");
    QFile::remove(temp);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path().toUtf8().constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        return fail(rc == SQLITE_CANTOPEN ? FileNotFound : mapOpenError(rc), text);
    }
    registerKeyCollation(db);
    // A whole copy waits longer than a record operation for writers to let go.
    sqlite3_busy_timeout(db, 10000);
    // VACUUM INTO reads one consistent snapshot, also while others write.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray t = temp.toUtf8();
        sqlite3_bind_text(stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        QFile::remove(temp);
        return fail(mapOpenError(rc), text);
    }
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        return fail(FileSystemError, QStringLiteral("cannot write %1").arg(target));
    }
    return fail(NoError);
}

// A journal left by a process that died mid-write belongs to its database:
// opening the file once rolls it back, so that the file can be moved alone.
static void settleJournal(const QString& file)
{
    if (!QFileInfo::exists(file + QStringLiteral("-journal")))
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

ErrorCode SqliteStore::copyRowsFrom(FileStore&, const QStringList&)
{
    return fail(FileSystemError, QStringLiteral("only files on the server copy so"));
}

ErrorCode SqliteStore::replace(FileStore&)
{
    return fail(FileSystemError, QStringLiteral("only files on the server are replaced so"));
}

ErrorCode SqliteStore::renameTo(const QString& newName)
{
    if (isOpen())
        return fail(FileSystemError, QStringLiteral("cannot rename an open file"));
    const QString from = path();
    const QString to = dataFolderPath(newName);
    if (!QFileInfo::exists(from))
        return fail(FileNotFound, QStringLiteral("%1 not found").arg(from));
    settleJournal(from);
    if (QFileInfo::exists(to + QStringLiteral("-journal")))
        return fail(FileSystemError, QStringLiteral("%1 has a journal of its own").arg(to));
    if (!publishFile(from, to))
        return fail(FileSystemError, errno == EEXIST
                                         ? QStringLiteral("%1 exists already").arg(to)
                                         : QStringLiteral("cannot rename %1").arg(from));
    return fail(NoError);
}

ErrorCode SqliteStore::removeFile()
{
    if (isOpen())
        return fail(FileSystemError, QStringLiteral("cannot remove an open file"));
    const QString file = path();
    if (!QFileInfo::exists(file))
        return fail(FileNotFound, QStringLiteral("%1 not found").arg(file));
    // A journal left by a crash is rolled back into its file first, so that
    // no journal is left to meet a later file of the same name.
    settleJournal(file);
    if (!QFile::remove(file))
        return fail(FileSystemError, QStringLiteral("cannot remove %1").arg(file));
    QFile::remove(file + QStringLiteral("-journal"));
    return fail(NoError);
}

// ---------------------------------------------------------------------------

namespace {

// One connection with every file of the transaction attached to it.
class SqliteTransaction final : public StoreTransaction
{
public:
    ~SqliteTransaction() override
    {
        if (m_db)
            rollback();
    }

    ErrorCode begin(int timeoutSeconds, const std::vector<FileStore*>& files) override
    {
        std::vector<SqliteStore*> ordered;
        for (FileStore* f : files) {
            auto* file = dynamic_cast<SqliteStore*>(f);
            if (!file)
                return failed(FileSystemError,
                              QStringLiteral("%1 is on the server").arg(f->path()));
            ordered.push_back(file);
        }
        int rc = sqlite3_open_v2(ordered[0]->path().toUtf8().constData(), &m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        auto failedSql = [&](ErrorCode code) {
            failed(code, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(),
                   m_db ? sqlite3_extended_errcode(m_db) : 0);
            sqlite3_close(m_db);
            m_db = nullptr;
            return error;
        };
        if (rc != SQLITE_OK)
            return failedSql(mapOpenError(rc));
        sqlite3_extended_result_codes(m_db, 1);
        registerKeyTextFunction(m_db);
        guardIndexTriggers(m_db);
        sqlite3_busy_timeout(m_db, std::max(1, timeoutSeconds) * 1000);
        std::vector<QString> schemas{QStringLiteral("main")};
        for (size_t i = 1; i < ordered.size(); ++i) {
            const QString schema = QStringLiteral("f%1").arg(i);
            sqlite3_stmt* stmt = nullptr;
            const QString sql = QStringLiteral("ATTACH DATABASE ? AS ") + schema;
            rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr);
            if (rc == SQLITE_OK) {
                const QByteArray p = ordered[i]->path().toUtf8();
                sqlite3_bind_text(stmt, 1, p.constData(), -1, SQLITE_TRANSIENT);
                rc = sqlite3_step(stmt);
                sqlite3_finalize(stmt);
            }
            if (rc != SQLITE_DONE && rc != SQLITE_OK)
                return failedSql(mapOpenError(rc));
            schemas.push_back(schema);
        }
        // IMMEDIATE takes the write lock on every attached file at once, waiting
        // up to the time-out for other stations.
        rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return failedSql(mapWriteError(sqlite3_extended_errcode(m_db)));
        m_files = ordered;
        for (size_t i = 0; i < ordered.size(); ++i) {
            SqliteStore& file = *ordered[i];
            file.txRoute.finalize();
            file.txRoute.db = m_db;
            file.txRoute.schema = schemas[i];
            file.route = &file.txRoute;
            file.dropAhead();
            file.inTransaction = true;
            file.txWatchUsed = false;
            file.wroteInTransaction = false;
        }
        return NoError;
    }

    ErrorCode commit() override
    {
        const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const int ext = sqlite3_extended_errcode(m_db);
            failed(mapWriteError(ext), QString::fromUtf8(sqlite3_errmsg(m_db)), ext);
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            release(false);
            return error;
        }
        release(true);
        return NoError;
    }

    void rollback() override
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        release(false);
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<SqliteStore*> m_files;

    void release(bool committed)
    {
        for (SqliteStore* f : m_files) {
            SqliteStore& file = *f;
            if (!committed) {
                // Nothing written here happened: a watch used here is in force
                // again, and the records as read may no longer be on file.
                if (file.txWatchUsed) {
                    file.watchedRow = file.txWatchedRow;
                    file.watchedChange = file.txWatchedChange;
                }
                file.forgetRecordAsRead();
            }
            file.inTransaction = false;
            file.txWatchUsed = false;
            file.txRoute.finalize();
            file.txRoute.db = nullptr;
            file.route = &file.ownRoute;
            file.dropAhead();
            if (committed && file.wroteInTransaction)
                file.followOwnCommit();
            file.wroteInTransaction = false;
        }
        noteWrite();
        m_files.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
};

} // namespace

std::unique_ptr<StoreTransaction> SqliteStore::transaction()
{
    return std::make_unique<SqliteTransaction>();
}

// ---------------------------------------------------------------------------

ErrorCode SqliteStore::addAsStored(qint64 row, qint64 change)
{
    if (!isOpen())
        return fail(FileSystemError, QStringLiteral("file is not open"));
    const FileDecl& d = decl();
    QString cols = quoted(IdColumn) + u',' + quoted(ChangeColumn);
    QString marks = QStringLiteral("?,?");
    for (const FieldDecl& f : d.fields)
        cols += u',' + quoted(f.name), marks += QStringLiteral(",?");
    for (const MemoDecl& m : d.memos)
        cols += u',' + quoted(m.name), marks += QStringLiteral(",?");
    for (int f : m_form.keyTexts)
        cols += u',' + quoted(koral::keyColumn(d.fields[size_t(f)].name)),
            marks += QStringLiteral(",?");
    int rc = 0;
    sqlite3_stmt* stmt = prepare(QStringLiteral("INSERT INTO ") + table() + u'(' + cols +
                                     QStringLiteral(") VALUES(") + marks + u')',
                                 &rc);
    if (!stmt)
        return failSql(db(), mapWriteError(rc));
    StatementUse use(stmt);
    sqlite3_bind_int64(stmt, 1, row);
    sqlite3_bind_int64(stmt, 2, change);
    std::vector<std::pair<int, QString>> sealed;
    bindRecord(stmt, 3, &sealed);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        return failSql(db(), mapWriteError(sqlite3_extended_errcode(db())));
    wrote();
    return fail(NoError);
}

// Copies the records of the old file into the work file with SQLite alone:
// the work file's indexes are dropped first (the caller builds the keys
// afterwards), the copy runs in chunks of the physical order inside one
// transaction, and progress is reported as the share of records copied.
// Returns the number of records copied, -1 on any error.
qint64 SqliteStore::copyAllFrom(FileStore& source, const QStringList& columns, qint64 total,
                                const std::function<void(int)>& progress)
{
    const QString sourcePath = source.path();
    const QString targetPath = path();
    const FileDecl& oldDecl = source.decl();
    const FileDecl& newDecl = decl();
    struct Connection
    {
        sqlite3* db = nullptr;
        ~Connection() { sqlite3_close_v2(db); }
    } c;
    if (sqlite3_open_v2(QFile::encodeName(targetPath).constData(), &c.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return -1;
    registerKeyCollation(c.db);
    sqlite3_busy_timeout(c.db, 2000);
    auto exec = [&](const QString& sql) {
        return sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(c.db, "ATTACH DATABASE ? AS src", -1, &attach, nullptr) != SQLITE_OK)
        return -1;
    const QByteArray src = QFile::encodeName(sourcePath);
    sqlite3_bind_text(attach, 1, src.constData(), -1, SQLITE_TRANSIENT);
    const int arc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (arc != SQLITE_DONE || !exec(QStringLiteral("BEGIN IMMEDIATE")))
        return -1;
    for (const KeyDecl& k : newDecl.keys)
        if (!exec(QStringLiteral("DROP INDEX IF EXISTS main.") + quoted(k.label)))
            return -1;
    // A key column that the old layout lacks is filled as the row is copied,
    // so that the file's key triggers find every row keyed.
    registerKeyTextFunction(c.db);
    QStringList into = columns;
    QStringList values = columns;
    for (int f : keyTextFields(newDecl)) {
        const QString key = quoted(keyColumn(newDecl.fields[size_t(f)].name));
        const QString field = quoted(newDecl.fields[size_t(f)].name);
        if (!columns.contains(key) && columns.contains(field)) {
            into << key;
            values << QLatin1String(KeyTextFunctionName) + u'(' + field + u')';
        }
    }
    const QString sql = QStringLiteral("INSERT INTO main.") + quoted(newDecl.table) + u'(' +
                        into.join(u',') + QStringLiteral(") SELECT ") + values.join(u',') +
                        QStringLiteral(" FROM src.") + quoted(oldDecl.table) +
                        QStringLiteral(" WHERE _id > ?1 ORDER BY _id LIMIT ?2");
    sqlite3_stmt* copy = nullptr;
    sqlite3_stmt* last = nullptr;
    if (sqlite3_prepare_v2(c.db, sql.toUtf8().constData(), -1, &copy, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(c.db,
                           (QStringLiteral("SELECT max(_id) FROM main.") + quoted(newDecl.table))
                               .toUtf8()
                               .constData(),
                           -1, &last, nullptr) != SQLITE_OK) {
        sqlite3_finalize(copy);
        return -1;
    }
    // About a hundred chunks, so that the progress moves by the percent.
    const qint64 chunk = std::max<qint64>(1000, total / 100 + 1);
    qint64 copied = 0;
    qint64 after = 0;
    int shown = -1;
    bool ok = true;
    for (;;) {
        sqlite3_reset(copy);
        sqlite3_bind_int64(copy, 1, after);
        sqlite3_bind_int64(copy, 2, chunk);
        if (sqlite3_step(copy) != SQLITE_DONE) {
            ok = false;
            break;
        }
        const int n = sqlite3_changes(c.db);
        if (n == 0)
            break;
        copied += n;
        sqlite3_reset(last);
        if (sqlite3_step(last) != SQLITE_ROW) {
            ok = false;
            break;
        }
        after = sqlite3_column_int64(last, 0);
        const int percent = total > 0 ? int(std::min<qint64>(100, copied * 100 / total)) : 100;
        if (percent != shown && progress) {
            shown = percent;
            progress(percent);
        }
    }
    sqlite3_finalize(copy);
    sqlite3_finalize(last);
    if (!ok || !exec(QStringLiteral("COMMIT"))) {
        exec(QStringLiteral("ROLLBACK"));
        return -1;
    }
    if (shown != 100 && progress)
        progress(100);
    return copied;
}

void SqliteStore::discard()
{
    // The journal first: it belongs to the file and must never meet another.
    QFile::remove(path() + QStringLiteral("-journal"));
    QFile::remove(path());
}

std::unique_ptr<FileStore> makeSqliteStore(FileState& file)
{
    return std::make_unique<SqliteStore>(file);
}

} // namespace koral
