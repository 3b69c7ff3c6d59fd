#include "data/counted_open.h"

#include "data/key_collation.h"
#include "data/search_index.h"
#include "data/sql_name.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <sqlite3.h>
#include <unistd.h>

namespace koral {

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

CountedOpen::CountedOpen(StandardMessages& messages) : m_messages(messages)
{
    m_messages.addHaltHook([this] { closeAll(); });
}

CountedOpen::~CountedOpen() = default;

ErrorState CountedOpen::errorOf(const KeyedFile& file) const
{
    ErrorState e(file.errorCode(), file.errorText());
    if (e.code == FileSystemError) {
        e.driverText = file.errorText();
        e.driverCode = file.driverCode();
    }
    return e;
}

int CountedOpen::usage(const QString& label) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_usage.find(label.toUpper());
    return it == m_usage.end() ? 0 : it->second;
}

// What tells one state of a file from another: its change counter (bytes 24
// to 27 of the header, raised by SQLite with every committed change), its size
// and its time of change. Empty when the header cannot be read.
static QString fileState(const QString& path)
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

int CountedOpen::openHandle(KeyedFile& file)
{
    const int rc = file.open(SharedReadWrite);
    // The server keeps its keys whole itself: there is nothing to probe.
    if (rc != NoError || file.onServer())
        return rc;
    // The keys are probed once for each state of the file: until something
    // changes it, a file found intact in this process is not probed again.
    const QString path = file.path();
    const QString state = fileState(path);
    auto it = m_keysChecked.find(path);
    if (!state.isEmpty() && it != m_keysChecked.end() && it->second == state)
        return NoError;
    // On the file's own connection, which has read the schema already. A
    // probe that another station's lock kept from reading found nothing.
    bool locked = false;
    if (!keysIntact(file.connection(), file.decl(), nullptr, &locked)) {
        if (locked) {
            file.close();
            return FileLocked;
        }
        return KeysMustBeRebuilt;
    }
    m_keysChecked[path] = state;
    return NoError;
}

void CountedOpen::open(KeyedFile& file)
{
    openCounted(file, nullptr);
}

bool CountedOpen::openUnlessLocked(KeyedFile& file, ErrorState* locked)
{
    return openCounted(file, locked);
}

bool CountedOpen::openCounted(KeyedFile& file, ErrorState* locked)
{
    std::lock_guard lock(m_mutex);
    const QString label = QString::fromLatin1(file.decl().label).toUpper();
    if (m_handleUsers[&file] == 0 && !file.isOpen()) {
        m_lockedGivesUp = locked;
        const auto reset = qScopeGuard([this] { m_lockedGivesUp = nullptr; });
        if (m_usage[label] == 0) {
            openAndCheck(file);
        } else if (file.open(SharedReadWrite) != NoError) {
            // Another window holds the file and has checked it; this handle
            // only needs its own connection, and repairs where it cannot.
            file.close();
            openAndCheck(file);
        }
        if (!file.isOpen()) {
            m_handleUsers.erase(&file);
            return false;
        }
    }
    int& handleUsers = m_handleUsers[&file];
    ++handleUsers;
    ++m_usage[label];
    // Damage that a read or write met since the file was opened is repaired
    // at its next use, whoever met it.
    if (KeyedFile::damageNoted(file.path()))
        repair(file);
    return true;
}

void CountedOpen::repair(KeyedFile& file)
{
    std::lock_guard lock(m_mutex);
    const QString name = file.name();
    const QString path = file.path();
    QString why;
    if (file.onServer()) {
        // Keys missing on the server (a batch of appends cut off): built
        // again once the user agrees.
        m_messages.show(2, name);
        ErrorState failed;
        if (rebuildKeys(file, &failed) != NoError)
            m_messages.show(3, name, {}, failed);
        KeyedFile::clearDamageNote(path);
        return;
    }
    if (!tableReadable(path, file.decl(), &why)) {
        // The records themselves do not read. Nothing is taken from the file
        // (its keys still hold copies of the key fields); the program ends.
        const ErrorState failed(InvalidFile, why);
        file.close();
        m_messages.show(30, name, {}, failed);
        m_messages.halt(QStringLiteral("Disk Error"));
    }
    m_messages.show(2, name); // No ends the program
    ErrorState failed;
    bool replaced = false;
    // A file with a word index refills it with its keys, which takes a while:
    // the progress window shows it.
    const bool indexed = searchSourceOf(file.decl()) != nullptr;
    if (indexed) {
        KeyedFile::reportConversion({KeyConversionProgress::Started, name, 0});
        KeyedFile::reportConversion({KeyConversionProgress::BuildingKeys, name, 0});
    }
    const int rebuilt = rebuildKeys(file, &failed, &replaced);
    if (indexed)
        KeyedFile::reportConversion({KeyConversionProgress::Finished, name, 100});
    if (rebuilt != NoError)
        m_messages.show(3, name, {}, failed);
    if (replaced) {
        // Other handles of this process still read the file that was
        // replaced: they start again on the rebuilt one.
        for (auto& [other, users] : m_handleUsers)
            if (other != &file && other->isOpen() && other->path() == path) {
                const int mode = other->openMode();
                other->close();
                other->open(mode);
            }
    }
    KeyedFile::clearDamageNote(path);
    m_keysChecked[path] = fileState(path);
}

