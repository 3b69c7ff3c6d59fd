#include "catalog/notes.h"

#include "catalog/reference_decl.h"

namespace koral {

const BrowseDecl& browseNotes()
{
    // The follow-up order's locator takes the typed text as a number into
    // NOT:FOLLOW_UP_DATE, the key's numeric field.
    static const BrowseDecl p = referenceList(
        "BROWSENOTES", "Browse Notes", "NOTES",
        "60L(2)|FM*~Note ID~C@s10@?70L(2)|FM*~Follow Up Date~C@d6@",
        {"NOT:NOTE_ID", "NOT:FOLLOW_UP_DATE"},
        {{"&Note ID ...", "NOT:NoteIDKey"}, {"&Follow-Up Date", "NOT:FOLLOWUPKEY"}}, "UPDATENOTES");
    return p;
}

const FormDecl& updateNotes()
{
    static const FormDecl d = [] {
        FormDecl f = referenceForm("UPDATENOTES", "NOTES", "NOT:NoteIDKey", "Making Notes  ...",
                                   "Adding a Note ", "Changing a Note ", "NOT:NOTE_ID");
        FormFieldDecl note = formMemo({}, "NOT:NOTE");
        note.tip = "Note";
        f.tabs = {
            generalTab("&General", {formEntry("Note &ID :", "NOT:NOTE_ID", "@s10"),
                                    formDate("Entered :", "NOT:DATE_ENTERED"),
                                    formDate("&Updated :", "NOT:DATE_UPDATED"),
                                    formDate("&FUp Date :", "NOT:FOLLOW_UP_DATE", true), note})};
        f.tabs[0].hints = {
            "Enter text continuously withour CR (carriage return) at the end of the line.",
            "When using Copy / Paste you have to press ENTER after pasting !"};
        f.primeToday = {"NOT:DATE_ENTERED", "NOT:DATE_UPDATED"};
        // Tall enough for the note text and the two hints below it.
        f.height = 200;
        // Several notes can be open at once.
        f.singleInstance = false;
        return f;
    }();
    return d;
}

} // namespace koral
