#include "data/foreign_database.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace koral {

namespace {

constexpr int CopyAttempts = 5;

// What tells that a file changed between two looks at it.
struct FileMark
{
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0;
    bool operator==(const FileMark&) const = default;
};

FileMark markOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// Copies a file by reading it, so that the copy is ours (our owner, our
// permissions) and the original is opened for reading only.
bool copyBytes(const QString& from, const QString& to, QString& error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            error = in.errorString();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            error = out.errorString();
            return false;
        }
    }
    return out.flush();
}

class SqliteForeignDatabase : public ForeignDatabase
{
public:
    SqliteForeignDatabase(std::unique_ptr<QTemporaryDir> folder, sqlite3* db)
        : m_folder(std::move(folder)), m_db(db)
    {}
    ~SqliteForeignDatabase() override { sqlite3_close(m_db); }

    bool rows(const QString& sql, QList<QVariantList>& out, QString& error) override
    {
        out.clear();
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) !=
            SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        int rc;
        const int columns = sqlite3_column_count(st);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    row << QVariant(qint64(sqlite3_column_int64(st, i)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(st, i));
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QVariant(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
                }
            }
            out << row;
        }
        if (rc != SQLITE_DONE)
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

    bool hasTable(const QString& table) override
    {
        QList<QVariantList> found;
        QString error;
        return rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table'"), found,
                    error) &&
               std::any_of(found.cbegin(), found.cend(),
                           [&](const QVariantList& r) { return r.value(0).toString() == table; });
    }

    bool hasColumn(const QString& table, const QString& column) override
    {
        if (!hasTable(table))
            return false;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT name FROM pragma_table_info(?1)", -1, &st, nullptr) !=
            SQLITE_OK)
            return false;
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        bool found = false;
        while (!found && sqlite3_step(st) == SQLITE_ROW)
            found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) ==
                    column;
        sqlite3_finalize(st);
        return found;
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    sqlite3* m_db;
};

} // namespace

std::unique_ptr<ForeignDatabase> ForeignDatabase::snapshot(const QString& path, Status& status,
                                                           QString& error)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        status = Status::Missing;
        error = QStringLiteral("the file does not exist");
        return nullptr;
    }
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        status = Status::Unreadable;
        error = folder->errorString();
        return nullptr;
    }
    const QString copy = folder->filePath(QStringLiteral("snapshot.sqlite"));
    // The journals belong to the file: a write-ahead log holds committed
    // pages not yet in the file, a rollback journal undoes a write that was
    // cut off. Both are read with the file; the shared-memory index is not.
    const QStringList parts{QString(), QStringLiteral("-wal"), QStringLiteral("-journal")};
    bool steady = false;
    for (int attempt = 0; attempt < CopyAttempts && !steady; ++attempt) {
        QList<FileMark> before;
        for (const QString& part : parts)
            before << markOf(path + part);
        for (int i = 0; i < parts.size(); ++i) {
            QFile::remove(copy + parts[i]);
            if (before[i].exists && !copyBytes(path + parts[i], copy + parts[i], error)) {
                if (!QFileInfo::exists(path + parts[i]))
                    continue; // a journal that went away while we read: look again
                status = Status::Unreadable;
                return nullptr;
            }
        }
        steady = true;
        for (int i = 0; i < parts.size(); ++i)
            steady = steady && markOf(path + parts[i]) == before[i];
    }
    if (!steady) {
        status = Status::Busy;
        error = QStringLiteral("the file kept changing while it was read");
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        status = Status::Damaged;
        return nullptr;
    }
    auto result = std::make_unique<SqliteForeignDatabase>(std::move(folder), db);
    QList<QVariantList> check;
    QString checkError;
    if (!result->rows(QStringLiteral("PRAGMA quick_check"), check, checkError) ||
        check.value(0).value(0).toString() != QLatin1String("ok")) {
        status = Status::Damaged;
        error = checkError.isEmpty() ? check.value(0).value(0).toString() : checkError;
        return nullptr;
    }
    // Nothing of ours ever writes to it, not even by mistake.
    result->rows(QStringLiteral("PRAGMA query_only=1"), check, checkError);
    status = Status::Ok;
    return result;
}

} // namespace koral