void CountedOpen::close(KeyedFile& file)
{
    std::lock_guard lock(m_mutex);
    auto it = m_handleUsers.find(&file);
    if (it == m_handleUsers.end() || it->second == 0)
        return;
    const QString label = QString::fromLatin1(file.decl().label).toUpper();
    if (--m_usage[label] <= 0)
        m_usage.erase(label);
    if (--it->second == 0) {
        file.close();
        m_handleUsers.erase(it);
    }
}

void CountedOpen::closeAll()
{
    std::lock_guard lock(m_mutex);
    for (auto& [file, users] : m_handleUsers)
        file->close();
    m_handleUsers.clear();
    m_usage.clear();
}

void CountedOpen::openAndCheck(KeyedFile& file, bool withUpgrade)
{
    const QString name = file.name();
    auto upgradeAndOpen = [&]() -> bool {
        if (!withUpgrade || !m_upgrade)
            return false;
        file.close();
        m_upgrade(file);
        return openHandle(file) == NoError;
    };

    int rc = openHandle(file);
    if (rc == FileLocked && m_lockedGivesUp) {
        // The caller has its own answer to a lock (an operation's message 34).
        *m_lockedGivesUp = errorOf(file);
        file.close();
        return;
    }
    if (rc == FileLocked) {
        file.send(QStringLiteral("Recover=10"));
        rc = openHandle(file);
    }
    // Still locked: another station is in the middle of a write, and may stay
    // there as long as it likes (a laptop asleep, a share that stalls). Its
    // lock is no damage: message 34 tells the user, and the open tries again.
    while (rc == FileLocked) {
        const ErrorState locked = errorOf(file);
        file.close();
        m_messages.show(34, name, QStringLiteral("Open"), locked);
        rc = openHandle(file);
    }
    switch (rc) {
    case NoError:
    case AlreadyOpen:
        return;
    case FileNotFound: {
        if (upgradeAndOpen())
            return;
        file.close();
        // Another station may have made the file meanwhile: a file found
        // there complete is as good as one made here.
        if (file.create() != NoError) {
            const ErrorState failed = errorOf(file);
            if (!file.exists() || openHandle(file) != NoError) {
                file.close();
                m_messages.show(4, name, {}, failed);
            }
            if (file.isOpen())
                return;
        }
        rc = openHandle(file);
        if (rc != NoError)
            m_messages.show(5, name, {}, errorOf(file));
        return;
    }
    case LayoutDiffers: {
        const ErrorState e = errorOf(file);
        if (upgradeAndOpen())
            return;
        m_messages.show(1, name, {}, file.errorCode() != NoError ? errorOf(file) : e);
        return;
    }
    case KeysMustBeRebuilt: {
        repair(file);
        rc = file.isOpen() ? NoError : openHandle(file);
        break;
    }
    default:
        break;
    }
    if (rc == NoError || rc == AlreadyOpen)
        return;
    const ErrorState failed = errorOf(file);
    if ((rc == InvalidFile || rc == FileSystemError) && upgradeAndOpen())
        return;
    file.close();
    m_messages.show(30, name, {}, failed);
    m_messages.halt(QStringLiteral("Disk Error"));
}

bool CountedOpen::keysIntact(const QString& path, const FileDecl& decl, QString* why)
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

bool CountedOpen::keysIntact(sqlite3* db, const FileDecl& decl, QString* why, bool* locked)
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

int CountedOpen::rebuildKeys(KeyedFile& file, ErrorState* error, bool* replaced)
{
    if (replaced)
        *replaced = false;
    const int mode = file.openMode() ? file.openMode() : int(SharedReadWrite);
    if (!file.isOpen()) {
        const int rc = file.open(mode);
        if (rc != NoError && rc != KeysMustBeRebuilt) {
            if (error)
                *error = ErrorState(rc, file.errorText());
            return rc;
        }
    }
    // In place first: every index dropped and made again in one transaction,
    // so that a rebuild cut off leaves the keys as they were.
    int err = file.build();
    if (file.onServer()) {
        if (err != NoError && error)
            *error = ErrorState(err, file.errorText(), 0, file.errorText());
        return err;
    }
    if (err == NoError) {
        QString why;
        if (keysIntact(file.path(), file.decl(), &why))
            return NoError;
        err = KeysMustBeRebuilt;
    }
    // A word index whose storage is gone cannot be refilled in place either.
    if (err != NoError && isSearchIndexDamage(file.driverCode(), file.errorText()))
        err = KeysMustBeRebuilt;
    if (err != KeysMustBeRebuilt) {
        if (error)
            *error = ErrorState(err, file.errorText(), 0, file.errorText());
        return err;
    }
    // Dropping an index reads its pages, which fails where they are damaged:
    // then the file is made anew from its records and replaces the old one.
    file.close();
    ErrorState e = rebuildByCopy(file.path(), file.decl());
    if (e.code == NoError && replaced)
        *replaced = true;
    const int reopened = file.open(mode);
    if (e.code == NoError && reopened != NoError)
        e = ErrorState(reopened, file.errorText());
    if (error)
        *error = e;
    return e.code;
}

bool CountedOpen::tableReadable(const QString& path, const FileDecl& decl, QString* why)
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

ErrorState CountedOpen::rebuildByCopy(const QString& path, const FileDecl& decl)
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
    KeyedFile fresh(decl, temp);
    if (fresh.create() != NoError) {
        discard();
        return ErrorState(fresh.errorCode(), fresh.errorText(), 0, fresh.errorText());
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

} // namespace koral
