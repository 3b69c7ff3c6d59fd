#include "catalog/browser_bookmarks.h"

#include <algorithm>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace koral::bookmarks {

namespace {

// The places database's fixed folders and what the browser calls them in
// its bookmark file; the menu's links stand at the top.
struct PlacesRoot
{
    const char* guid;
    const char* shownAs; // nullptr: the links stand at the top
};
constexpr PlacesRoot PlacesRoots[] = {
    {"menu________", nullptr},
    {"toolbar_____", "Bookmarks Toolbar"},
    {"unfiled_____", "Other Bookmarks"},
    {"mobile______", "Mobile Bookmarks"},
};
const QString PlacesRootGuid = QStringLiteral("root________");
const QString PlacesTagsGuid = QStringLiteral("tags________");

qint64 secondsFromMicroseconds(qint64 us)
{
    return us > 0 ? us / 1'000'000 : 0;
}

} // namespace

ParseStatus placesTree(const QList<PlacesRow>& rows, BookmarkList& out)
{
    out = {};
    QHash<qint64, qsizetype> byId;
    for (qsizetype i = 0; i < rows.size(); ++i)
        byId.insert(rows[i].id, i);
    QHash<qint64, QList<qsizetype>> children;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].parent != rows[i].id)
            children[rows[i].parent].append(i);
    for (QList<qsizetype>& list : children)
        std::stable_sort(list.begin(), list.end(), [&](qsizetype a, qsizetype b) {
            return rows[a].position != rows[b].position ? rows[a].position < rows[b].position
                                                        : rows[a].id < rows[b].id;
        });

    qint64 root = 0;
    qint64 tags = -1;
    for (const PlacesRow& r : rows) {
        if (r.guid == PlacesRootGuid)
            root = r.id;
        else if (r.guid == PlacesTagsGuid)
            tags = r.id;
    }

    // The tags of each address: the titles of the folders in the tags root
    // that hold a link to it.
    QHash<QString, QStringList> tagsOf;
    if (tags >= 0) {
        for (qsizetype t : children.value(tags)) {
            const PlacesRow& tag = rows[t];
            if (tag.type != PlacesRow::Folder || tag.title.trimmed().isEmpty())
                continue;
            for (qsizetype l : children.value(tag.id)) {
                const QString& url = rows[l].url;
                if (rows[l].type == PlacesRow::Link && !url.isEmpty() &&
                    !tagsOf[url].contains(tag.title))
                    tagsOf[url].append(tag.title);
            }
        }
        for (QStringList& list : tagsOf)
            std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
    }

    // Depth first from the root, in the browser's order, each row once.
    struct Visit
    {
        qsizetype row;
        QStringList folders;
    };
    QList<Visit> stack;
    const QList<qsizetype> top = children.value(root);
    for (auto it = top.crbegin(); it != top.crend(); ++it) {
        const PlacesRow& r = rows[*it];
        if (r.id == tags || r.id == root)
            continue;
        QStringList path;
        bool known = false;
        for (const PlacesRoot& fixed : PlacesRoots)
            if (r.guid == QLatin1String(fixed.guid)) {
                known = true;
                if (fixed.shownAs)
                    path << QString::fromLatin1(fixed.shownAs);
            }
        if (!known && r.type == PlacesRow::Folder)
            path << r.title;
        // A fixed folder is entered as its name (or as the top); any other
        // row of the root is visited as itself.
        if (known) {
            const QList<qsizetype> inside = children.value(r.id);
            if (!path.isEmpty())
                ++out.folders;
            for (auto c = inside.crbegin(); c != inside.crend(); ++c)
                stack.append(Visit{*c, path});
        } else {
            stack.append(Visit{*it, {}});
        }
    }
    QSet<qint64> seen{root};
    if (tags >= 0)
        seen.insert(tags);
    while (!stack.isEmpty()) {
        const Visit v = stack.takeLast();
        const PlacesRow& r = rows[v.row];
        if (seen.contains(r.id))
            continue;
        seen.insert(r.id);
        switch (r.type) {
        case PlacesRow::Link: {
            if (out.links.size() >= MaximumLinks)
                return ParseStatus::TooManyLinks;
            Bookmark b;
            b.folders = v.folders;
            b.title = r.title;
            b.url = r.url;
            b.description = r.description;
            b.tags = tagsOf.value(r.url);
            b.added = secondsFromMicroseconds(r.added);
            b.modified = secondsFromMicroseconds(r.modified);
            b.shortcut = r.keyword;
            b.guid = r.guid;
            out.links.append(std::move(b));
            break;
        }
        case PlacesRow::Folder: {
            ++out.folders;
            QStringList path = v.folders;
            if (path.size() < MaximumFolderDepth)
                path << r.title;
            const QList<qsizetype> inside = children.value(r.id);
            for (auto c = inside.crbegin(); c != inside.crend(); ++c)
                stack.append(Visit{*c, path});
            break;
        }
        case PlacesRow::Separator:
            ++out.separators;
            break;
        default:
            break;
        }
    }
    return ParseStatus::Ok;
}

