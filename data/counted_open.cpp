#include "data/counted_open.h"

#include "data/key_collation.h"
#include "data/sql_name.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>
#include <string_view>

namespace koral {

namespace {

constexpr int SamplesPerFile = 4;

// One statement on the checking connection; false on any error but the end.
struct Probe
{
    sqlite3* db;
    QString* why;

    bool fail(const char* what)
    {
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
    if (rc != NoError)
        return rc;
    // The keys are probed once for each state of the file: until something
    // changes it, a file found intact in this process is not probed again.
    const QString path = file.path();
    const QString state = fileState(path);
    auto it = m_keysChecked.find(path);
    if (!state.isEmpty() && it != m_keysChecked.end() && it->second == state)
        return NoError;
    // On the file's own connection, which has read the schema already.
    if (!keysIntact(file.connection(), file.decl()))
        return KeysMustBeRebuilt;
    m_keysChecked[path] = state;
    return NoError;
}

void CountedOpen::open(KeyedFile& file)
{
    std::lock_guard lock(m_mutex);
    const QString label = QString::fromLatin1(file.decl().label).toUpper();
    int& handleUsers = m_handleUsers[&file];
    if (handleUsers == 0 && !file.isOpen()) {
        if (m_usage[label] == 0) {
            openAndCheck(file);
        } else if (file.open(SharedReadWrite) != NoError) {
            // Another window holds the file and has checked it; this handle
            // only needs its own connection, and repairs where it cannot.
            file.close();
            openAndCheck(file);
        }
    }
    ++handleUsers;
    ++m_usage[label];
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
    if (rc == FileLocked) {
        file.send(QStringLiteral("Recover=10"));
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
        if (file.create() != NoError)
            m_messages.show(4, name, {}, errorOf(file));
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
        m_messages.show(2, name); // No ends the program
        if (!file.isOpen())
            file.open(SharedReadWrite);
        ErrorState failed;
        if (rebuildKeys(file, &failed) != NoError)
            m_messages.show(3, name, {}, failed);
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
    if (sqlite3_open_v2(path.toUtf8().constData(), &connection.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (why)
            *why = QStringLiteral("cannot open");
        return false;
    }
    registerKeyCollation(connection.db);
    sqlite3_busy_timeout(connection.db, 2000);
    return keysIntact(connection.db, decl, why);
}

bool CountedOpen::keysIntact(sqlite3* db, const FileDecl& decl, QString* why)
{
    Probe probe{db, why};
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
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return done(true);
}

int CountedOpen::rebuildKeys(KeyedFile& file, ErrorState* error)
{
    const int mode = file.openMode() ? file.openMode() : int(SharedReadWrite);
    if (file.isOpen() && file.build() == NoError && keysIntact(file.path(), file.decl()))
        return NoError;
    // Dropping an index reads its pages, which fails where they are damaged.
    // So the file forgets its indexes without reading them, is rewritten from
    // its records alone (which drops the damaged pages), and gets its keys
    // built afresh. Each step is a transaction of its own; a crash between
    // them leaves a file without keys, which the next open rebuilds.
    file.close();
    const QString table = QString::fromLatin1(file.decl().table);
    int rc = SQLITE_OK;
    QString text;
    for (const char* step : {"forget", "rewrite"}) {
        sqlite3* db = nullptr;
        rc = sqlite3_open_v2(file.path().toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            registerKeyCollation(db);
            sqlite3_busy_timeout(db, 2000);
            if (step == std::string_view("forget")) {
                sqlite3_stmt* stmt = nullptr;
                rc = sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK)
                    rc = sqlite3_prepare_v2(db,
                                            "DELETE FROM sqlite_schema WHERE type = 'index' AND "
                                            "tbl_name = ? AND sql IS NOT NULL",
                                            -1, &stmt, nullptr);
                if (rc == SQLITE_OK) {
                    const QByteArray t = table.toUtf8();
                    sqlite3_bind_text(stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
                    rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
                }
                sqlite3_finalize(stmt);
                sqlite3_exec(db, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr);
            } else {
                rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
            }
        }
        text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            break;
    }
    int err = file.open(mode);
    if (err == KeysMustBeRebuilt)
        err = file.build();
    ErrorState e(err, file.errorText());
    if (err == NoError && rc != SQLITE_OK)
        e = ErrorState(FileSystemError, text, rc, text);
    else if (err == NoError && !keysIntact(file.path(), file.decl(), &e.text))
        e.code = KeysMustBeRebuilt;
    if (error)
        *error = e;
    return e.code;
}

} // namespace koral
