#include "email/email_addresses.h"

#include "catalog/browsers.h"
#include "catalog/launch_buttons.h"
#include "catalog/reference_decl.h"
#include "engine/form_engine.h"
#include "engine/launcher.h"

namespace koral {

namespace {

constexpr qint32 Red = 255;
constexpr qint32 Silver = 12632256;
constexpr qint32 Navy = 8388608;

bool isSet(const RecordBuffer& record, const char* flag)
{
    return !record.value(QLatin1String(flag)).toString().trimmed().isEmpty();
}

const QString RunTip = QStringLiteral("Click button to run E-Mail Application");

// The drop list of the categories: sorted, the important ones in red. A new
// address falls into the first category unless the user picks another.
FormDropDecl categoryDrop()
{
    FormDropDecl d;
    d.file = "EMCATEG";
    d.key = "EMC:EMAILCategoryKEY";
    d.columns = {"EMC:EMAIL_CATEGORY"};
    d.value = "EMC:EMAIL_CATEGORY";
    d.variable = "EMA:EMAIL_CATEGORY";
    d.target = "EMA:EMAIL_CATEGORY";
    d.sortByFirstColumn = true;
    d.colours = [](const RecordBuffer& record) {
        BrowseColours c;
        if (isSet(record, "EMC:IMPORTANCE"))
            c.text = Red;
        return c;
    };
    return d;
}

// The drop list of the mail applications: it shows the name of the
// application the address uses (or the first one), but EMA:MAIL_PATH changes
// only when the user picks an application. The applications are read in path
// order, which is the order the list keeps.
FormDropDecl applicationDrop()
{
    FormDropDecl d;
    d.file = "MAILAPP";
    d.key = "MAI:exepathKEY";
    d.columns = {"MAI:MAIL_NAME", "MAI:MAIL_PATH"};
    d.value = "MAI:MAIL_PATH";
    d.variable = "MailApplicationPath";
    d.target = "EMA:MAIL_PATH";
    d.showsTarget = true;
    return d;
}

} // namespace

const BrowseDecl& browseEmail()
{
    static const BrowseDecl p = [] {
        BrowseDecl d = referenceList(
            "BROWSEEMAIL", "Browse E-Mail Addresses", "EMAIL",
            "60L(2)|M*~E-Mail ID~C@s10@?80L(2)|M*~Contact Person~C@s40@100L(2)|M*~Name / "
            "Company~C@s60@160L(2)|M*~E-Mail Category~C@s40@",
            {"EMA:EMAIL_ID", "EMA:CONTACT", "EMA:NAME_COMPANY", "EMA:EMAIL_CATEGORY"},
            {{"&E-Mail Address ID", "EMA:EMAILIDKey"},
             {"C&ontact Person", "EMA:CONTACTKEY"},
             {"&Name/Comp.", "EMA:NAMECOMPANYKEY"}},
            "UPDATEEMAIL");
        d.hotFields = {"EMA:EMAIL_ADDRESS", "EMA:NOTE", "EMA:URL", "EMA:MAIL_PATH", "EMA:EXE_PATH"};
        // A ticked address shows its identifier on silver.
        d.colours = [](const RecordBuffer& record, std::vector<BrowseColours>& columns) {
            if (!columns.empty() && isSet(record, "EMA:TICK"))
                columns[0] = {-1, Silver, Navy, Silver};
        };
        d.buttons = {
            {{},
             RunTip,
             [](BrowseEngine& list) { runHighlightedProgram(list, "EMA:MAIL_PATH", false); },
             MailIcon}};
        return d;
    }();
    return p;
}

const FormDecl& updateEmail()
{
    static const FormDecl d = [] {
        FormDecl f = referenceForm("UPDATEEMAIL", "EMAIL", "EMA:EMAILIDKey",
                                   "Update E-mail Addresses", "Adding an E-Mail address",
                                   "Changing an E-Mail address", "EMA:EMAIL_ADDRESS");
        f.drops = {categoryDrop(), applicationDrop()};

        FormFieldDecl address = formMemo("E-Mail A&ddress :", "EMA:EMAIL_ADDRESS");
        address.tip =
            R"(Enter the e-mail address or use "Copy & Paste" ( press ENTER after pasting ! ))";
        address.history = false;
        FormFieldDecl application = formDrop("E-&Mail Application :", "EMA:MAIL_PATH", 1);
        application.history = false;
        FormFieldDecl details = formMemo("&Details:", "EMA:NOTE");
        details.history = false;

        f.tabs = {generalTab("&General",
                             {formEntry("&E-Mail Address ID :", "EMA:EMAIL_ID", "@s10"),
                              formDate("\"Entered :", "EMA:DATE_ENTERED"),
                              formDate("&Updated :", "EMA:DATE_UPDATED"),
                              formDrop("E-Mail Catego&ry :", "EMA:EMAIL_CATEGORY", 0), address,
                              application, formEntry("&Contact Name :", "EMA:CONTACT", "@s40"),
                              formEntry("&Name / Company :", "EMA:NAME_COMPANY", "@s60"),
                              formEntry("&Phone :", "EMA:PHONE", "@s20"),
                              formEntry("&Fax :", "EMA:FAX", "@s20"),
                              formEntry("Mo&bile :", "EMA:MOBILE", "@s20")}),
                  generalTab("&Details", {details}),
                  generalTab("&User defined fields",
                             {formEntry("User defined &1 :", "EMA:USERDEF01", "@s100"),
                              formEntry("User defined &2 :", "EMA:USERDEF02", "@s100"),
                              formEntry("User defined &3 :", "EMA:USERDEF03", "@s100"),
                              formEntry("User defined &4 :", "EMA:USERDEF04", "@s100"),
                              formDate("User defined &5 :", "EMA:USERDEF05", true),
                              formDate("User defined &6 :", "EMA:USERDEF06", true),
                              formEntry("User defined &7 :", "EMA:USERDEF07", "@n-13.4"),
                              formEntry("User defined &8 :", "EMA:USERDEF08", "@n-13.4")})};
        f.tabs[2].hints = {"( Date Fields )", "( Amount Fields )"};
        f.outside = {formCheck("&Flag (all purpose)", "EMA:TICK")};
        f.buttons = {{{},
                      RunTip,
                      [](FormEngine& form) {
                          allowIfTypedHere(form, "EMA:MAIL_PATH");
                          Launcher::runProgram(form.value("EMA:MAIL_PATH").toString());
                      },
                      MailIcon}};
        f.primeToday = {"EMA:DATE_ENTERED", "EMA:DATE_UPDATED"};
        // The first tab holds eleven rows.
        f.width = 300;
        f.height = 250;
        return f;
    }();
    return d;
}

} // namespace koral
