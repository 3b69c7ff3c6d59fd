#include "email/mail_applications.h"

#include "catalog/browsers.h"
#include "catalog/launch_buttons.h"
#include "catalog/reference_decl.h"
#include "email/email_addresses.h"
#include "engine/form_engine.h"
#include "engine/launcher.h"

namespace koral {

const BrowseDecl& browseMailApp()
{
    static const BrowseDecl p = [] {
        BrowseDecl d =
            referenceList("BROWSEMAILAPP", "E-Mail Applications", "MAILAPP",
                          "100L(2)|FM~Application Name~C@s40@?60L(2)|M~Version~C@s20@"
                          "100L(2)|M~Application Path~C@s200@",
                          {"MAI:MAIL_NAME", "MAI:VERSION", "MAI:MAIL_PATH"},
                          {{"... by Application &Name", "MAI:APPLICATNAMEKEY"}}, "UPDATEMAILAPP");
        d.hotFields = {"MAI:DESCRIPTION"};
        d.buttons = {{{},
                      "Click button to run selected e-mail application",
                      [](BrowseEngine& list) { runHighlightedProgram(list, "MAI:MAIL_PATH"); },
                      MailIcon}};
        return d;
    }();
    return p;
}

const FormDecl& updateMailApp()
{
    static const FormDecl d = [] {
        FormDecl f = referenceForm("UPDATEMAILAPP", "MAILAPP", "MAI:exepathKEY",
                                   "Update Mail Application", "Adding a Mail Application Record",
                                   "Changing a Mail Application Record", "MAI:MAIL_NAME");
        f.titleFullWidth = true;
        FormFieldDecl description = formMemo("&Description :", "MAI:DESCRIPTION");
        description.history = false;
        f.tabs = {generalTab(
            "&General", {formEntry("Mail Application &Name :", "MAI:MAIL_NAME", "@s40"),
                         formEntry("Mail Application &Path :", "MAI:MAIL_PATH", "@s200"),
                         formEntry("Application &Version :", "MAI:VERSION", "@s20"), description})};
        f.buttons = {{{},
                      "Click button to run E-Mail application",
                      [](FormEngine& form) {
                          allowIfTypedHere(form, "MAI:MAIL_PATH");
                          Launcher::runInItsFolder(form.value("MAI:MAIL_PATH").toString());
                      },
                      MailIcon}};
        return f;
    }();
    return d;
}

} // namespace koral
