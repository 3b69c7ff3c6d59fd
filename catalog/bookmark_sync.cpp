#include "catalog/bookmark_sync.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace koral::bookmarks {

namespace {

constexpr qint64 MaximumStateBytes = 256ll * 1024 * 1024;
const QByteArray StateHeader = QByteArrayLiteral("koral bookmark sync 1\n");

QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

} // namespace

BookmarkSync::BookmarkSync(const QString& folder, const QString& catalogue, const QString& store)
{
    const QByteArray key =
        QCryptographicHash::hash((canonical(catalogue) + u'\n' + canonical(store)).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    m_file = QDir(folder).filePath(QString::fromLatin1(key) + QStringLiteral(".sync"));
}

QString BookmarkSync::identity(const Bookmark& b)
{
    // The browser's identifier where it has one; else the place and address.
    if (!b.guid.isEmpty())
        return QStringLiteral("g:") + b.guid;
    return QStringLiteral("u:") + b.folders.join(u'\x1f') + u'\x1e' + b.url;
}

QByteArray BookmarkSync::digest(const Bookmark& b)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& part : {b.url, b.title, b.folders.join(u'\x1f'), b.tags.join(u'\x1f'),
                                b.shortcut, b.description}) {
        h.addData(part.toUtf8());
        h.addData(QByteArrayView("\x1e", 1));
    }
    return h.result().left(16);
}

void BookmarkSync::load()
{
    m_seen.clear();
    QFile f(m_file);
    if (f.size() > MaximumStateBytes || !f.open(QIODevice::ReadOnly))
        return;
    if (f.readLine() != StateHeader)
        return;
    // Each line: the digest in hex, a blank, the identity (UTF-8 in base64).
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const qsizetype blank = line.indexOf(' ');
        if (blank != 32)
            continue;
        m_seen.insert(QString::fromUtf8(QByteArray::fromBase64(line.mid(blank + 1))),
                      QByteArray::fromHex(line.left(blank)));
    }
}

BookmarkList BookmarkSync::changedSince(const BookmarkList& list, SyncCounts& counts) const
{
    counts = {};
    BookmarkList out;
    out.folders = list.folders;
    out.separators = list.separators;
    for (const Bookmark& b : list.links) {
        const auto seen = m_seen.constFind(identity(b));
        if (seen == m_seen.constEnd())
            ++counts.added;
        else if (*seen != digest(b))
            ++counts.changed;
        else {
            ++counts.unchanged;
            continue;
        }
        out.links.append(b);
    }
    return out;
}

bool BookmarkSync::remember(const BookmarkList& list, QString* error)
{
    if (!QDir().mkpath(QFileInfo(m_file).path())) {
        if (error)
            *error = QStringLiteral("the folder cannot be made");
        return false;
    }
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(StateHeader);
    QHash<QString, QByteArray> seen;
    for (const Bookmark& b : list.links) {
        const QString id = identity(b);
        const QByteArray d = digest(b);
        seen.insert(id, d);
        out.write(d.toHex() + ' ' + id.toUtf8().toBase64() + '\n');
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    m_seen = std::move(seen);
    return true;
}

} // namespace koral::bookmarks
