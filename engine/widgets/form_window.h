#pragma once
// The update form as a Qt window, built from its FormDecl with standard
// widgets: a sheet of tabs (QTabWidget) holding each field's prompt and
// control (QLineEdit, QPlainTextEdit, QCheckBox, QComboBox), the "Select
// date" and file buttons beside their fields, the form's own buttons and OK,
// Cancel and Help, and the status bar with the date and time rewritten on the
// window timer. The prompt column is as wide as the form's longest prompt.
// Controls are placed in dialog units and rescaled in proportion by the
// resizer, those on every tab page too; the window keeps the size its texts
// need. Keys: Enter presses OK (a focused button presses itself; a memo
// takes Enter as a new line), Tab and Shift+Tab move between controls, memos
// included, Esc cancels and Ctrl+' recalls the field's previous value.
// Entries and memos take no more characters than their field holds. The
// window is the FormView of a FormEngine, and callers await it:
//
//     const FormOutcome o = co_await FormWindow::call(decl, context, opener, request);
//
// Help: the Help button and the toolbar's "Get Help" press F1 on the window's
// behalf, in the field last in use. F1 runs the standard help action: in a
// procedure's window, the window services' guide at the field; elsewhere the
// field's "What's This?" text beside it (the window title, what the form is
// doing, the field's prompt and tip); the program may install another
// (setHelpAction).

#include "engine/form_caller.h"
#include "engine/form_engine.h"

#include <functional>
#include <list>
#include <optional>
#include <QElapsedTimer>
#include <QHash>
#include <QWidget>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace koral {

class WidgetResizer;

class FormWindow : public QWidget, public FormView, public BrowseTarget
{
    Q_OBJECT
public:
    FormWindow(const FormDecl& decl, DataContext& context, CountedOpen& opener,
               QWidget* parent = nullptr, int contextId = 1);
    ~FormWindow() override;

    // Opens the form for request and completes when it has closed. The
    // window deletes itself afterwards.
    static QCoro::Task<FormOutcome> call(const FormDecl& decl, DataContext& context,
                                         CountedOpen& opener, int request,
                                         QWidget* parent = nullptr, int contextId = 1);
    QCoro::Task<FormOutcome> run(int request);

    FormEngine& engine() { return m_engine; }
    // The form window open for this procedure, or nullptr.
    static FormWindow* openWindowOf(const QString& procedure);

    // Controls, for the procedures and tests.
    QTabWidget* sheet() const { return m_sheet; }
    QWidget* control(int field) const { return m_controls.value(field); }
    QLabel* prompt(int field) const { return m_prompts.value(field); }
    QToolButton* calendarButton(int field) const;
    QToolButton* fileButton(int field) const;
    QWidget* listArea(int list) const { return m_listAreas.value(list); }
    // The action in a masked entry that shows its text while checked.
    QAction* revealAction(int field) const;
    // The action in a masked entry that copies its text to the clipboard,
    // which is cleared again after a while (10 seconds) unless something
    // else was copied meanwhile; tests shorten the while.
    QAction* copyAction(int field) const;
    static void setClipboardClearMillis(int millis);
    QPushButton* button(int index) const { return m_buttons.value(index); } // FormDecl::buttons
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* helpButton() const { return m_help; }
    // Status-bar part 1 (weekday and date) or 2 (time) as shown.
    QString statusText(int part) const;
    QLabel* statusZone(int part) const { return m_status[part == 2 ? 1 : 0]; }
    // The width of the prompt column, in dialog units: the longest prompt's.
    int promptWidth() const { return m_promptWidth; }

