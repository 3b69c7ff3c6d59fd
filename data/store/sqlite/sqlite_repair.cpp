// The checks and the repair of damage in a file of the data folder that
// SQLite's own reads cannot see: the keys are probed against the records, and
// a file whose damaged index pages cannot be dropped is made anew from its
// records.

#include "data/store/sqlite/sqlite_repair.h"

#include "data/key_collation.h"
#include "data/sql_name.h"
#include "data/store/sqlite/sqlite_functions.h"
#include "data/store/sqlite/sqlite_search_index.h"
#include "data/store/sqlite/sqlite_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace koral::sqlite_repair {

namespace {

constexpr int SamplesPerFile = 4;
// The time the probe gives the word index's own check, which reads the whole
// index: a small catalogue's is read to its end, a large one's damage is found
// by the search that meets it.
constexpr int IndexCheckMillis = 100;

// One statement on the checking connection; false on any error but the end.
struct Probe
{
    sqlite3* db;
    QString* why;
    bool* locked = nullptr; // set when another connection's lock stopped the read

    bool fail(const char* what)
    {
        const int code = sqlite3_errcode(db);
        if (locked && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
            *locked = true;
        if (why)
            *why = QString::fromLatin1(what) + QStringLiteral(": ") +
                   QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }

    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            fail("prepare");
            return nullptr;
        }
        return stmt;
    }

    // Steps through every row; false on an error.
    bool run(sqlite3_stmt* stmt, int* rows = nullptr)
    {
        int n = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            ++n;
        if (rows)
            *rows = n;
        if (rc != SQLITE_DONE)
            return fail("read");
        return true;
    }
};

