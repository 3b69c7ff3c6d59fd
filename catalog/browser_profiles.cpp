#include "catalog/browser_profiles.h"

#include "catalog/browser_bookmarks.h"
#include "data/foreign_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>

namespace koral::bookmarks {

namespace {

void addFirefoxProfiles(const QString& folder, QList<BrowserProfile>& out)
{
    const QString ini = QDir(folder).filePath(QStringLiteral("profiles.ini"));
    if (!QFileInfo::exists(ini))
        return;
    QSettings settings(ini, QSettings::IniFormat);
    QStringList sections = settings.childGroups();
    // Profile0, Profile1, ... in the browser's order.
    sections.removeIf([](const QString& s) { return !s.startsWith(QLatin1String("Profile")); });
    std::sort(sections.begin(), sections.end(), [](const QString& a, const QString& b) {
        return a.mid(7).toInt() < b.mid(7).toInt();
    });
    for (const QString& section : sections) {
        settings.beginGroup(section);
        const QString path = settings.value(QStringLiteral("Path")).toString();
        const bool relative = settings.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
        QString name = settings.value(QStringLiteral("Name")).toString();
        settings.endGroup();
        if (path.isEmpty())
            continue;
        const QString profile =
            QDir::cleanPath(relative ? QDir(folder).filePath(path) : QDir(path).absolutePath());
        const QString store = QDir(profile).filePath(QStringLiteral("places.sqlite"));
        if (!QFileInfo(store).isFile())
            continue;
        if (name.isEmpty())
            name = QFileInfo(profile).fileName();
        bool listed = false;
        for (const BrowserProfile& p : out)
            listed = listed || p.store == store;
        if (!listed)
            out.append({BrowserProfile::Kind::Places, QStringLiteral("Firefox"), name, store});
    }
}

void addChromiumProfiles(const QString& browser, const QString& folder, QList<BrowserProfile>& out)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // The names the browser shows, from its Local State file.
    QFile state(dir.filePath(QStringLiteral("Local State")));
    QJsonObject names;
    if (state.size() < 16 * 1024 * 1024 && state.open(QIODevice::ReadOnly))
        names = QJsonDocument::fromJson(state.readAll())
                    .object()
                    .value(QLatin1String("profile"))
                    .toObject()
                    .value(QLatin1String("info_cache"))
                    .toObject();
    QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // "Default" first, then "Profile 1", "Profile 2" ... by number.
    std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        const bool da = a == QLatin1String("Default"), db = b == QLatin1String("Default");
        if (da != db)
            return da;
        return a.section(u' ', 1).toInt() < b.section(u' ', 1).toInt();
    });
    for (const QString& f : folders) {
        const QString store = dir.filePath(f + QStringLiteral("/Bookmarks"));
        if (!QFileInfo(store).isFile())
            continue;
        QString name = names.value(f).toObject().value(QLatin1String("name")).toString();
        if (name.isEmpty())
            name = f;
        out.append({BrowserProfile::Kind::Chromium, browser, name, store});
    }
}

} // namespace

QList<BrowserProfile> findBrowserProfiles(const QString& home)
{
    QList<BrowserProfile> out;
    const QDir h(home);
    for (const char* folder : {".mozilla/firefox", "snap/firefox/common/.mozilla/firefox",
                               ".var/app/org.mozilla.firefox/.mozilla/firefox"})
        addFirefoxProfiles(h.filePath(QString::fromLatin1(folder)), out);
    const struct
    {
        const char* browser;
        const char* folder;
    } chromiumFamily[] = {
        {"Chromium", ".config/chromium"},
        {"Chromium", "snap/chromium/common/chromium"},
        {"Chromium", ".var/app/org.chromium.Chromium/config/chromium"},
        {"Google Chrome", ".config/google-chrome"},
        {"Brave", ".config/BraveSoftware/Brave-Browser"},
        {"Microsoft Edge", ".config/microsoft-edge"},
    };
    for (const auto& c : chromiumFamily)
        addChromiumProfiles(QString::fromLatin1(c.browser),
                            h.filePath(QString::fromLatin1(c.folder)), out);
    return out;
}

