#include "catalog/file_words_indexer.h"

#include "catalog/page_archive.h"
#include "data/file_words.h"
#include "data/keyed_file.h"
#include "engine/kept_pages.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>

namespace koral {

namespace {

struct Job
{
    QString label; // whose words: the owner of a kept copy, else NETFILES
    qint64 row = 0;
    QString place;
    QString path;
    QString stamp;
    QString name; // for a note
};

QString stampOf(const QFileInfo& f)
{
    return QStringLiteral("%1:%2").arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
}

} // namespace

FileWordsIndexer& FileWordsIndexer::instance()
{
    static FileWordsIndexer* indexer = new FileWordsIndexer; // lives as long as the program
    return *indexer;
}

QString FileWordsIndexer::wordsPath()
{
    return QDir(KeptPages::folder()).absoluteFilePath(QStringLiteral("words.sqlite"));
}

void FileWordsIndexer::refresh()
{
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    m_again = false;
    m_notes.clear();
    m_read = 0;
    // What there is to read, gathered here: a quick pass over the files' records.
    std::vector<Job> jobs;
    QSet<QString> seen; // label + row
    const FileDecl* decl = Dictionary::file(QStringLiteral("NETFILES"));
    KeyedFile f(*decl);
    if (f.exists() && f.open(ReadOnly | DenyNone) == NoError) {
        static const QRegularExpression copyRow(
            QStringLiteral(R"(^(NETADDR|WEBPAGES)-(\d+)\.html$)"));
        f.setPhysical();
        while (f.next() == NoError) {
            const QString name =
                f.buffer().value(QStringLiteral("NET1:FILE_NAME")).toString().trimmed();
            if (fileTextKind(name).isEmpty())
                continue;
            Job job;
            job.path = KeptPages::pathOf(name);
            job.name = QFileInfo(name).fileName();
            if (isKeptCopyName(name)) {
                const QRegularExpressionMatch m = copyRow.match(job.name);
                job.label = m.captured(1);
                job.row = m.captured(2).toLongLong();
                job.place = QStringLiteral("Kept copy");
            } else {
                job.label = QStringLiteral("NETFILES");
                job.row = f.currentRow();
                job.place = QStringLiteral("File ") + job.name;
            }
            job.stamp = stampOf(QFileInfo(job.path));
            seen.insert(job.label + u'\t' + QString::number(job.row));
            jobs.push_back(std::move(job));
        }
        f.close();
    }
    QDir().mkpath(KeptPages::folder());
    auto words = std::make_shared<FileWords>(wordsPath());
    // Words of files no longer there go; those of unchanged files stay.
    std::vector<Job> toRead;
    QHash<QString, QHash<qint64, QString>> stamps;
    for (const QString& label : FileWords::labels()) {
        stamps.insert(label, words->stamps(label));
        for (auto it = stamps[label].cbegin(); it != stamps[label].cend(); ++it)
            if (!seen.contains(label + u'\t' + QString::number(it.key())))
                words->remove(label, it.key());
    }
    for (Job& job : jobs)
        if (stamps.value(job.label).value(job.row) != job.stamp)
            toRead.push_back(std::move(job));
    if (toRead.empty()) {
        m_running = false;
        emit finished();
        return;
    }
    // Read in a worker; each text is written here as it comes.
    const FileTextLimits limits = m_limits;
    QPointer<FileWordsIndexer> self(this);
    QThreadPool::globalInstance()->start([self, words, toRead = std::move(toRead), limits] {
        for (const Job& job : toRead) {
            // A kept copy's words were written beside it when it was kept.
            FileText text;
            const QString beside = job.path.chopped(5) + QStringLiteral(".txt");
            if (job.place == u"Kept copy" && QFileInfo(beside).isFile())
                text = readFileText(beside, limits);
            else
                text = readFileText(job.path, limits);
            QMetaObject::invokeMethod(self, [self, words, job, text] {
                if (!self)
                    return;
                if (!text.error.isEmpty()) {
                    self->m_notes << QStringLiteral("%1: %2").arg(job.name, text.error);
                    words->remove(job.label, job.row);
                    return;
                }
                if (words->put(job.label, job.row, job.place, text.text, job.stamp))
                    ++self->m_read;
                else
                    self->m_notes << QStringLiteral("%1: %2").arg(job.name, words->errorText());
            });
        }
        QMetaObject::invokeMethod(self, [self] {
            if (!self)
                return;
            self->m_running = false;
            emit self->finished();
            if (self->m_again)
                self->refresh();
        });
    });
}

} // namespace koral
