#include "data/catalogue_move.h"

#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "data/report_store.h"
#include "data/server_store.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>
#include <vector>

namespace koral {

namespace {

// The files a catalogue is made of: the dictionary's and the version file.
std::vector<const FileDecl*> catalogueFiles()
{
    std::vector<const FileDecl*> files = Dictionary::files(Edition::Full);
    files.push_back(&Dictionary::versionFile());
    return files;
}

QString inFolder(const QString& folder, const FileDecl& decl)
{
    return QDir(folder).absoluteFilePath(QString::fromLatin1(decl.label));
}

// The name a file is copied under on the server until the copy is complete.
QString stagingName(const FileDecl& decl)
{
    return QString::fromLatin1(decl.label) + QStringLiteral(".copying");
}

bool stopped(const std::atomic<bool>* stop, QString* why)
{
    if (!stop || !stop->load())
        return false;
    *why = QStringLiteral("the copy was stopped");
    return true;
}

// The records of a file read ahead of their copy on a thread of their own,
// so that reading the folder's file and writing to the target overlap. The
// reader stays at most a few batches ahead; stopping it leaves the rest unread.
class ReadAhead
{
public:
    struct Record
    {
        RecordBuffer buffer;
        qint64 row;
        qint64 change;
    };

    explicit ReadAhead(KeyedFile& source) : m_source(source)
    {
        m_thread = std::thread([this] { read(); });
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next batch (empty at the end); *rc is the reading's outcome once
    // every record is taken: RecordNotAvailable when all were read.
    std::vector<Record> take(int* rc)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_finished; });
        if (m_batches.empty()) {
            *rc = m_rc;
            return {};
        }
        std::vector<Record> batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return batch;
    }

private:
    static constexpr size_t BatchSize = 500;
    static constexpr size_t BatchesAhead = 4;

    KeyedFile& m_source;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<Record>> m_batches;
    bool m_cancelled = false;
    bool m_finished = false;
    int m_rc = NoError;

    void read()
    {
        m_source.setPhysical();
        int rc = NoError;
        std::vector<Record> batch;
        auto hand = [&] {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_batches.size() < BatchesAhead || m_cancelled; });
            if (m_cancelled)
                return false;
            m_batches.push_back(std::move(batch));
            batch.clear();
            m_changed.notify_all();
            return true;
        };
        while ((rc = m_source.next()) == NoError) {
            batch.push_back({m_source.buffer(), m_source.currentRow(), m_source.currentChange()});
            if (batch.size() == BatchSize && !hand())
                return;
        }
        if (!batch.empty() && !hand())
            return;
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_rc = rc;
        m_changed.notify_all();
    }
};

// Copies every record of source into the empty target, as stored; copied is
// told every so many records how many are done.
int copyRecords(KeyedFile& source, KeyedFile& target, QString* why, const std::atomic<bool>* stop,
                const std::function<void(qint64)>& copied)
{
    auto failed = [&](KeyedFile& f) {
        *why = f.name() + QStringLiteral(": ") + f.errorText();
        return f.errorCode() ? f.errorCode() : int(FileSystemError);
    };
    if (target.stream() != NoError)
        return failed(target);
    int rc = NoError;
    qint64 count = 0;
    {
        ReadAhead ahead(source);
        for (std::vector<ReadAhead::Record> batch = ahead.take(&rc); !batch.empty();
             batch = ahead.take(&rc))
            for (ReadAhead::Record& r : batch) {
                if (stopped(stop, why))
                    return CatalogueMove::Stopped;
                if (++count % 1000 == 0)
                    copied(count);
                target.buffer() = std::move(r.buffer);
                if (target.addCopy(r.row, r.change) != NoError)
                    return failed(target);
            }
    }
    if (rc != RecordNotAvailable)
        return failed(source);
    return target.flush() == NoError ? int(NoError) : failed(target);
}

} // namespace

