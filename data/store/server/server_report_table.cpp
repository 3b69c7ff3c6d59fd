// The reports of a catalogue on the database server: one table of its
// database (a report's path below the reports folder, the hash of its bytes
// and the bytes), and each station's folder kept in step with it. The folder
// remembers, in a file of its own, the hash of each report as it was when the
// two were last in step; that tells a change made here from one made
// elsewhere.

#include "data/error_codes.h"
#include "data/report_store.h"
#include "data/server_store.h"
#include "data/store/server/server_result.h"

#include <map>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace koral {

namespace {

const char* const Table = R"("REPORTS"."REPORTS")";
// What the folder held when it was last in step: "hash<TAB>path" a line.
const char* const InStep = ".in-step-with-server";
// A report file larger than this is not taken into the table.
constexpr qint64 LargestReport = 64 * 1024 * 1024;

using Hashes = std::map<QString, QString>; // by path

QString hashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A path below the folder as the table may hold it: folders and a name, none
// of them empty, "." or "..", no "\" or control character, not absolute. A
// row of any other path (written by whoever can write the table) never
// reaches the disk.
bool isSafePath(const QString& path)
{
    if (path.isEmpty() || path.size() > 1024 || path.startsWith(u'/'))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c == u'\\' || c == u'\x7f')
            return false;
    for (const QString& part : path.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

// The files of the folder and its subfolders (no links followed), by path.
Hashes localFiles(const QString& folder, std::map<QString, QByteArray>* contents = nullptr)
{
    Hashes out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString path = root.relativeFilePath(info.filePath());
        if (path == QLatin1String(InStep) || !isSafePath(path) || info.isSymLink() ||
            info.size() > LargestReport)
            continue;
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        out[path] = hashOf(bytes);
        if (contents)
            (*contents)[path] = bytes;
    }
    return out;
}

Hashes readInStep(const QString& folder)
{
    Hashes out;
    QFile f(QDir(folder).filePath(QLatin1String(InStep)));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).chopped(1);
        const qsizetype tab = line.indexOf(u'\t');
        if (tab > 0)
            out[line.mid(tab + 1)] = line.left(tab);
    }
    return out;
}

bool writeInStep(const QString& folder, const Hashes& hashes)
{
    QSaveFile f(QDir(folder).filePath(QLatin1String(InStep)));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const auto& [path, hash] : hashes)
        f.write((hash + u'\t' + path + u'\n').toUtf8());
    return f.commit();
}

bool writeFile(const QString& folder, const QString& path, const QByteArray& bytes)
{
    const QString target = QDir(folder).filePath(path);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QSaveFile f(target);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// "OLD/SITES.KRP" -> "OLD/SITES (this station).KRP", or with a number where
// that is taken.
QString keptAside(const QString& folder, const QString& path)
{
    const QFileInfo info(path);
    const QString dir = info.path() == u"." ? QString() : info.path() + u'/';
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = dir + info.completeBaseName() +
                             (n == 1 ? QStringLiteral(" (this station)")
                                     : QStringLiteral(" (this station %1)").arg(n)) +
                             suffix;
        if (!QFileInfo::exists(QDir(folder).filePath(name)))
            return name;
    }
}

class ReportTable : public ReportStore
{
public:
    ~ReportTable() override
    {
        if (m_conn)
            ServerStore::release(m_conn);
    }

    ErrorCode sync(const QString& folder, QString* error) override
    {
        const ErrorCode rc = syncFolder(folder);
        if (rc != NoError && error)
            *error = m_error;
        return rc;
    }

    ErrorCode exportTo(const QString& folder, QString* error)
    {
        Hashes server;
        ErrorCode rc = connect() ? serverHashes(server) : m_code;
        for (auto it = server.begin(); rc == NoError && it != server.end(); ++it) {
            QByteArray bytes;
            rc = fetch(it->first, it->second, &bytes);
            if (rc == NoError && !writeFile(folder, it->first, bytes))
                rc = fail(QStringLiteral("%1 cannot be written").arg(it->first));
        }
        if (rc != NoError && error)
            *error = m_error;
        return rc;
    }

