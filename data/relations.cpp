#include "data/relations.h"

namespace koral {

namespace {
constexpr auto Restrict = DeleteRule::Restrict;
constexpr auto Cascade = DeleteRule::Cascade;
constexpr auto Clear = DeleteRule::ClearLinks;
} // namespace

const std::vector<Relation>& Relations::all()
{
    static const std::vector<Relation> relations = {
        {"WEBTYPES", "WEB:TYPE", "EXTERN01", "EXT:WEB_TYPE", "EXT:WEB_TYPE_KEY", Restrict},
        {"WEBTYPES", "WEB:TYPE", "NETADDR", "NET:TYPE", "NET:TYPEKEY", Restrict},
        {"NETADDR", "NET:NETADDR_ID", "EMAIL", "EMA:NETADDR_ID", "EMA:NETADDRIDKEY", Cascade},
        {"NETADDR", "NET:NETADDR_ID", "EXTERN01", "EXT:INTERNET_ID", "EXT:INTERNET_ID_KEY",
         Cascade},
        {"NETADDR", "NET:NETADDR_ID", "NETFILES", "NET1:NETADDR_ID", "NET1:NETADDRKEY", Cascade},
        {"NETADDR", "NET:NETADDR_ID", "WEBPAGES", "WEB1:NETADDR_ID", "WEB1:NETADDRKEY", Cascade},
        {"WEBPAGES", "WEB1:WEBPAGE_ID", "NETFILES", "NET1:WEBPAGE_ID", "NET1:WEBPAGEIDKEY",
         Cascade},
        {"NOTES", "NOT:NOTE_ID", "EXTERN01", "EXT:NOTE_ID", "EXT:NOTE_ID_KEY", Restrict},
        {"NOTES", "NOT:NOTE_ID", "NETFILES", "NET1:NOTE_ID", "NET1:NOTEIDKEY", Clear},
        {"KEYTERMS", "KEY:KEYTERM", "NETADDR", "NET:KEYTERM", "NET:KEYTERMKEY", Restrict},
        {"KEYTERMS", "KEY:KEYTERM", "WEBPAGES", "WEB1:KEYTERM", "WEB1:KEYTERMKEY", Restrict},
        {"VIEWERS", "VIE:VIEWER_PATH", "DOCUMENT", "DOC:VIEWER_PATH", "DOC:VIEWPATHKEY", Restrict},
        {"VIEWERS", "VIE:VIEWER_PATH", "EXTERN01", "EXT:VIEWER_PATH", "EXT:VIEWER_PATH_ID",
         Restrict},
        {"VIEWERS", "VIE:VIEWER_PATH", "IMAGES", "IMA:VIEWER_PATH", "IMA:VIEWERPATHKEY", Restrict},
        {"BROWSERS", "BRO:EXE_PATH", "EMAIL", "EMA:EXE_PATH", "EMA:BROWSERPATHKEY", Clear},
        {"BROWSERS", "BRO:EXE_PATH", "EXTERN01", "EXT:BROWSER_PATH", "EXT:BROWSER_PATH_KEY",
         Restrict},
        {"MAILAPP", "MAI:MAIL_PATH", "EMAIL", "EMA:MAIL_PATH", "EMA:MAILPATHKEY", Clear},
        {"MAILAPP", "MAI:MAIL_PATH", "EXTERN01", "EXT:MAIL_APPLICATION_PATH",
         "EXT:MAIL_APPLICATION_PATH_KEY", Restrict},
        {"EMCATEG", "EMC:EMAIL_CATEGORY", "EMAIL", "EMA:EMAIL_CATEGORY", "EMA:EMAILCATEGORYKEY",
         Restrict},
        {"EMAIL", "EMA:MAIL_PATH", "EXTERN01", "EXT:MAIL_APPLICATION_PATH",
         "EXT:MAIL_APPLICATION_PATH_KEY", Restrict},
    };
    return relations;
}

const std::vector<ParentRule>& Relations::parentRules()
{
    static const std::vector<ParentRule> rules = {
        {"WEBTYPES",
         "WEB:TYPE",
         {"EXTERN01", "NETADDR"},
         {"EMAIL", "EXTERN01", "NETADDR", "NETFILES", "WEBPAGES"}},
        {"WEBPAGES", "WEB1:WEBPAGE_ID", {"NETFILES"}, {"NETFILES"}},
        {"VIEWERS",
         "VIE:VIEWER_PATH",
         {"DOCUMENT", "EXTERN01", "IMAGES"},
         {"DOCUMENT", "EXPENSES", "EXPPART", "EXTERN01", "IMAGES", "INCOME", "INCPART", "PROCESS",
          "REVIEW"}},
        {"NOTES", "NOT:NOTE_ID", {"EXTERN01", "NETFILES"}, {"EXTERN01", "NETFILES"}},
        {"NETFILES", "NET1:NETFILE_ID", {}, {}},
        {"NETADDR",
         "NET:NETADDR_ID",
         {"EMAIL", "EXTERN01", "NETFILES", "WEBPAGES"},
         {"EMAIL", "EXTERN01", "NETFILES", "WEBPAGES"}},
        {"MAILAPP", "MAI:MAIL_PATH", {"EMAIL", "EXTERN01"}, {"EMAIL", "EXTERN01"}},
        {"KEYTERMS",
         "KEY:KEYTERM",
         {"NETADDR", "WEBPAGES"},
         {"EMAIL", "EXTERN01", "NETADDR", "NETFILES", "WEBPAGES"}},
        {"EMCATEG", "EMC:EMAIL_CATEGORY", {"EMAIL"}, {"EMAIL", "EXTERN01"}},
        {"EMAIL", "EMA:MAIL_PATH", {"EXTERN01"}, {"EXTERN01"}},
        {"BROWSERS", "BRO:EXE_PATH", {"EMAIL", "EXTERN01"}, {"EMAIL", "EXTERN01"}},
    };
    return rules;
}

std::vector<const Relation*> Relations::childrenOf(const QString& parent)
{
    std::vector<const Relation*> out;
    for (const Relation& r : all())
        if (parent == QLatin1String(r.parent))
            out.push_back(&r);
    return out;
}

const ParentRule* Relations::parentRule(const QString& parent, Edition edition)
{
    if (!Dictionary::file(parent, edition))
        return nullptr;
    for (const ParentRule& p : parentRules())
        if (parent == QLatin1String(p.parent))
            return &p;
    return nullptr;
}

QString fieldPart(const char* fullName)
{
    const QString s = QString::fromLatin1(fullName);
    const qsizetype colon = s.indexOf(u':');
    return colon < 0 ? s : s.mid(colon + 1);
}

} // namespace koral
