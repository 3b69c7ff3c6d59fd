#include "catalog/key_terms.h"

#include "catalog/reference_decl.h"

namespace koral {

namespace {

// A list of the records of file whose key-term field equals the form's
// KEY:KEYTERM, letter case aside; an insert from it starts with that key term.
FormListDecl usersOfKeyTerm(const QString& list, const QString& file, const QString& key,
                            const QString& field, const QString& format, const QStringList& columns,
                            const QStringList& shown, const QString& form)
{
    FormListDecl l = childList(list, file, key, field, "KEY:KEYTERM", format, columns, shown);
    l.updates = true;
    l.form = form;
    return l;
}

} // namespace

const BrowseDecl& browseKeyTerms()
{
    static const BrowseDecl p =
        referenceList("BROWSEKEYTERMS", "Browse Key Terms", "KEYTERMS",
                      "200L(2)|FM*~Key term, word, expression~C@s200@?", {"KEY:KEYTERM"},
                      {{"&Key Terms", "KEY:KeytermKEY"}}, "UPDATEKEYTERMS");
    return p;
}

const FormDecl& updateKeyTerms()
{
    static const FormDecl d = [] {
        FormDecl f =
            referenceForm("UPDATEKEYTERMS", "KEYTERMS", "KEY:KeytermKEY", "Update Key Terms",
                          "Adding a Key Term", "Changing a Key Term", "KEY:KEYTERM");
        f.lists = {
            usersOfKeyTerm("BRW2", "NETADDR", "NET:KEYTERMKEY", "NET:KEYTERM",
                           "60L(2)|FM~ID~C@s10@?80R(2)|M*~Follow Up Date~C(0)@d6@",
                           {"NET:NETADDR_ID", "NET:FOLLOW_UP_DATE"},
                           {"NET:TITLE", "NET:SHORT_DESCRIPTION", "NET:URL"}, "UPDATENETADDR"),
            usersOfKeyTerm("BRW4", "WEBPAGES", "WEB1:KEYTERMKEY", "WEB1:KEYTERM",
                           "60L(2)|FM*~Web Page ID~C@s10@?60L(2)|M~Main Web Site ID~C@s10@",
                           {"WEB1:WEBPAGE_ID", "WEB1:NETADDR_ID"},
                           {"WEB1:TITLE", "WEB1:SHORT_DESCRIPTION", "WEB1:URL"}, "UPDATEWEBPAGES")};
        f.tabs = {generalTab("&General", {formEntry("Key &Term ( key words, expression etc. )",
                                                    "KEY:KEYTERM", "@s200")}),
                  listTab("... used in Items / &Home Pages", 0,
                          {rowDisplay("Description  ...", "NET:TITLE"),
                           rowDisplay("SHORT Description  ...", "NET:SHORT_DESCRIPTION", true),
                           rowDisplay("URL - Web Site Address", "NET:URL")}),
                  listTab("... used in &Web Pages", 1,
                          {rowDisplay("Description  ...", "WEB1:TITLE"),
                           rowDisplay("SHORT Description  ...", "WEB1:SHORT_DESCRIPTION", true),
                           rowDisplay("URL - Web Site ID", "WEB1:NETADDR_ID"),
                           rowDisplay("URL:", "WEB1:URL")})};
        f.width = 320;
        f.height = 300;
        return f;
    }();
    return d;
}

} // namespace koral
