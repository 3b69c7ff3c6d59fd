#include "report/report_dictionary.h"

#include "report/report_definition.h"

#include <QRegularExpression>

namespace koral {

namespace {

struct FileTitle
{
    const char* label;
    const char* title;
};

// The catalogue files the report tools offer, under their titles, in the
// order the report manager lists them under "@Others".
const FileTitle FileTitles[] = {
    {"NETADDR", "Internet Information for objects"},
    {"NETFILES", "Downloaded Files"},
    {"KEYTERMS", "Key Words etc."},
    {"BROWSERS", "Browser Applications"},
    {"MAILAPP", "E-Mail Applications"},
    {"EMAIL", "E-Mail addresses"},
    {"VIEWERS", "Viewer Applications and their pathes"},
    {"WEBPAGES", "Additional Webpages for Main URL"},
    {"WEBTYPES", "Web Site Classifications / Categories"},
    {"NOTES", "Additional Notes"},
};

struct FieldCaption
{
    const char* caption;
    const char* name;
};

const FieldCaption WebTypesFields[] = {
    {"TYPE", "WEB:TYPE"},
    {"IMPORTANCE", "WEB:IMPORTANCE"},
    {"DATE ENTERED", "WEB:DATE_ENTERED"},
    {"DATE UPDATED", "WEB:DATE_UPDATED"},
    {"NOTE", "WEB:NOTE"},
};

const FieldCaption NetAddrFields[] = {
    {"NETADDR_ID", "NET:NETADDR_ID"},
    {"IMPORTANCE", "NET:IMPORTANCE"},
    {"FOLLOW UP", "NET:FOLLOW_UP"},
    {"FOLLOW UP DATE", "NET:FOLLOW_UP_DATE"},
    {"TICK", "NET:TICK"},
    {"TYPE", "NET:TYPE"},
    {"ADDRESS ID", "NET:ADDRESS_ID"},
    {"COMP_NAME", "NET:COMP_NAME"},
    {"DATE_ENTERED", "NET:DATE_ENTERED"},
    {"DATE_UPDATED", "NET:DATE_UPDATED"},
    {"Title / Name of the web page", "NET:TITLE"},
    {"URL", "NET:URL"},
    {"FILENAME", "NET:FILENAME"},
    {"EMAIL_ADDR", "NET:EMAIL_ADDR"},
    {"WEBMASTER", "NET:WEBMASTER"},
    {"DOC_ID", "NET:DOC_ID"},
    {"CONTACTPERSON", "NET:CONTACTPERSON"},
    {"Position, function", "NET:POSITION"},
    {"PHONE", "NET:PHONE"},
    {"FAXNO", "NET:FAXNO"},
    {"EXE PATH", "NET:EXE_PATH"},
    {"MAIL PATH", "NET:MAIL_PATH"},
    {"MAIL NAME", "NET:MAIL_NAME"},
    {"USER ID", "NET:USER_ID"},
    {"PASSWORD", "NET:PASSWORD"},
    {"KEYTERM", "NET:KEYTERM"},
    {"USERDEF 01", "NET:USERDEF01"},
    {"USERDEF 02", "NET:USERDEF02"},
    {"USERDEF 03", "NET:USERDEF03"},
    {"USERDEF 04", "NET:USERDEF04"},
    {"USERDEF 05", "NET:USERDEF05"},
    {"USERDEF 06", "NET:USERDEF06"},
    {"USERDEF 07", "NET:USERDEF07"},
    {"USERDEF 08", "NET:USERDEF08"},
    {"SHORT DESCRIPTION", "NET:SHORT_DESCRIPTION"},
    {"NOTE                        MEMO(60000)", "NET:NOTE"},
};

const FieldCaption WebPagesFields[] = {
    {"WEBPAGE ID", "WEB1:WEBPAGE_ID"},
    {"NETADDR ID", "WEB1:NETADDR_ID"},
    {"Title / Name of the Web Page", "WEB1:TITLE"},
    {"URL", "WEB1:URL"},
    {"DATE ENTERED", "WEB1:DATE_ENTERED"},
    {"DATE UPDATED", "WEB1:DATE_UPDATED"},
    {"KEYTERM", "WEB1:KEYTERM"},
    {"FILENAME", "WEB1:FILENAME"},
    {"IMPORTANCE", "WEB1:IMPORTANCE"},
    {"USER ID", "WEB1:USER_ID"},
    {"PASSWORD", "WEB1:PASSWORD"},
    {"FOLLOW UP DATE", "WEB1:FOLLOW_UP_DATE"},
    {"TICK", "WEB1:TICK"},
    {"SHORT DESCRIPTION", "WEB1:SHORT_DESCRIPTION"},
    {"EXE PATH", "WEB1:EXE_PATH"},
    {"APPLICAT NAME", "WEB1:APPLICAT_NAME"},
    {"NOTE", "WEB1:NOTE"},
};

const FieldCaption NetFilesFields[] = {
    {"NETFILE ID", "NET1:NETFILE_ID"},
    {"NETADDR ID", "NET1:NETADDR_ID"},
    {"WEBPAGE ID", "NET1:WEBPAGE_ID"},
    {"NOTE ID", "NET1:NOTE_ID"},
    {"TITLE", "NET1:TITLE"},
    {"DATE ENTERED", "NET1:DATE_ENTERED"},
    {"DATE UPDATED", "NET1:DATE_UPDATED"},
    {"FOLLOW UP DATE", "NET1:FOLLOW_UP_DATE"},
    {"FILE NAME", "NET1:FILE_NAME"},
    {"VIEWER PATH", "NET1:VIEWER_PATH"},
    {"DESCRIPTION", "NET1:DESCRIPTION"},
};

// The Internet report's files, outermost first; each is joined under the one
// before it.
struct JoinedFile
{
    const char* label;
    const FieldCaption* fields;
    size_t count;
};

template <size_t N> JoinedFile joined(const char* label, const FieldCaption (&fields)[N])
{
    return {label, fields, N};
}

const JoinedFile InternetFiles[] = {
    joined("WEBTYPES", WebTypesFields),
    joined("NETADDR", NetAddrFields),
    joined("WEBPAGES", WebPagesFields),
    joined("NETFILES", NetFilesFields),
};

DictionaryEntry group(const char* caption, const QString& name)
{
    return {QLatin1String(caption), DictionaryKind::Group, 0, name};
}

DictionaryEntry file(DictionaryKind kind, int depth, const QString& label)
{
    return {reportFileTitle(label), kind, -depth, label};
}

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

QString reportFileTitle(const QString& label)
{
    for (const FileTitle& t : FileTitles)
        if (label == QLatin1String(t.label))
            return latin(t.title);
    return {};
}

std::vector<DictionaryEntry> managerDictionaryEntries()
{
    // The file a report reads first, then every file the tools offer.
    std::vector<DictionaryEntry> out;
    out.push_back(group("@ProcessedFiles", latin(ManagerDictionaryName)));
    out.push_back(file(DictionaryKind::TreeFile, 1, latin(FileTitles[0].label)));
    out.push_back(group("@Others", latin(OthersSeparator)));
    for (size_t i = 1; i < std::size(FileTitles); ++i)
        out.push_back(file(DictionaryKind::TreeFile, 1, latin(FileTitles[i].label)));
    return out;
}

std::vector<DictionaryEntry> internetDictionaryEntries()
{
    std::vector<DictionaryEntry> out;
    out.push_back(group("@ProcessedFiles", latin(InternetReportType)));
    int depth = 0;
    for (const JoinedFile& f : InternetFiles) {
        ++depth;
        out.push_back(file(depth == 1 ? DictionaryKind::TreeFile : DictionaryKind::JoinedFile,
                           depth, latin(f.label)));
        for (size_t i = 0; i < f.count; ++i)
            out.push_back({latin(f.fields[i].caption), DictionaryKind::Field, depth + 1,
                           latin(f.fields[i].name)});
    }
    out.push_back(group("@Others", latin(OthersSeparator)));
    return out;
}

QString dictionaryText(const std::vector<DictionaryEntry>& entries)
{
    QString out;
    for (const DictionaryEntry& e : entries)
        out += e.caption + u'|' + QString::number(int(e.kind)) + u'|' + QString::number(e.level) +
               u'|' + e.name + u'|';
    return out;
}

QString managerDictionary()
{
    return dictionaryText(managerDictionaryEntries());
}

QString internetDictionary()
{
    return dictionaryText(internetDictionaryEntries());
}

const DictionaryGroup* DictionaryTree::group(const QString& caption) const
{
    for (const DictionaryGroup& g : groups)
        if (g.caption == caption)
            return &g;
    return nullptr;
}

namespace {

bool refuse(QString* error, int entry, const QString& why)
{
    if (error)
        *error = entry > 0 ? QStringLiteral("Entry %1: %2").arg(entry).arg(why) : why;
    return false;
}

} // namespace

bool parseDictionaryEntries(const QString& text, std::vector<DictionaryEntry>* entries,
                            QString* error)
{
    entries->clear();
    if (text.isEmpty())
        return refuse(error, 0, QStringLiteral("The dictionary is empty."));
    if (!text.endsWith(u'|'))
        return refuse(error, 0, QStringLiteral("The dictionary does not end with \"|\"."));
    QStringList parts = text.split(u'|');
    parts.removeLast(); // after the closing "|"
    if (parts.size() % 4 != 0)
        return refuse(error, int(parts.size() / 4) + 1,
                      QStringLiteral("the entry has %1 of its 4 fields.").arg(parts.size() % 4));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,9}$"));
    for (qsizetype i = 0; i < parts.size(); i += 4) {
        const int n = int(i / 4) + 1;
        const QString& kind = parts[i + 1];
        const QString& level = parts[i + 2];
        if (!number.match(kind).hasMatch())
            return refuse(error, n, QStringLiteral("the kind \"%1\" is not a number.").arg(kind));
        if (!number.match(level).hasMatch())
            return refuse(error, n, QStringLiteral("the level \"%1\" is not a number.").arg(level));
        const int k = kind.toInt();
        if (k != int(DictionaryKind::Group) && k != int(DictionaryKind::TreeFile) &&
            k != int(DictionaryKind::JoinedFile) && k != int(DictionaryKind::Field))
            return refuse(error, n, QStringLiteral("the kind %1 is not known.").arg(k));
        entries->push_back({parts[i], DictionaryKind(k), level.toInt(), parts[i + 3]});
    }
    return true;
}

bool parseDictionary(const QString& text, DictionaryTree* tree, QString* error)
{
    tree->groups.clear();
    std::vector<DictionaryEntry> entries;
    if (!parseDictionaryEntries(text, &entries, error))
        return false;
    DictionaryTree out;
    // The latest file at each depth of the current group, as index into its files.
    std::vector<int> chain;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DictionaryEntry& e = entries[i];
        const int n = int(i) + 1;
        if (e.kind == DictionaryKind::Group) {
            if (e.level != 0)
                return refuse(error, n,
                              QStringLiteral("a group has level 0, not %1.").arg(e.level));
            out.groups.push_back({e.caption, e.name, {}});
            chain.clear();
            continue;
        }
        if (out.groups.empty())
            return refuse(error, n,
                          QStringLiteral("\"%1\" comes before the first group.").arg(e.caption));
        DictionaryGroup& g = out.groups.back();
        if (e.name.isEmpty())
            return refuse(error, n, QStringLiteral("\"%1\" has no name.").arg(e.caption));
        if (e.kind == DictionaryKind::Field) {
            if (chain.empty())
                return refuse(error, n,
                              QStringLiteral("the field %1 has no file above it.").arg(e.name));
            DictionaryFile& f = g.files[size_t(chain.back())];
            if (e.level != f.depth + 1)
                return refuse(error, n,
                              QStringLiteral("the field %1 has level %2; its file %3 takes "
                                             "fields at level %4.")
                                  .arg(e.name)
                                  .arg(e.level)
                                  .arg(f.label)
                                  .arg(f.depth + 1));
            f.fields.push_back({e.caption, e.name});
            continue;
        }
        const int depth = -e.level;
        if (e.kind == DictionaryKind::TreeFile && e.level != -1)
            return refuse(error, n,
                          QStringLiteral("the file %1 starts a tree at level -1, not %2.")
                              .arg(e.name)
                              .arg(e.level));
        if (e.kind == DictionaryKind::JoinedFile && (depth < 2 || depth > int(chain.size()) + 1))
            return refuse(error, n,
                          QStringLiteral("the file %1 at level %2 has no file at level %3 "
                                         "to join.")
                              .arg(e.name)
                              .arg(e.level)
                              .arg(e.level + 1));
        DictionaryFile f{e.caption, e.name, depth, depth == 1 ? -1 : chain[size_t(depth - 2)], {}};
        g.files.push_back(std::move(f));
        chain.resize(size_t(depth - 1));
        chain.push_back(int(g.files.size()) - 1);
    }
    *tree = std::move(out);
    return true;
}

std::vector<DictionaryEntry> dictionaryEntries(const DictionaryTree& tree)
{
    std::vector<DictionaryEntry> out;
    for (const DictionaryGroup& g : tree.groups) {
        out.push_back({g.caption, DictionaryKind::Group, 0, g.name});
        for (const DictionaryFile& f : g.files) {
            out.push_back({f.caption,
                           f.depth == 1 ? DictionaryKind::TreeFile : DictionaryKind::JoinedFile,
                           -f.depth, f.label});
            for (const DictionaryField& d : f.fields)
                out.push_back({d.caption, DictionaryKind::Field, f.depth + 1, d.name});
        }
    }
    return out;
}

} // namespace koral
