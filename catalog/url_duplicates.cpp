#include "catalog/url_duplicates.h"

#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "engine/form_engine.h"

#include <algorithm>
#include <QHash>
#include <QUrl>

namespace koral {

namespace {

struct UrlFile
{
    const char* label;
    const char* prefix;
    const char* id;
    const char* kind;
    const char* form;
    const char* key;
};

const UrlFile Items{"NETADDR", "NET", "NETADDR_ID", "Item", "UPDATENETADDR", "NetAddrIDKey"};
const UrlFile Pages{"WEBPAGES", "WEB1", "WEBPAGE_ID", "Web Page", "UPDATEWEBPAGES", "WEBPAGEIDKey"};

const UrlFile& urlFile(const QString& label)
{
    return label == QLatin1String(Pages.label) ? Pages : Items;
}

QString fieldOf(const UrlFile& f, const char* name)
{
    return QStringLiteral("%1:%2").arg(QLatin1String(f.prefix), QLatin1String(name));
}

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("ftp"))
        return 21;
    return -1;
}

QString withoutTrailingSlash(QString s)
{
    if (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

void readFile(const UrlFile& uf, Edition edition, std::vector<UrlRecord>& out)
{
    const FileDecl* decl = Dictionary::file(QLatin1String(uf.label), edition);
    if (!decl)
        return;
    KeyedFile f(*decl);
    if (f.open(ReadOnly | DenyNone) != NoError)
        return;
    f.setPhysical();
    while (f.next() == NoError) {
        const RecordBuffer& b = f.buffer();
        UrlRecord r;
        r.url = b.value(fieldOf(uf, "URL")).toString().trimmed();
        if (r.url.isEmpty())
            continue;
        r.file = QLatin1String(uf.label);
        r.id = b.value(fieldOf(uf, uf.id)).toString().trimmed();
        r.title = b.value(fieldOf(uf, "TITLE")).toString().trimmed();
        if (&uf == &Items)
            r.category = b.value(fieldOf(uf, "TYPE")).toString().trimmed();
        else // the item's ID until the items are read
            r.category = b.value(fieldOf(uf, "NETADDR_ID")).toString().trimmed();
        r.followUp = b.value(fieldOf(uf, "FOLLOW_UP_DATE")).toInt();
        r.row = f.currentRow();
        out.push_back(r);
    }
    f.close();
}

} // namespace

QString normalisedUrl(const QString& url)
{
    const QString text = url.trimmed();
    const QUrl u(text, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
        return withoutTrailingSlash(text.left(text.indexOf(u'#')).trimmed());
    QUrl n(u);
    n.setFragment({}); // a place within the same page
    n.setScheme(u.scheme().toLower());
    n.setHost(u.host().toLower());
    if (u.port() == defaultPort(n.scheme()))
        n.setPort(-1);
    if (n.path().endsWith(u'/'))
        n.setPath(withoutTrailingSlash(n.path()), QUrl::TolerantMode);
    return n.toString(QUrl::FullyEncoded);
}

QString UrlRecord::describe() const
{
    const QString what = QStringLiteral("%1 %2").arg(QLatin1String(urlFile(file).kind), id);
    return title.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, title);
}

QString UrlRecord::form() const
{
    return QLatin1String(urlFile(file).form);
}

QString UrlRecord::primaryKey() const
{
    return field(urlFile(file).key);
}

QString UrlRecord::field(const char* name) const
{
    return fieldOf(urlFile(file), name);
}

QString UrlRecord::idField() const
{
    return field(urlFile(file).id);
}

std::vector<UrlRecord> urlRecords(Edition edition)
{
    std::vector<UrlRecord> out;
    readFile(Items, edition, out);
    QHash<QString, QString> categoryOf;
    for (const UrlRecord& r : out)
        categoryOf.insert(r.id.toUpper(), r.category);
    const size_t items = out.size();
    readFile(Pages, edition, out);
    for (size_t i = items; i < out.size(); ++i)
        out[i].category = categoryOf.value(out[i].category.toUpper());
    return out;
}

std::vector<std::vector<UrlRecord>> duplicateUrlGroups(std::vector<UrlRecord> records)
{
    std::vector<std::pair<QString, UrlRecord>> keyed;
    keyed.reserve(records.size());
    for (UrlRecord& r : records) {
        QString key = normalisedUrl(r.url);
        keyed.emplace_back(std::move(key), std::move(r));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second.file != b.second.file)
            return a.second.file == QLatin1String(Items.label);
        return a.second.id < b.second.id;
    });
    std::vector<std::vector<UrlRecord>> groups;
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].first == keyed[i].first)
            ++j;
        if (j - i > 1) {
            std::vector<UrlRecord> g;
            for (size_t k = i; k < j; ++k)
                g.push_back(std::move(keyed[k].second));
            groups.push_back(std::move(g));
        }
        i = j;
    }
    return groups;
}

QString duplicateUrlWarning(FormEngine& form)
{
    const UrlFile& uf = urlFile(form.decl().file);
    const QString field = fieldOf(uf, "URL");
    const QString url = normalisedUrl(form.value(field).toString());
    if (url.isEmpty())
        return {};
    const bool change = form.localRequest() == GlobalCodes::ChangeRecord;
    if (change && normalisedUrl(form.savedRecord().value(field).toString()) == url)
        return {};
    QStringList others;
    for (const UrlRecord& r : urlRecords(form.context().edition())) {
        if (change && r.file == QLatin1String(uf.label) && r.row == form.file().currentRow())
            continue;
        if (normalisedUrl(r.url) == url)
            others << r.describe();
    }
    if (others.isEmpty())
        return {};
    return QStringLiteral("Another record has this URL:|%1||Save all the same?")
        .arg(others.join(u'|'));
}

} // namespace koral