StoreRead readPlaces(const QString& placesFile, BookmarkList& out)
{
    using Status = ForeignDatabase::Status;
    Status status;
    QString error;
    const std::unique_ptr<ForeignDatabase> db =
        ForeignDatabase::snapshot(placesFile, status, error);
    if (!db) {
        const StoreRead::Status s = status == Status::Missing      ? StoreRead::Status::Missing
                                    : status == Status::Unreadable ? StoreRead::Status::Unreadable
                                    : status == Status::Busy       ? StoreRead::Status::Busy
                                                                   : StoreRead::Status::Damaged;
        return {s, error};
    }
    if (!db->hasColumn(QStringLiteral("moz_bookmarks"), QStringLiteral("guid")) ||
        !db->hasColumn(QStringLiteral("moz_places"), QStringLiteral("url")))
        return {StoreRead::Status::NotBookmarks, {}};
    // Descriptions: the page's own since the places layout has them, else
    // the older bookmark annotation.
    QString description = QStringLiteral("''");
    if (db->hasColumn(QStringLiteral("moz_places"), QStringLiteral("description")))
        description = QStringLiteral("IFNULL(p.description,'')");
    else if (db->hasTable(QStringLiteral("moz_items_annos")) &&
             db->hasTable(QStringLiteral("moz_anno_attributes")))
        description = QStringLiteral(
            "IFNULL((SELECT a.content FROM moz_items_annos a JOIN moz_anno_attributes n ON "
            "n.id = a.anno_attribute_id WHERE a.item_id = b.id AND n.name = "
            "'bookmarkProperties/description'),'')");
    const QString keyword = db->hasTable(QStringLiteral("moz_keywords"))
                                ? QStringLiteral("IFNULL((SELECT k.keyword FROM moz_keywords k "
                                                 "WHERE k.place_id = b.fk ORDER BY k.id LIMIT "
                                                 "1),'')")
                                : QStringLiteral("''");
    QList<QVariantList> rows;
    if (!db->rows(QStringLiteral("SELECT b.id, IFNULL(b.parent,0), IFNULL(b.type,0), "
                                 "IFNULL(b.position,0), IFNULL(b.title,''), IFNULL(b.guid,''), "
                                 "IFNULL(p.url,''), %1, %2, IFNULL(b.dateAdded,0), "
                                 "IFNULL(b.lastModified,0) FROM moz_bookmarks b LEFT JOIN "
                                 "moz_places p ON p.id = b.fk")
                      .arg(keyword, description),
                  rows, error))
        return {StoreRead::Status::Damaged, error};
    QList<PlacesRow> places;
    places.reserve(rows.size());
    for (const QVariantList& r : rows) {
        PlacesRow p;
        p.id = r.value(0).toLongLong();
        p.parent = r.value(1).toLongLong();
        p.type = r.value(2).toInt();
        p.position = r.value(3).toLongLong();
        p.title = r.value(4).toString();
        p.guid = r.value(5).toString();
        p.url = r.value(6).toString();
        p.keyword = r.value(7).toString();
        p.description = r.value(8).toString();
        p.added = r.value(9).toLongLong();
        p.modified = r.value(10).toLongLong();
        places.append(std::move(p));
    }
    if (placesTree(places, out) == ParseStatus::TooManyLinks)
        return {StoreRead::Status::TooManyLinks, {}};
    return {};
}

StoreRead readProfile(const BrowserProfile& profile, BookmarkList& out)
{
    out = {};
    if (profile.kind == BrowserProfile::Kind::Places)
        return readPlaces(profile.store, out);
    QFile file(profile.store);
    if (!file.exists())
        return {StoreRead::Status::Missing, {}};
    if (file.size() > MaximumFileBytes)
        return {StoreRead::Status::TooLarge, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {StoreRead::Status::Unreadable, file.errorString()};
    switch (parseChromium(file.read(MaximumFileBytes + 1), out)) {
    case ParseStatus::Ok:
        return {};
    case ParseStatus::TooLarge:
        return {StoreRead::Status::TooLarge, {}};
    case ParseStatus::TooManyLinks:
        return {StoreRead::Status::TooManyLinks, {}};
    case ParseStatus::NotBookmarks:
        break;
    }
    return {StoreRead::Status::NotBookmarks, {}};
}

bool seedFirefoxProfile(const QString& folder, const QByteArray& html, QString& error)
{
    const QDir dir(folder);
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        error =
            QStringLiteral("the folder \"%1\" is not empty").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder \"%1\" cannot be made")
                    .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString file =
        QDir(QFileInfo(folder).absoluteFilePath()).filePath(QStringLiteral("bookmarks.html"));
    for (QChar c : file)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            error = QStringLiteral("the folder's name holds control characters");
            return false;
        }
    // The preferences are script-like text: the path is written as a quoted
    // string with its quotes and backslashes escaped.
    QString quoted = file;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    const QByteArray prefs =
        QStringLiteral("user_pref(\"browser.places.importBookmarksHTML\", true);\n"
                       "user_pref(\"browser.bookmarks.file\", \"%1\");\n")
            .arg(quoted)
            .toUtf8();
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("bookmarks.html"), html},
                                      std::pair{QStringLiteral("user.js"), prefs}}) {
        QSaveFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            error = QStringLiteral("\"%1\" cannot be written: %2").arg(name, out.errorString());
            return false;
        }
    }
    return true;
}

QString describeFailure(const BrowserProfile& profile, const StoreRead& read)
{
    const QString who =
        QStringLiteral("The bookmarks of %1 (profile \"%2\")").arg(profile.browser, profile.name);
    QString why;
    switch (read.status) {
    case StoreRead::Status::Ok:
        return {};
    case StoreRead::Status::Missing:
        why = QStringLiteral("cannot be found: the file \"%1\" is gone.").arg(profile.store);
        break;
    case StoreRead::Status::Unreadable:
        why = QStringLiteral("cannot be read: %1.").arg(read.error);
        break;
    case StoreRead::Status::Busy:
        why = QStringLiteral("kept changing while they were read.|Try again in a moment, or close "
                             "the browser first.");
        break;
    case StoreRead::Status::Damaged:
        why = QStringLiteral("cannot be read: the file \"%1\" is damaged (%2).|The browser's own "
                             "file was left as it is.")
                  .arg(profile.store, read.error);
        break;
    case StoreRead::Status::NotBookmarks:
        why = QStringLiteral("cannot be read: \"%1\" does not hold bookmarks in a form Koral "
                             "knows.")
                  .arg(profile.store);
        break;
    case StoreRead::Status::TooLarge:
        why = QStringLiteral("are larger than %1 MB and are not imported.")
                  .arg(MaximumFileBytes / (1024 * 1024));
        break;
    case StoreRead::Status::TooManyLinks:
        why = QStringLiteral("hold more than %1 links and are not imported.").arg(MaximumLinks);
        break;
    }
    return who + u' ' + why;
}

} // namespace koral::bookmarks