    ErrorCode importFrom(const QString& folder, QString* error)
    {
        std::map<QString, QByteArray> contents;
        const Hashes local = localFiles(folder, &contents);
        ErrorCode rc = connect() ? NoError : m_code;
        for (auto it = local.begin(); rc == NoError && it != local.end(); ++it)
            rc = store(it->first, it->second, contents[it->first]);
        if (rc != NoError && error)
            *error = m_error;
        return rc;
    }

private:
    pg_conn* m_conn = nullptr;
    ErrorCode m_code = NoError;
    QString m_error;

    ErrorCode fail(const QString& text)
    {
        m_error = ServerStore::withoutPassword(text);
        return FileSystemError;
    }
    ErrorCode failed() { return fail(QString::fromUtf8(PQerrorMessage(m_conn))); }

    bool connect()
    {
        if (m_conn)
            return true;
        m_conn = ServerStore::acquire(&m_code, &m_error);
        if (!m_conn)
            return false;
        // Two stations making the table at once: the one that loses tries again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ServerRows schema{PQexec(m_conn, R"(CREATE SCHEMA IF NOT EXISTS "REPORTS")")};
            const ServerRows table{
                PQexec(m_conn, (QByteArray("CREATE TABLE IF NOT EXISTS ") + Table +
                                "(path text PRIMARY KEY, hash text NOT NULL, content bytea NOT "
                                "NULL)")
                                   .constData())};
            if (schema.ok() && table.ok())
                return true;
        }
        m_code = failed();
        return false;
    }

    ErrorCode serverHashes(Hashes& out)
    {
        const ServerRows rows{
            PQexec(m_conn, (QByteArray("SELECT path, hash FROM ") + Table).constData())};
        if (!rows.ok())
            return failed();
        for (int i = 0; i < PQntuples(rows.r); ++i) {
            const QString path = QString::fromUtf8(PQgetvalue(rows.r, i, 0));
            if (isSafePath(path))
                out[path] = QString::fromUtf8(PQgetvalue(rows.r, i, 1));
        }
        return NoError;
    }

    // The bytes of a report as the table holds them, when they are still
    // those of hash.
    ErrorCode fetch(const QString& path, const QString& hash, QByteArray* bytes)
    {
        const QByteArray p = path.toUtf8();
        const char* values[] = {p.constData()};
        const ServerRows rows{PQexecParams(
            m_conn, (QByteArray("SELECT content FROM ") + Table + " WHERE path = $1").constData(),
            1, nullptr, values, nullptr, nullptr, 1)};
        if (!rows.ok())
            return failed();
        if (PQntuples(rows.r) != 1)
            return fail(QStringLiteral("%1 was deleted meanwhile").arg(path));
        *bytes = QByteArray(PQgetvalue(rows.r, 0, 0), PQgetlength(rows.r, 0, 0));
        if (hashOf(*bytes) != hash)
            return fail(QStringLiteral("%1 was changed meanwhile").arg(path));
        return NoError;
    }

    ErrorCode store(const QString& path, const QString& hash, const QByteArray& bytes)
    {
        const QByteArray p = path.toUtf8(), h = hash.toUtf8();
        const char* values[] = {p.constData(), h.constData(), bytes.constData()};
        const int lengths[] = {0, 0, int(bytes.size())};
        const int formats[] = {0, 0, 1};
        const ServerRows rows{PQexecParams(
            m_conn,
            (QByteArray("INSERT INTO ") + Table +
             "(path, hash, content) VALUES ($1, $2, $3) ON CONFLICT (path) DO UPDATE SET hash = "
             "EXCLUDED.hash, content = EXCLUDED.content")
                .constData(),
            3, nullptr, values, lengths, formats, 0)};
        return rows.ok() ? NoError : failed();
    }

    ErrorCode drop(const QString& path)
    {
        const QByteArray p = path.toUtf8();
        const char* values[] = {p.constData()};
        const ServerRows rows{PQexecParams(
            m_conn, (QByteArray("DELETE FROM ") + Table + " WHERE path = $1").constData(), 1,
            nullptr, values, nullptr, nullptr, 0)};
        return rows.ok() ? NoError : failed();
    }

    ErrorCode push(const QString& folder, const QString& path, const QString& hash)
    {
        QFile f(QDir(folder).filePath(path));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 cannot be read").arg(path));
        const QByteArray bytes = f.readAll();
        if (hashOf(bytes) != hash)
            return fail(QStringLiteral("%1 was changed meanwhile").arg(path));
        return store(path, hash, bytes);
    }

    ErrorCode pull(const QString& folder, const QString& path, const QString& hash)
    {
        QByteArray bytes;
        if (const ErrorCode rc = fetch(path, hash, &bytes); rc != NoError)
            return rc;
        return writeFile(folder, path, bytes)
                   ? NoError
                   : fail(QStringLiteral("%1 cannot be written").arg(path));
    }

    ErrorCode syncFolder(const QString& folder)
    {
        if (!connect())
            return m_code;
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("%1 cannot be made").arg(folder));
        Hashes server;
        if (const ErrorCode rc = serverHashes(server); rc != NoError)
            return rc;
        const Hashes local = localFiles(folder);
        const Hashes before = readInStep(folder);
        Hashes now;
        std::map<QString, bool> paths;
        for (const Hashes* h : std::initializer_list<const Hashes*>{&local, &server, &before})
            for (const auto& [path, hash] : *h)
                paths[path] = true;
        auto value = [](const Hashes& h, const QString& path) {
            const auto it = h.find(path);
            return it == h.end() ? QString() : it->second;
        };
        ErrorCode rc = NoError;
        for (auto it = paths.begin(); rc == NoError && it != paths.end(); ++it) {
            const QString& path = it->first;
            const QString here = value(local, path), there = value(server, path),
                          was = value(before, path);
            QString result = here; // the report's hash once in step; empty when gone
            if (here == there) {
                // In step already.
            } else if (there == was || (there.isEmpty() && here != was && !here.isEmpty())) {
                // Changed or deleted here (also changed here and deleted
                // elsewhere): this station's goes to the table.
                rc = here.isEmpty() ? drop(path) : push(folder, path, here);
            } else if (here == was || here.isEmpty()) {
                // Changed or deleted elsewhere (also deleted here and changed
                // elsewhere): the table's comes here.
                result = there;
                if (there.isEmpty())
                    rc = QFile::remove(QDir(folder).filePath(path))
                             ? NoError
                             : fail(QStringLiteral("%1 cannot be deleted").arg(path));
                else
                    rc = pull(folder, path, there);
            } else {
                // Changed on both sides: the table's takes the place, this
                // station's is kept beside it and goes to the table as well.
                const QString aside = keptAside(folder, path);
                if (!QFile::rename(QDir(folder).filePath(path), QDir(folder).filePath(aside)))
                    rc = fail(QStringLiteral("%1 cannot be renamed").arg(path));
                else if ((rc = push(folder, aside, here)) == NoError)
                    now[aside] = here;
                result = there;
                if (rc == NoError)
                    rc = pull(folder, path, there);
            }
            if (rc == NoError && !result.isEmpty())
                now[path] = result;
            else if (rc != NoError && !was.isEmpty())
                now[path] = was; // taken up again next time
        }
        // What was done is remembered even when a step failed, so that the
        // next time takes up from there.
        if (!writeInStep(folder, now) && rc == NoError)
            rc = fail(QStringLiteral("%1 cannot be written").arg(QLatin1String(InStep)));
        return rc;
    }
};

} // namespace

std::unique_ptr<ReportStore> reportTable()
{
    return std::make_unique<ReportTable>();
}

ErrorCode exportReports(const QString& folder, QString* error)
{
    return ReportTable().exportTo(folder, error);
}

ErrorCode importReports(const QString& folder, QString* error)
{
    return ReportTable().importFrom(folder, error);
}

} // namespace koral