int CatalogueMove::toServer(const QString& folder, const Progress& progress, QString* why,
                            const std::atomic<bool>* stop)
{
    if (!ServerStore::active()) {
        *why = QStringLiteral("no server is set");
        return FileSystemError;
    }
    const std::vector<const FileDecl*> files = catalogueFiles();
    std::vector<const FileDecl*> present;
    for (const FileDecl* d : files) {
        if (!QFileInfo::exists(KeyedFile::pathFor(inFolder(folder, *d))))
            continue;
        if (KeyedFile(*d).exists()) {
            *why = QStringLiteral("the server holds %1 already").arg(QLatin1String(d->label));
            return FileSystemError;
        }
        present.push_back(d);
    }
    std::vector<std::pair<QString, QString>> names;
    auto discard = [&] {
        for (const FileDecl* d : present)
            KeyedFile(*d, stagingName(*d)).removeFile();
    };
    // What an earlier copy cut off left, of every file it may have copied.
    for (const FileDecl* d : files)
        KeyedFile(*d, stagingName(*d)).removeFile();
    int done = 0;
    for (const FileDecl* d : present) {
        if (progress)
            progress(QString::fromLatin1(d->label), done * 100 / int(present.size()));
        KeyedFile source(*d, inFolder(folder, *d), KeyedFile::Store::Files);
        KeyedFile target(*d, stagingName(*d));
        int rc = source.open();
        if (rc != NoError) {
            *why = source.name() + QStringLiteral(": ") + source.errorText();
        } else if ((rc = target.create()) != NoError || (rc = target.open()) != NoError) {
            *why = target.name() + QStringLiteral(": ") + target.errorText();
        } else {
            // The bar moves within a file as its records are copied.
            const qint64 records = std::max<qint64>(source.records(), 1);
            const auto copied = [&](qint64 count) {
                if (progress)
                    progress(QString::fromLatin1(d->label),
                             int((done * records + std::min(count, records)) * 100 /
                                 (records * qint64(present.size()))));
            };
            rc = copyRecords(source, target, why, stop, copied);
        }
        if (rc != NoError) {
            target.close();
            discard();
            return rc;
        }
        names.emplace_back(stagingName(*d), QString::fromLatin1(d->label));
        ++done;
    }
    if (stopped(stop, why)) {
        discard();
        return Stopped;
    }
    // The reports go with the catalogue, into its table of reports.
    if (const QString reports = QDir(folder).filePath(QStringLiteral("REPORTS"));
        QFileInfo::exists(reports)) {
        if (int rc = importReports(reports, why); rc != NoError) {
            discard();
            return rc;
        }
    }
    // Every file takes its place at once (on the server, in one transaction).
    KeyedFile staged(*files.front(), stagingName(*files.front()));
    if (int rc = staged.store().renameAll(names, why); rc != NoError) {
        discard();
        return rc;
    }
    if (progress)
        progress({}, 100);
    return NoError;
}

int CatalogueMove::toFolder(const QString& folder, const Progress& progress, QString* why,
                            const std::atomic<bool>* stop)
{
    if (!ServerStore::active()) {
        *why = QStringLiteral("no server is set");
        return FileSystemError;
    }
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return FileSystemError;
    }
    std::vector<const FileDecl*> present;
    for (const FileDecl* d : catalogueFiles()) {
        if (!KeyedFile(*d).exists())
            continue;
        if (QFileInfo::exists(KeyedFile::pathFor(inFolder(folder, *d)))) {
            *why = QStringLiteral("the folder holds %1 already").arg(QLatin1String(d->label));
            return FileSystemError;
        }
        present.push_back(d);
    }
    // The copies are made beside, in a folder of their own, and moved in
    // when all are complete.
    const QString staging = QDir(folder).absoluteFilePath(QStringLiteral(".catalogue-copying"));
    QDir(staging).removeRecursively();
    QDir().mkpath(staging);
    int done = 0;
    for (const FileDecl* d : present) {
        if (progress)
            progress(QString::fromLatin1(d->label), done * 100 / int(present.size()));
        if (stopped(stop, why)) {
            QDir(staging).removeRecursively();
            return Stopped;
        }
        KeyedFile source(*d);
        if (int rc = source.copyTo(inFolder(staging, *d)); rc != NoError) {
            *why = source.name() + QStringLiteral(": ") + source.errorText();
            QDir(staging).removeRecursively();
            return rc;
        }
        ++done;
    }
    for (const FileDecl* d : present) {
        const QString from = KeyedFile::pathFor(inFolder(staging, *d));
        if (!QFile::rename(from, KeyedFile::pathFor(inFolder(folder, *d)))) {
            *why = QStringLiteral("cannot move %1 into the folder").arg(QLatin1String(d->label));
            for (const FileDecl* moved : present)
                if (moved != d)
                    QFile::remove(KeyedFile::pathFor(inFolder(folder, *moved)));
                else
                    break;
            QDir(staging).removeRecursively();
            return FileSystemError;
        }
    }
    QDir(staging).removeRecursively();
    // The reports of the server's catalogue, beside the files as a folder
    // keeps them.
    if (int rc = exportReports(QDir(folder).filePath(QStringLiteral("REPORTS")), why);
        rc != NoError)
        return rc;
    if (progress)
        progress({}, 100);
    return NoError;
}

} // namespace koral
