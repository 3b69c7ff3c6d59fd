#pragma once
// The declaration of an update form: its file and primary key, its titles,
// its tabs with their prompts, fields and pictures, its drop lists, display
// lookups, embedded lists, buttons and priming. The procedures of the
// catalogue are such declarations; the form engine (engine/form_engine.h)
// and the Qt form window (engine/widgets/form_window.h) do the rest.

#include "engine/browse_row.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

namespace koral {

class FormEngine;

enum class FormControl
{
    Entry, // a line entry through its picture ("@s100", "@d6", "@n-13.4")
    Memo,  // a multi-line text box over a memo (or a long text field)
    Check, // a check box over a one-character flag: blank is not ticked
    Drop,  // a drop-down list filled from a file (FormDropDecl)
    // A picture: the file named by the field's value, scaled to fit. A
    // missing, unreadable or oversized file shows an empty box. Shown anew
    // when the form opens, when the sheet changes tab and when a field that
    // refreshesImages is completed.
    Image,
};

struct FormFieldDecl
{
    QString prompt; // "&Category :"; for a check box its text
    QString field;  // "WEB:TYPE": a field or memo of any file the form uses
    FormControl control = FormControl::Entry;
    QString picture;                      // entries: the display and entry picture
    bool history = true;                  // "Previous value" and Ctrl+' recall this field
    bool calendar = false;                // a "Select date" button beside the field
    bool fileButton = false;              // a button beside the field that picks a file
    bool readOnly = false;                // shown, never accepted
    QString tip;                          // tooltip of the control
    int drop = -1;                        // Drop: index into FormDecl::drops
    QString ticked = QStringLiteral("X"); // Check: the character a ticked box stores
    // Entries: typed and shown masked, with a control in the entry that
    // reveals the text on request; masked again with every other record.
    bool masked = false;
    // Completing this field shows the form's images anew.
    bool refreshesImages = false;
    int height = 0; // Image: in dialog units; 0, the rest of the tab
    // Memos: Enter completes the text (a URL) and goes on to the next
    // control instead of starting a new line.
    bool enterCompletes = false;
    // The colour of the prompt or check box text (red-green-blue byte
    // order); -1, the window's own.
    qint32 textColour = -1;
};

// A memo that Enter completes.
inline FormFieldDecl enterCompletes(FormFieldDecl f)
{
    f.enterCompletes = true;
    return f;
}

// Fields as declarations write them.
inline FormFieldDecl formEntry(const QString& prompt, const QString& field, const QString& picture)
{
    FormFieldDecl f;
    f.prompt = prompt;
    f.field = field;
    f.picture = picture;
    return f;
}
inline FormFieldDecl formDate(const QString& prompt, const QString& field, bool calendar = false)
{
    FormFieldDecl f = formEntry(prompt, field, QStringLiteral("@d6"));
    f.calendar = calendar;
    return f;
}
inline FormFieldDecl formMemo(const QString& prompt, const QString& field)
{
    FormFieldDecl f = formEntry(prompt, field, {});
    f.control = FormControl::Memo;
    return f;
}
inline FormFieldDecl formCheck(const QString& text, const QString& field)
{
    FormFieldDecl f = formEntry(text, field, {});
    f.control = FormControl::Check;
    return f;
}
inline FormFieldDecl formPassword(const QString& prompt, const QString& field,
                                  const QString& picture)
{
    FormFieldDecl f = formEntry(prompt, field, picture);
    f.masked = true;
    return f;
}
// An image of the file the field names; the prompt may be empty.
inline FormFieldDecl formImage(const QString& prompt, const QString& field, int height = 0)
{
    FormFieldDecl f = formEntry(prompt, field, {});
    f.control = FormControl::Image;
    f.history = false;
    f.height = height;
    return f;
}
inline FormFieldDecl formDrop(const QString& prompt, const QString& field, int drop)
{
    FormFieldDecl f = formEntry(prompt, field, {});
    f.control = FormControl::Drop;
    f.drop = drop;
    return f;
}

// A drop-down list whose entries are all records of a small file.
struct FormDropDecl
{
    QString file = {};              // "WEBTYPES"
    QString key = {};               // the order the entries are read in: "WEB:TypeKEY"
    QStringList columns = {};       // fields shown in each entry, first column first
    QString value = {};             // the field whose value an entry stores: "WEB:TYPE"
    QString variable = {};          // what the list shows: a record field, a display copy
                                    // ("WEB:TYPE") or a name of the form's own
    QString target = {};            // the record field a chosen entry is copied into
    bool sortByFirstColumn = false; // else the key's order
    // Limits the entries ("UPPER(NET1:TYPE) = 'DOC'"); empty, all records.
    // A filter that cannot be applied is reported and the list goes on
    // without it.
    QString filter = {};
    // A display copy of its own: the variable (a name of the form) takes this
    // record field's value when the window opens and at every refresh, without
    // reading the listed file, so that no buffer of a caller on the same
    // context is overwritten.
    QString follows = {};
    // A followed value that matches no entry shows the first entry (and
    // changes nothing).
    bool firstWhenUnmatched = false;
    // A list that shows a name but serves a path field: the variable (a name
    // of the form's own) starts as the target's value when an entry stores
    // it, and the target takes only an entry the user picks, never the one
    // merely shown.
    bool showsTarget = false;
    // The colours of an entry, from its record as read; empty, the control's own.
    std::function<BrowseColours(const RecordBuffer& record)> colours = {};
    // A column's display picture ("@d6"); none, the value as stored.
    QStringList pictures = {};
};

// A related record shown beside a coded field.
struct FormLookupDecl
{
    QString coded;    // "NET:TYPE"
    QString file;     // "WEBTYPES"
    QString keyField; // "WEB:TYPE"
    QString key;      // "WEB:TypeKEY"
};

// A browse list inside the form showing the records that belong to the
// form's record, range-limited by a filter over a reset name that follows a
// field of the form.
struct FormListDecl
{
    QString procedure;         // names the list ("BRW2")
    QString file;              // "NETADDR"
    QString key;               // "NET:KEYTERMKEY"
    QString filter;            // "UPPER(NET:KEYTERM) = UPPER(BRW2::Sort1:Reset:KEY:KEYTERM)"
    QString resetName;         // "BRW2::Sort1:Reset:KEY:KEYTERM"
    QString resetField;        // the form's field the reset name copies: "KEY:KEYTERM"
    QString rangeField;        // the listed file's field an insert from the list primes
    QString format;            // the list format string
    QStringList columns;       // the field of each column
    QStringList hotFields;     // further fields carried in every row
    bool updates = false;      // Insert, Change and Delete buttons, popup
    QString form;              // the form its updates call ("UPDATENETADDR")
    bool takesToolbar = false; // takes the frame toolbar right after the form does
    // An image beside the list showing the file this field of the highlighted
    // row names ("NET1:FILE_NAME"), anew after every event of the list and
    // whenever the sheet changes tab; empty, none.
    QString imageField;
    // The colours of a row's columns, from its record; empty, the list's own.
    std::function<void(const RecordBuffer& record, std::vector<BrowseColours>& columns)> colours =
        {};
};

struct FormTabDecl
{
    QString text; // "&General"
    std::vector<FormFieldDecl> fields;
    int list = -1;     // index into FormDecl::lists shown on this tab
    QStringList hints; // fixed texts shown on the tab
};

// A button of the form's own (runs a program, starts a quick list).
struct FormButtonDecl
{
    QString text;
    QString tip;
    std::function<void(FormEngine& form)> action;
    QString icon = {};   // a resource (":/icons/globe.svg") shown on the button
    QString starts = {}; // a procedure started on a new context after the action
    // The text of the tab the button belongs to (below the list there);
    // empty, below the sheet.
    QString tab = {};
    // The button's text for the record shown; where it gives none, the
    // button keeps its own text and is disabled.
    std::function<QString(FormEngine& form)> shownAs = {};
};

// A button that belongs to the tab of that text.
inline FormButtonDecl onTab(FormButtonDecl b, const QString& tab)
{
    b.tab = tab;
    return b;
}

struct FormDecl
{
    QString procedure;    // "UPDATEWEBTYPES": names the per-form memory
    QString file;         // "WEBTYPES"
    QString primaryKey;   // named in the duplicate-key message: "WEB:TypeKEY"
    QString title;        // "Update Categories"
    QString addingText;   // "Adding a Web Site Category"
    QString changingText; // "Changing a Web Site Category"
    QString titleField;   // shown in the title on change and delete: "WEB:TYPE"
    QStringList files;    // further files the form uses (opened with it)
    std::vector<FormTabDecl> tabs;
    std::vector<FormFieldDecl> outside; // fields below the sheet
    std::vector<FormDropDecl> drops;
    std::vector<FormLookupDecl> lookups;
    std::vector<FormListDecl> lists;
    std::vector<FormButtonDecl> buttons;
    QStringList primeToday;                      // fields set to today on insert
    std::function<void(FormEngine& form)> prime; // further priming
    // Run before an insert or a change is written: a warning ("|" separates
    // lines) that the user answers with Yes to save all the same or No to go
    // back to the form; empty when there is nothing to warn of.
    std::function<QString(FormEngine& form)> checkBeforeWrite;
    // Run once an insert (inserted) or a change has been written; the form's
    // saved record is still the one read before the change.
    std::function<void(FormEngine& form, bool inserted)> afterWrite;
    bool singleInstance = true;
    bool hasHelp = true;
    // The title shows titleField in its full width, trailing blanks and all.
    bool titleFullWidth = false;
    // The window is titled by the action text ("Adding a Web Site") instead of
    // title, followed by the same "  (New)" or "  (...)" suffix.
    bool titledByAction = false;
    // Selecting the first tab takes the frame toolbar back for the form;
    // selecting the tab of a list that takes the toolbar hands it to that list.
    bool retakeToolbarOnFirstTab = false;
    // Window size in dialog units.
    int width = 260;
    int height = 150;
};

} // namespace koral