struct Statement
{
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Makes a rename in the folder of path durable.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// What tells one state of a file from another: its change counter (bytes 24
// to 27 of the header, raised by SQLite with every committed change), its size
// and its time of change. Empty when the header cannot be read.
QString fileState(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = f.read(28);
    if (header.size() < 28)
        return {};
    const QFileInfo info(path);
    return QString::fromLatin1(header.mid(24, 4).toHex()) + u'/' + QString::number(info.size()) +
           u'/' + QString::number(info.lastModified().toMSecsSinceEpoch());
}

namespace {

constexpr const char* CheckedMark = "user.koral.keys-checked";

// The state of the file and where it lies: a copy, or another file moved to
// its name, is another file.
QByteArray checkedMark(const QString& path, const QString& state)
{
    struct stat st
    {
    };
    if (state.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return state.toLatin1() + '/' + QByteArray::number(quint64(st.st_dev)) + ':' +
           QByteArray::number(quint64(st.st_ino));
}

} // namespace

bool keysCheckedBefore(const QString& path, int* secretsLevel)
{
    const QByteArray want = checkedMark(path, fileState(path));
    if (want.isEmpty())
        return false;
    char kept[160];
    const ssize_t n =
        ::getxattr(QFile::encodeName(path).constData(), CheckedMark, kept, sizeof kept);
    const QByteArray mark = n > 0 ? QByteArray(kept, int(n)) : QByteArray();
    const qsizetype level = mark.lastIndexOf('/');
    if (level < 0 || mark.left(level) != want)
        return false;
    bool ok = false;
    const int found = mark.mid(level + 1).toInt(&ok);
    if (!ok)
        return false;
    if (secretsLevel)
        *secretsLevel = found;
    return true;
}

bool isNextState(const QString& before, const QString& after)
{
    bool ok = false;
    bool afterOk = false;
    const quint32 counter = before.left(8).toUInt(&ok, 16);
    const quint32 next = after.left(8).toUInt(&afterOk, 16);
    return ok && afterOk && before.size() > 8 && after.size() > 8 && next == counter + 1;
}

void noteKeysChecked(const QString& path, const QString& state, int secretsLevel)
{
    const QByteArray mark = checkedMark(path, state);
    // The state the probe began with must still be the file's: a write
    // meanwhile leaves no mark.
    if (mark.isEmpty() || state != fileState(path))
        return;
    const QByteArray value = mark + '/' + QByteArray::number(secretsLevel);
    ::setxattr(QFile::encodeName(path).constData(), CheckedMark, value.constData(),
               size_t(value.size()), 0);
}

bool keysIntact(const QString& path, const FileDecl& decl, QString* why)
{
    // Declared first, so that it closes after every statement is finalized.
    struct Connection
    {
        sqlite3* db = nullptr;
        ~Connection() { sqlite3_close_v2(db); }
    } connection;
    // Read/write, for the word index's check; nothing is written.
    if (sqlite3_open_v2(path.toUtf8().constData(), &connection.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (why)
            *why = QStringLiteral("cannot open");
        return false;
    }
    registerKeyCollation(connection.db);
    sqlite3_busy_timeout(connection.db, 2000);
    return keysIntact(connection.db, decl, why);
}

bool keysIntact(sqlite3* db, const FileDecl& decl, QString* why, bool* locked)
{
    if (locked)
        *locked = false;
    Probe probe{db, why, locked};
    auto done = [](bool ok) { return ok; };
    const QString table = quoted(decl.table);

    // The key columns of every key, and the union of them for the samples.
    QStringList sampleColumns;
    for (const KeyDecl& k : decl.keys)
        for (const QString& c : keyIndexColumns(decl, k))
            if (!sampleColumns.contains(c))
                sampleColumns << c;

    // Read one transaction's snapshot throughout, and end it on every way
    // out: the connection may be the file's own, which must hold no lock.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    struct EndRead
    {
        sqlite3* db;
        ~EndRead()
        {
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } endRead{db};
    // Each key's index read from its root to its first and its last entry,
    // all in one statement (preparing one per key would cost more than the
    // reading itself).
    {
        QStringList edges;
        for (const KeyDecl& k : decl.keys)
            for (const char* order : {" ASC", " DESC"}) {
                QStringList ordered;
                const QStringList columns = keyIndexColumns(decl, k);
                for (const QString& c : columns)
                    ordered << quoted(c) + QLatin1String(order);
                edges << QStringLiteral("(SELECT ") + quoted(columns.front()) +
                             QStringLiteral(" FROM ") + table + QStringLiteral(" INDEXED BY ") +
                             quoted(k.label) + QStringLiteral(" ORDER BY ") + ordered.join(u',') +
                             QStringLiteral(" LIMIT 1)");
            }
        if (!edges.isEmpty()) {
            Statement s;
            s.stmt = probe.prepare(QStringLiteral("SELECT ") + edges.join(u','));
            if (!s.stmt || !probe.run(s.stmt))
                return done(false);
        }
    }

    // Evenly spread records: each must be found through every key.
    qint64 low = 0;
    qint64 high = 0;
    {
        Statement s;
        // Two subqueries: each is a single seek, where min and max in one
        // select would read the whole table.
        s.stmt = probe.prepare(QStringLiteral("SELECT (SELECT min(_id) FROM ") + table +
                               QStringLiteral("), (SELECT max(_id) FROM ") + table + u')');
        if (!s.stmt)
            return done(false);
        const int rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW)
            return done(probe.fail("read"));
        low = sqlite3_column_int64(s.stmt, 0);
        high = sqlite3_column_int64(s.stmt, 1);
    }
    if (high == 0)
        return done(true);
    QStringList quotedSample;
    for (const QString& c : sampleColumns)
        quotedSample << quoted(c);
    Statement row;
    row.stmt = probe.prepare(QStringLiteral("SELECT _id,") + quotedSample.join(u',') +
                             QStringLiteral(" FROM ") + table +
                             QStringLiteral(" WHERE _id >= ? ORDER BY _id LIMIT 1"));
    if (!row.stmt)
        return done(false);
    // One statement seeks the sampled record in every key: each column tells
    // whether that key holds the record's entry.
    QStringList seekParts;
    for (const KeyDecl& k : decl.keys) {
        QStringList where;
        for (const QString& c : keyIndexColumns(decl, k))
            where << quoted(c) + QStringLiteral(" = ?");
        where << QStringLiteral("_id = ?");
        seekParts << QStringLiteral("EXISTS (SELECT 1 FROM ") + table +
                         QStringLiteral(" INDEXED BY ") + quoted(k.label) +
                         QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) + u')';
    }
    Statement seek;
    seek.stmt = probe.prepare(QStringLiteral("SELECT ") + seekParts.join(u','));
    if (!seek.stmt)
        return done(false);
    for (int sample = 0; sample < SamplesPerFile; ++sample) {
        const qint64 target = low + (high - low) * sample / (SamplesPerFile - 1);
        sqlite3_reset(row.stmt);
        sqlite3_bind_int64(row.stmt, 1, target);
        const int rc = sqlite3_step(row.stmt);
        if (rc == SQLITE_DONE)
            continue;
        if (rc != SQLITE_ROW)
            return done(probe.fail("read"));
        const qint64 id = sqlite3_column_int64(row.stmt, 0);
        sqlite3_reset(seek.stmt);
        int param = 1;
        for (const KeyDecl& k : decl.keys) {
            for (const QString& c : keyIndexColumns(decl, k))
                sqlite3_bind_value(
                    seek.stmt, param++,
                    sqlite3_column_value(row.stmt, 1 + int(sampleColumns.indexOf(c))));
            sqlite3_bind_int64(seek.stmt, param++, id);
        }
        const int step = sqlite3_step(seek.stmt);
        if (step != SQLITE_ROW)
            return done(probe.fail("read"));
        for (size_t i = 0; i < decl.keys.size(); ++i)
            if (sqlite3_column_int(seek.stmt, int(i)) != 1) {
                if (why)
                    *why = QStringLiteral("key %1 lacks the entry of record %2")
                               .arg(QLatin1String(decl.keys[i].label))
                               .arg(id);
                return done(false);
            }
    }
    // Last, as it takes the write lock until the probe's read ends.
    if (checkSearchIndex(db, decl, IndexCheckMillis, why) == SearchIndexState::Damaged)
        return done(false);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return done(true);
}

bool tableReadable(const QString& path, const FileDecl& decl, QString* why)
{
    struct Connection
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        ~Connection()
        {
            sqlite3_finalize(stmt);
            sqlite3_close_v2(db);
        }
    } c;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (why)
            *why = QStringLiteral("cannot open");
        return false;
    }
    registerKeyCollation(c.db);
    sqlite3_busy_timeout(c.db, 2000);
    // Every column of every row, by the rows alone: the memos' overflow pages
    // are read as well, and no index is consulted.
    Probe probe{c.db, why};
    c.stmt = probe.prepare(QStringLiteral("SELECT * FROM ") + quoted(decl.table) +
                           QStringLiteral(" NOT INDEXED"));
    return c.stmt && probe.run(c.stmt);
}