qint64 secondsFromChromium(const QString& value)
{
    // 11,644,473,600 seconds lie between 1601 and 1970.
    bool ok = false;
    const qint64 us = value.toLongLong(&ok);
    if (!ok || us <= 0)
        return 0;
    const qint64 s = us / 1'000'000 - 11'644'473'600ll;
    return s > 0 ? s : 0;
}

ParseStatus parseChromium(const QByteArray& json, BookmarkList& out)
{
    out = {};
    if (json.size() > MaximumFileBytes)
        return ParseStatus::TooLarge;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    const QJsonObject roots = doc.object().value(QLatin1String("roots")).toObject();
    if (error.error != QJsonParseError::NoError || roots.isEmpty())
        return ParseStatus::NotBookmarks;

    // The roots in the browser's order, then any others it may add.
    struct Root
    {
        const char* key;
        const char* shownAs;
    };
    constexpr Root known[] = {{"bookmark_bar", "Bookmarks bar"},
                              {"other", "Other bookmarks"},
                              {"synced", "Mobile bookmarks"}};
    QStringList order;
    QHash<QString, QString> shown;
    for (const Root& r : known) {
        order << QString::fromLatin1(r.key);
        shown.insert(QString::fromLatin1(r.key), QString::fromLatin1(r.shownAs));
    }
    QStringList others = roots.keys();
    others.sort();
    for (const QString& k : others)
        if (!order.contains(k))
            order << k;

    struct Visit
    {
        QJsonObject node;
        QStringList folders;
    };
    for (const QString& key : order) {
        const QJsonValue rootValue = roots.value(key);
        if (!rootValue.isObject())
            continue;
        const QJsonObject root = rootValue.toObject();
        QString name = root.value(QLatin1String("name")).toString().trimmed();
        if (name.isEmpty())
            name = shown.value(key, key);
        ++out.folders;
        QList<Visit> stack;
        const QJsonArray top = root.value(QLatin1String("children")).toArray();
        for (qsizetype i = top.size() - 1; i >= 0; --i)
            stack.append(Visit{top.at(i).toObject(), {name}});
        while (!stack.isEmpty()) {
            const Visit v = stack.takeLast();
            const QString type = v.node.value(QLatin1String("type")).toString();
            const QString title = v.node.value(QLatin1String("name")).toString();
            if (type == QLatin1String("url")) {
                if (out.links.size() >= MaximumLinks)
                    return ParseStatus::TooManyLinks;
                Bookmark b;
                b.folders = v.folders;
                b.title = title;
                b.url = v.node.value(QLatin1String("url")).toString();
                b.added = secondsFromChromium(v.node.value(QLatin1String("date_added")).toString());
                b.modified =
                    secondsFromChromium(v.node.value(QLatin1String("date_modified")).toString());
                b.guid = v.node.value(QLatin1String("guid")).toString();
                out.links.append(std::move(b));
            } else if (type == QLatin1String("folder")) {
                ++out.folders;
                QStringList path = v.folders;
                if (path.size() < MaximumFolderDepth)
                    path << title;
                const QJsonArray inside = v.node.value(QLatin1String("children")).toArray();
                for (qsizetype i = inside.size() - 1; i >= 0; --i)
                    stack.append(Visit{inside.at(i).toObject(), path});
            }
        }
    }
    return ParseStatus::Ok;
}

} // namespace koral::bookmarks
