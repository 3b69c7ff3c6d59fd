#pragma once
// The update form engine: one record of a data file inserted, changed or
// deleted through a form declared by a FormDecl. It works on the caller's
// record buffers, writes an insert with add and a change through the
// integrity update, deletes through the integrity delete without opening a
// window, and detects a change made by another station. The window around it
// is a FormView (engine/widgets/form_window.h in the program, a fake in
// tests); the engine itself knows no widgets.
//
// Fields are numbered in tab order: the fields of each tab in turn, then the
// fields outside the sheet. Field 0 is the first data-entry field, the one
// that takes the focus after every failed save.

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/expression.h"
#include "data/integrity.h"
#include "engine/browse_target.h"
#include "engine/form_decl.h"

#include <memory>
#include <optional>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QVariant>
#include <vector>

namespace koral {

// What a form call leaves for its caller: the response (1 completed, 2
// cancelled) and the navigation code (0, 2000, 2004 to 2009).
struct FormOutcome
{
    int response = 2;
    int navigation = 0;
};

// What the engine asks of the window that shows it.
class FormView
{
public:
    virtual ~FormView() = default;
    // Opens the window (not yet shown by the engine's refresh).
    virtual void openWindow() {}
    // The value the control of a field holds now: QString for entries and
    // memos, bool for check boxes, the chosen entry (0-based, -1 none) for
    // drop lists.
    virtual QVariant fieldInput(int field) const = 0;
    // The field whose control has the focus; -1 when none has.
    virtual int focusedField() const = 0;
    virtual void focusField(int field) = 0;
    // Shows every control anew from the engine (title, values, lists).
    virtual void redisplay() = 0;
    // Shows one field anew even while the user is editing it (a history
    // recall, a picked date or file).
    virtual void redisplayField(int field) { redisplay(); }
    // The engine has taken what the control holds into the record; a later
    // redisplay may show the record's value there again. Until then a
    // redisplay leaves a control the user is editing as it is.
    virtual void fieldRead(int field) {}
    virtual void closeWindow() = 0;
    virtual void bringForward() {}
    virtual void setWaitCursor(bool on) {}
    virtual void beep() {}
    // "Get Help" and the Help button: F1 pressed on the window's behalf.
    virtual void help() {}
    // The status-bar texts (statusText) have been rewritten.
    virtual void statusChanged() {}
    // The image controls show the files their fields name now.
    virtual void showImages() {}
    // Another record is shown (the first on opening, or the next one added in
    // the same window): masked entries are masked again, images shown anew.
    virtual void recordShown() { showImages(); }
    virtual QPoint windowPosition() const { return {}; }
    virtual void moveWindow(const QPoint& position) {}
    // The popup calendar beside a date field; the date chosen (or date itself
    // when the user cancels).
    virtual QCoro::Task<qint32> pickDate(int field, qint32 date) = 0;
    // The file dialog; the full name chosen, nothing when cancelled.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& fileName,
                                              const QString& filter) = 0;
};

// A browse list inside the form. The window (or the procedure) makes one per
// FormListDecl; the engine refreshes it with the form and brings the record
// buffers up to date with its highlighted row before a save.
class FormEmbeddedList
{
public:
    virtual ~FormEmbeddedList() = default;
    // The form refreshed: the reset name may have a new value.
    virtual void formRefreshed() = 0;
    // Loads the highlighted row into the listed file's buffer.
    virtual void updateBuffers() = 0;
    // The form is closing: the list closes its view and files now, before
    // the form closes the files they share.
    virtual void closing() {}
    // The frame toolbar while the list owns it.
    virtual bool isBrowseButtonEnabled(int id) const { return false; }
    virtual QString browseButtonText(int id) const { return {}; }
    virtual void browseButtonPressed(int id) {}
};

// One entry of a drop list loaded from a file.
struct FormDropEntry
{
    QStringList columns; // as displayed
    QVariant value;      // what choosing it stores
    BrowseColours colours;
};

class FormEngine : public QObject, public BrowseTarget
{
    Q_OBJECT
public:
    FormEngine(const FormDecl& decl, DataContext& context, CountedOpen& opener, FormView& view,
               int contextId = 1);
    ~FormEngine() override;
    FormEngine(const FormEngine&) = delete;
    FormEngine& operator=(const FormEngine&) = delete;

    const FormDecl& decl() const { return m_decl; }
    DataContext& context() { return m_context; }
    KeyedFile& file() { return *m_file; }
    FormView& view() { return m_view; }

    // The whole call: opening, the window's life, closing. A delete and a
    // second start of an open form end without the window's opening.
    QCoro::Task<FormOutcome> call(int request);

    // The pieces of a call, for callers that drive it themselves.
    // Opening steps up to the window's opening; false when no window is to
    // open (a delete, done or refused; another window of this form is open).
    bool open(int request);
    // The window has opened: drop lists, toolbar, first refresh, focus.
    void windowOpened();
    bool isOpen() const { return m_windowOpen; }
    bool isClosed() const { return m_closed; }
    FormOutcome outcome() const;

    // Events of the window.
    void okPressed();
    void cancelPressed();
    // The window is asked to close (close box, Esc): true when it may.
    bool closeRequested();
    // A field was completed by the user (focus left it, Enter, a click).
    // False when its value was refused; the control keeps what was typed.
    bool fieldAccepted(int field);
    void dropChosen(int field, int entry);
    void historyKey(); // Ctrl+' in the focused field
    QCoro::Task<> calendarPressed(int field);
    void fileButtonPressed(int field);
    void buttonPressed(int button); // FormDecl::buttons
    void tabSelected(int tab);
    void gainFocus();
    void windowMoved(const QPoint& position);
    void resized() { refresh(); }
    void timerTick();

