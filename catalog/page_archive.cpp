#include "catalog/page_archive.h"

#include "catalog/file_words_indexer.h"
#include "data/file_words.h"
#include "data/keyed_file.h"
#include "engine/clock.h"
#include "engine/kept_pages.h"
#include "engine/launcher.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace koral {

namespace {

const QRegularExpression CopyName(QStringLiteral(R"(^(NETADDR|WEBPAGES)-\d+\.html$)"));

QString value(const RecordBuffer& b, const char* field)
{
    return b.value(QLatin1String(field)).toString().trimmed();
}

// The owner of a NETFILES record that is a kept copy; empty when it is none.
std::pair<QString, QString> ownerOf(const RecordBuffer& b)
{
    if (value(b, "NET1:NETFILE_ID").compare(QLatin1String(KeptCopyId), Qt::CaseInsensitive) != 0 ||
        !isKeptCopyName(value(b, "NET1:FILE_NAME")))
        return {};
    const QString page = value(b, "NET1:WEBPAGE_ID");
    if (!page.isEmpty())
        return {QStringLiteral("WEBPAGES"), page};
    return {QStringLiteral("NETADDR"), value(b, "NET1:NETADDR_ID")};
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* why)
{
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (why)
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString());
    return false;
}

} // namespace

bool KeptCopy::exists() const
{
    return QFileInfo(path).isFile();
}

QString keptCopyKey(const QString& file, const QString& id)
{
    return file + u'\t' + id.trimmed().toUpper();
}

bool isKeptCopyName(const QString& fileName)
{
    const QString name = QDir::fromNativeSeparators(fileName.trimmed());
    return CopyName.match(QFileInfo(name).fileName()).hasMatch() &&
           QFileInfo(KeptPages::pathOf(name)).absolutePath() == KeptPages::folder();
}

namespace {

KeptCopy copyOf(const KeyedFile& f, const QString& file, const QString& id)
{
    KeptCopy c;
    c.file = file;
    c.id = id;
    c.fileName = value(f.buffer(), "NET1:FILE_NAME");
    c.path = KeptPages::pathOf(c.fileName);
    c.date = f.buffer().value(QStringLiteral("NET1:DATE_UPDATED")).toInt();
    c.size = QFileInfo(c.path).size();
    c.row = f.currentRow();
    return c;
}

bool openFiles(KeyedFile& f)
{
    return f.exists() && f.open(ReadOnly | DenyNone) == NoError;
}

} // namespace

QHash<QString, KeptCopy> keptCopies(Edition edition)
{
    QHash<QString, KeptCopy> out;
    const FileDecl* decl = Dictionary::file(QStringLiteral("NETFILES"), edition);
    if (!decl)
        return out;
    KeyedFile f(*decl);
    if (!openFiles(f))
        return out;
    f.setPhysical();
    while (f.next() == NoError) {
        const auto [file, id] = ownerOf(f.buffer());
        if (!file.isEmpty() && !id.isEmpty())
            out.insert(keptCopyKey(file, id), copyOf(f, file, id));
    }
    f.close();
    return out;
}

std::optional<KeptCopy> keptCopyOf(const QString& file, const QString& id, Edition edition)
{
    const FileDecl* decl = Dictionary::file(QStringLiteral("NETFILES"), edition);
    if (!decl || id.trimmed().isEmpty())
        return std::nullopt;
    KeyedFile f(*decl);
    if (!openFiles(f))
        return std::nullopt;
    // The files of the record, by the key of its ID.
    const QString key = file == u"WEBPAGES" ? QStringLiteral("NET1:WEBPAGEIDKEY")
                                            : QStringLiteral("NET1:NETADDRKEY");
    std::optional<KeptCopy> found;
    if (f.setWithin(key, {id.trimmed()}) == NoError)
        while (!found && f.next() == NoError) {
            const auto [owner, ownerId] = ownerOf(f.buffer());
            if (owner == file && ownerId.compare(id.trimmed(), Qt::CaseInsensitive) == 0)
                found = copyOf(f, owner, ownerId);
        }
    f.close();
    return found;
}

bool openKeptCopy(const KeptCopy& copy)
{
    const QString browser = Launcher::find(QStringLiteral("xdg-open"));
    return !browser.isEmpty() && copy.exists() &&
           Launcher::runner().startDetached(
               browser, {QUrl::fromLocalFile(copy.path).toString(QUrl::FullyEncoded)}, {});
}

ErrorCode storeKeptCopy(const UrlRecord& record, const KeptPage& page, QString* why)
{
    const QString folder = KeptPages::folder();
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("%1: the folder cannot be made")
                       .arg(QDir::toNativeSeparators(folder));
        return FileSystemError;
    }
    const QString name = QStringLiteral("%1-%2.html").arg(record.file).arg(record.row);
    const QString path = QDir(folder).absoluteFilePath(name);
    if (!writeFile(path, page.copy.html, why))
        return FileSystemError;
    // The page's words for the search, beside it.
    if (!writeFile(path.chopped(5) + QStringLiteral(".txt"), page.copy.text.toUtf8(), why))
        return FileSystemError;

    const FileDecl* decl = Dictionary::file(QStringLiteral("NETFILES"));
    KeyedFile f(*decl);
    ErrorCode rc = f.exists() ? NoError : f.create();
    if (rc == NoError)
        rc = f.open(ReadWrite | DenyNone);
    if (rc != NoError) {
        if (why)
            *why = f.errorText();
        return rc;
    }
    bool found = false;
    f.setPhysical();
    while (!found && f.next() == NoError) {
        const auto [file, id] = ownerOf(f.buffer());
        found = file == record.file && id.compare(record.id, Qt::CaseInsensitive) == 0;
    }
    const qint32 today = clock::today();
    RecordBuffer& b = f.buffer();
    if (!found) {
        b.clear();
        b.setValue(QStringLiteral("NET1:NETFILE_ID"), QLatin1String(KeptCopyId));
        b.setValue(record.file == u"WEBPAGES" ? QStringLiteral("NET1:WEBPAGE_ID")
                                              : QStringLiteral("NET1:NETADDR_ID"),
                   record.id);
        b.setValue(QStringLiteral("NET1:DATE_ENTERED"), today);
    }
    b.setValue(QStringLiteral("NET1:TITLE"),
               QStringLiteral("Kept copy: %1")
                   .arg(page.copy.title.isEmpty() ? record.title : page.copy.title)
                   .left(100));
    b.setValue(QStringLiteral("NET1:FILE_NAME"), KeptPages::storedName(name));
    b.setValue(QStringLiteral("NET1:DATE_UPDATED"), today);
    QString description =
        QStringLiteral("Kept copy of %1 as found on %2: %3 bytes, %4 resources in it, %5 left out.")
            .arg(page.finalUrl, clock::toQDate(today).toString(Qt::ISODate))
            .arg(page.copy.html.size())
            .arg(page.resources)
            .arg(page.dropped);
    if (page.copy.needsScript)
        description += QStringLiteral(" The page shows its content by script: kept as it arrived.");
    b.setValue(QStringLiteral("NET1:DESCRIPTION"), description.left(1000));
    rc = found ? f.put() : f.add();
    if (rc != NoError && why)
        *why = f.errorText();
    f.close();
    if (rc == NoError) {
        // The page's words go into the search at once, stamped as the
        // indexer stamps the copy, so that it need not read the copy again.
        const QFileInfo info(path);
        FileWords(FileWordsIndexer::wordsPath())
            .put(record.file, record.row, QStringLiteral("Kept copy"), page.copy.text,
                 QStringLiteral("%1:%2")
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    return rc;
}

} // namespace koral