ErrorState rebuildByCopy(const QString& path, const FileDecl& decl)
{
    struct Connection
    {
        sqlite3* db = nullptr;
        ~Connection() { sqlite3_close_v2(db); }
        int exec(const QString& sql)
        {
            return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        ErrorState failed(int rc) const
        {
            const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
            const int code = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
                                 ? int(FileLocked)
                                 : int(FileSystemError);
            return ErrorState(code, text, rc, text);
        }
    };
    // Other writers are kept out of the damaged file from the first record
    // copied until the copy has replaced it; readers go on meanwhile.
    Connection guard;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &guard.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(guard.db, 2000);
        rc = guard.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    if (rc != SQLITE_OK)
        return guard.failed(rc);

    // One name per file: the guard lets one rebuild at a time make it, so
    // whatever is found there is left from a rebuild that was cut off.
    const QString temp = path + QStringLiteral(".rebuilding");
    auto discard = [&] {
        QFile::remove(temp + QStringLiteral("-journal"));
        QFile::remove(temp);
    };
    discard();
    FileState made(decl, temp);
    if (makeSqliteStore(made)->create() != NoError) {
        discard();
        return ErrorState(made.error, made.errorText, 0, made.errorText);
    }
    const QString table = quoted(decl.table);
    Connection copy;
    rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &copy.db,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto step = [&](const QString& sql) {
        if (rc == SQLITE_OK)
            rc = copy.exec(sql);
    };
    if (rc == SQLITE_OK) {
        registerKeyCollation(copy.db);
        sqlite3_busy_timeout(copy.db, 2000);
        sqlite3_stmt* attach = nullptr;
        rc = sqlite3_prepare_v2(copy.db, "ATTACH DATABASE ? AS damaged", -1, &attach, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray p = QFile::encodeName(path);
            sqlite3_bind_text(attach, 1, p.constData(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(attach) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(copy.db);
        }
        sqlite3_finalize(attach);
    }
    // The records by their rows alone, every column as it is (the program's
    // own columns too), and what SQLite keeps beside them: the last row
    // handed out and the file's version mark.
    // Deferred: the damaged file is only read (the guard holds its write lock).
    step(QStringLiteral("BEGIN"));
    step(QStringLiteral("INSERT INTO main.") + table + QStringLiteral(" SELECT * FROM damaged.") +
         table + QStringLiteral(" NOT INDEXED ORDER BY _id"));
    qint64 sequenceTables = 0;
    if (rc == SQLITE_OK)
        sequenceTables = [&] {
            sqlite3_stmt* stmt = nullptr;
            qint64 n = 0;
            if (sqlite3_prepare_v2(copy.db,
                                   "SELECT (SELECT count(*) FROM main.sqlite_schema WHERE name = "
                                   "'sqlite_sequence') + (SELECT count(*) FROM "
                                   "damaged.sqlite_schema WHERE name = 'sqlite_sequence')",
                                   -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
            return n;
        }();
    if (sequenceTables == 2) {
        step(QStringLiteral("DELETE FROM main.sqlite_sequence"));
        step(QStringLiteral(
            "INSERT INTO main.sqlite_sequence SELECT * FROM damaged.sqlite_sequence"));
    }
    // The marks the file carries go with its records: the folding version of
    // its key columns, and whether its access details are sealed.
    for (const char* mark : {"user_version", "application_id"}) {
        if (rc != SQLITE_OK)
            break;
        sqlite3_stmt* stmt = nullptr;
        int value = 0;
        const QByteArray read = QByteArray("PRAGMA damaged.") + mark;
        if (sqlite3_prepare_v2(copy.db, read.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        step(QStringLiteral("PRAGMA main.%1 = %2").arg(QLatin1String(mark)).arg(value));
    }
    step(QStringLiteral("COMMIT"));
    if (rc != SQLITE_OK) {
        const ErrorState e = copy.failed(rc);
        copy.exec(QStringLiteral("ROLLBACK"));
        sqlite3_close_v2(copy.db);
        copy.db = nullptr;
        discard();
        return e;
    }
    sqlite3_close_v2(copy.db);
    copy.db = nullptr;
    QString why;
    if (!keysIntact(temp, decl, &why)) {
        discard();
        return ErrorState(KeysMustBeRebuilt, why);
    }
    // The finished copy takes the file's place in one step; a journal beside
    // the old file would belong to it, and there is none while the guard
    // holds its lock without having written.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString text = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return ErrorState(FileSystemError, text, errno, text);
    }
    syncFolderOf(path);
    guard.exec(QStringLiteral("ROLLBACK"));
    return {};
}

bool checkWhole(const QString& path, QString* why)
{
    sqlite3* db = nullptr;
    struct Close
    {
        sqlite3*& db;
        ~Close() { sqlite3_close_v2(db); }
    } closeAtEnd{db};
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        if (why)
            *why = QStringLiteral("cannot open");
        return false;
    }
    registerKeyCollation(db);
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(20)", -1, &stmt, nullptr) != SQLITE_OK) {
        if (why)
            *why = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    QStringList found;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QString line =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // Without the heading of the main database before its first finding.
        line.remove(QStringLiteral("*** in database main ***"));
        if (!line.trimmed().isEmpty())
            found << line.trimmed();
    }
    if (rc != SQLITE_DONE)
        found << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    const bool sound = found == QStringList{QStringLiteral("ok")};
    if (why && !sound)
        *why = found.join(QStringLiteral("; "));
    return sound;
}

} // namespace koral::sqlite_repair