    // The frame toolbar (form mode; delegated to a list that owns it).
    bool isBrowseButtonEnabled(int id) const override;
    QString browseButtonText(int id) const override;
    void browseButtonPressed(int id) override;
    int toolbarMode() const { return m_toolbarMode; }
    void giveToolbarToList(int list);
    void takeToolbar();

    // What the window shows.
    QString windowTitle() const { return m_title; }
    QString actionMessage() const { return m_action; }
    QString statusText(int part) const; // 1 weekday and date, 2 time
    int fieldCount() const { return int(m_fields.size()); }
    const FormFieldDecl& field(int index) const { return *m_fields[size_t(index)]; }
    int fieldTab(int index) const { return m_fieldTab[size_t(index)]; } // -1 outside
    QString displayText(int field) const; // through the field's picture
    // The most characters the control of a field takes, so that nothing typed
    // is cut when it is stored: the text field's size, the memo's size, and
    // for entries no more than their picture shows. 0 when nothing limits it.
    int fieldCapacity(int field) const;
    bool isTicked(int field) const;
    // Why a field of access details cannot be shown or changed (its value
    // was sealed with another key, or there is no key); empty when it can.
    QString lockedReason(int field) const;
    bool isLocked(int field) const { return !lockedReason(field).isEmpty(); }
    const std::vector<FormDropEntry>& dropEntries(int drop) const
    {
        return m_dropEntries[size_t(drop)];
    }
    int dropSelection(int drop) const { return m_dropSelection[size_t(drop)]; }
    int localRequest() const { return m_localRequest; }
    int localResponse() const { return m_localResponse; }
    int navigation() const { return m_navigation; }
    bool recordChanged() const; // buffers against the saved copies
    const RecordBuffer& savedRecord() const { return *m_saved; }
    Position addedPosition() const { return m_added; }

    // Values by full name in any buffer of the context, and the form's own names.
    // False when a field refuses the value (a number it cannot hold) and keeps its own.
    QVariant value(const QString& name) const;
    bool setValue(const QString& name, const QVariant& value);

    // Names bound for the filters of the embedded lists (their reset names).
    const ExpressionScope& bindings() const { return m_bindings; }
    void setEmbeddedList(int list, FormEmbeddedList* embedded);

    // Per-form memory kept for as long as the program runs.
    static std::optional<RecordBuffer> historyOf(const QString& procedure);
    static std::optional<QPoint> positionOf(const QString& procedure);
    static void forgetAll(); // for tests: as at program start
    // Told of every record a form is about to write (insert or change), with
    // the form's buffer and the record as it was shown first.
    using WriteObserver =
        std::function<void(const RecordBuffer& record, const RecordBuffer& saved)>;
    static void setWriteObserver(WriteObserver observer);
    struct Memory; // what a form procedure keeps between calls

signals:
    void closed();
    // A button asks for a procedure on a new context (FormButtonDecl::starts).
    void startRequested(const QString& procedure);
    void toolbarChanged();

private:
    static Memory& memory(const QString& procedure, const FileDecl& decl);
    RecordBuffer* bufferOf(const QString& name) const;

    void prime();
    void takeSavedCopies();
    void watchRecord();
    void refresh();
    void displayLookups();
    void fillDropLists();
    void deleteRecord();
    void acceptAll();
    bool readInput(int field, bool quiet, bool* changed = nullptr);
    void completed();
    int blankKeyField() const;
    bool addRecord();
    void saveInsert();
    void saveChange();
    void removedElsewhere();
    void stayOpen();
    void finish();
    void setTitle();
    Integrity::Result writeChange();
    Integrity::Result removeRecord();
    void selectDropEntries();

    const FormDecl& m_decl;
    DataContext& m_context;
    CountedOpen& m_opener;
    FormView& m_view;
    int m_contextId;
    KeyedFile* m_file = nullptr;
    std::vector<KeyedFile*> m_opened;
    std::unique_ptr<RecordBuffer> m_saved;
    std::vector<const FormFieldDecl*> m_fields;
    std::vector<int> m_fieldTab;
    std::vector<std::vector<FormDropEntry>> m_dropEntries;
    std::vector<int> m_dropSelection;
    std::vector<FormEmbeddedList*> m_lists;
    QHash<QString, QVariant> m_names; // the form's own names (drop-list variables)
    Bindings m_bindings;

    int m_localRequest = 0;
    int m_entryRequest = 0;
    int m_localResponse = 0;
    int m_navigation = 0;
    Position m_added;
    bool m_stayOpen = false;
    bool m_accepting = false;
    bool m_dropPicked = false; // the user picks a drop-list entry
    bool m_closing = false;    // saving because the window closes
    // Another station's change is shown: every field recalls the user's own
    // value, as Message::ChangedElsewhere promises, not only the form's history fields.
    bool m_recallAll = false;
    bool m_windowOpen = false;
    bool m_closed = false;
    bool m_ownsMarker = false;
    int m_toolbarMode = 0;
    int m_toolbarList = -1;
    QString m_action;
    QString m_title;
    QString m_status[2];
};

} // namespace koral
