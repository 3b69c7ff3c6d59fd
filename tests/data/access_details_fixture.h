#pragma once
// The access details tests' pieces: the real NETADDR file, its stored
// passwords read with SQLite alone, and a catalogue of an earlier version
// whose passwords are stored as typed.

#include "storage_fixture.h"

#include "data/dictionary.h"
#include "data/field_cipher.h"
#include "data/keyed_file.h"

#include <QFile>
#include <sqlite3.h>

namespace koral::test {

inline const FileDecl& netaddr()
{
    return *Dictionary::file(QStringLiteral("NETADDR"));
}

inline int netaddrField(const char* name)
{
    return netaddr().fieldIndex(QLatin1String(name));
}

inline bool runSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == 0;
    sqlite3_close(db);
    return ok;
}

inline QString storedPassword(const QString& path, const QString& id)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QString out = QStringLiteral("<none>");
    sqlite3_prepare_v2(db, "SELECT PASSWORD FROM NETADDR WHERE NETADDR_ID = ?", -1, &stmt, nullptr);
    const QByteArray utf8 = id.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the record of the id into the file's buffer.
inline ErrorCode getRecord(KeyedFile& f, const QString& id)
{
    f.buffer().clear();
    f.buffer().setText(netaddrField("NETADDR_ID"), id);
    return f.get(QStringLiteral("NetAddrIDKey"));
}

inline ErrorCode addRecord(KeyedFile& f, const QString& id, const QString& password)
{
    f.buffer().clear();
    f.buffer().setText(netaddrField("NETADDR_ID"), id);
    f.buffer().setText(netaddrField("TITLE"), QStringLiteral("Site ") + id);
    f.buffer().setText(netaddrField("PASSWORD"), password);
    return f.add();
}

// A NETADDR file of an earlier version: rows written with their passwords
// as typed, and no sealed mark.
inline bool makePlainCatalogue(int rows)
{
    FieldCipher::clearKey();
    KeyedFile f(netaddr());
    if (f.create() != NoError)
        return false;
    QString sql = QStringLiteral("BEGIN;");
    sql += QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
               "INSERT INTO NETADDR(NETADDR_ID, _key_NETADDR_ID, TITLE, PASSWORD) "
               "SELECT i, i, 'Site ' || i, CASE WHEN i % 3 = 0 THEN '' ELSE 'pw-' || i END "
               "FROM n;")
               .arg(rows);
    sql += QStringLiteral("COMMIT;");
    if (!runSql(KeyedFile::pathFor(QStringLiteral("NETADDR")), sql))
        return false;
    // The key columns as that version filled them.
    return f.open() == NoError && f.refillKeyColumns() == NoError && f.close() == NoError;
}

inline qint64 plainPasswords(const QString& path)
{
    return sqliteValue(path, QStringLiteral("SELECT count(*) FROM NETADDR WHERE PASSWORD <> '' "
                                            "AND PASSWORD NOT LIKE 's2:%'"));
}

} // namespace koral::test