    // Where the file dialog's answers come from (tests answer in advance);
    // unset, a QFileDialog asks.
    using FileChooser = std::function<std::optional<QString>(
        const QString& title, const QString& fileName, const QString& filter)>;
    static void setFileChooser(FileChooser chooser);
    // The popup calendar behind the "Select date" buttons. The calendar
    // lives above this layer, so the program installs it at start-up
    // (koral::popupCalendar(anchor, date)); unset, a date stays as it is.
    using DatePicker = std::function<QCoro::Task<qint32>(QWidget* anchor, qint32 date)>;
    static void setDatePicker(DatePicker picker);
    // The standard help action, run when the window gets F1: the window
    // asking for help and the control that had the focus (or nullptr).
    // Unset, the control's "What's This?" text shows beside it.
    using HelpAction = std::function<void(FormWindow* window, QWidget* control)>;
    static void setHelpAction(HelpAction action);
    // The help text of a control: what the form is doing, the field's
    // prompt and its tip.
    QString helpText(QWidget* control) const;

    // FormView
    QVariant fieldInput(int field) const override;
    int focusedField() const override { return m_focused; }
    void focusField(int field) override;
    void redisplay() override;
    void redisplayField(int field) override;
    void fieldRead(int field) override;
    void openWindow() override;
    void closeWindow() override;
    void bringForward() override;
    void setWaitCursor(bool on) override;
    void beep() override;
    void help() override;
    void statusChanged() override;
    void showImages() override;
    void recordShown() override;
    QPoint windowPosition() const override;
    void moveWindow(const QPoint& position) override;
    QCoro::Task<qint32> pickDate(int field, qint32 date) override;
    std::optional<QString> chooseFile(const QString& title, const QString& fileName,
                                      const QString& filter) override;

    // BrowseTarget: the frame toolbar, answered by the engine.
    bool isBrowseButtonEnabled(int id) const override { return m_engine.isBrowseButtonEnabled(id); }
    QString browseButtonText(int id) const override { return m_engine.browseButtonText(id); }
    void browseButtonPressed(int id) override { m_engine.browseButtonPressed(id); }

signals:
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void standardHelp();
    void pressDefault();
    bool refuseUnlisted(QComboBox* box, int field, const QKeyEvent* key);
    int measurePrompts() const;
    void build();
    QWidget* makeControl(int field, QWidget* page);
    void addRevealAction(QLineEdit* entry);
    void addCopyAction(QLineEdit* entry, int field);
    void copyPassword(int field);
    void showLock(int field, QLineEdit* entry);
    void startTask(QCoro::Task<> task);
    void showField(int field, bool force);
    QWidget* topWindow() const;

    FormEngine m_engine;
    QTabWidget* m_sheet = nullptr;
    QList<QWidget*> m_controls;
    QList<QLabel*> m_prompts;
    QHash<int, QToolButton*> m_calendarButtons;
    QHash<int, QToolButton*> m_fileButtons;
    QList<QAction*> m_revealActions;
    static int s_clipboardClearMillis;
    QList<QWidget*> m_listAreas;
    QHash<int, QWidget*> m_buttonPages; // the tab page of a button that belongs to one
    QList<QPushButton*> m_buttons;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QLabel* m_status[2] = {nullptr, nullptr};
    QTimer* m_timer = nullptr;
    WidgetResizer* m_resizer = nullptr;
    int m_promptWidth = 0;
    std::list<QCoro::Task<>> m_tasks;
    int m_focused = -1;
    QString m_dropTyped; // what was typed into a drop list for its search
    QElapsedTimer m_dropTypedAt;
    bool m_displaying = false;
    bool m_inCloseEvent = false;
    bool m_engineClosed = false;
    bool m_waitCursor = false;
};

// A browse's FormCaller that opens this form window for each call.
class FormWindowCaller : public FormCaller
{
public:
    FormWindowCaller(const FormDecl& decl, DataContext& context, CountedOpen& opener,
                     QWidget* parent = nullptr, int contextId = 1)
        : m_decl(decl), m_context(context), m_opener(opener), m_parent(parent),
          m_contextId(contextId)
    {}
    QCoro::Task<FormResult> callForm(int request) override
    {
        const FormOutcome o =
            co_await FormWindow::call(m_decl, m_context, m_opener, request, m_parent, m_contextId);
        co_return FormResult{o.response, o.navigation};
    }

private:
    const FormDecl& m_decl;
    DataContext& m_context;
    CountedOpen& m_opener;
    QWidget* m_parent;
    int m_contextId;
};

} // namespace koral
