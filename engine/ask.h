#pragma once
// Every question a window asks the user (message boxes, the file dialog,
// popup menus, the printer set-up, the print dialog) goes through the Asker in force: real widgets
// in the programs (WidgetAsker), answers given in advance in tests (ScriptedAsker). Message boxes
// use the request and button values of the standard messages.

#include "data/message_presenter.h"
#include "engine/popup_menu.h"

#include <functional>
#include <optional>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace koral {

// A message box with buttons of its own, written "&A:Drive|&B:Drive|&Cancel";
// the buttons answer 1, 2, 3 in the order written.
struct ChoiceRequest
{
    QString caption;
    QString text; // "|" separates lines
    MessageIcon icon = MessageIcon::Information;
    QStringList buttons;
    int defaultButton = 1;
};

struct FileRequest
{
    QString title;
    QString fileName;    // where the dialog starts
    QString filter;      // pairs "description|pattern", such as "All Files|*.*"
    bool save = false;   // a file to write: it need not exist
    bool folder = false; // a folder rather than a file (filter and save unused)

    struct Filter
    {
        QString description;
        QStringList patterns; // ";" separates several
    };
    QList<Filter> filters() const;
};

// A line of text to type, such as a connection string. refusal, when set,
// gives the reason a text cannot be taken (empty: it can); the question
// then says so beside the field and takes no such answer.
struct TextRequest
{
    QString caption;
    QString label; // what the field asks for
    QString text;  // what the field starts with
    std::function<QString(const QString&)> refusal;
};

// Lines of text asked together in one dialog, such as a report's name and its
// file: refusal, when set, gives the reason the lines cannot be taken as they
// stand (empty: they can), and the dialog stays until they can or the user
// cancels.
struct FieldsRequest
{
    QString caption;
    QStringList labels; // what each field asks for
    QStringList texts;  // what each field starts with
    std::function<QString(const QStringList&)> refusal;
};

// Which printer, paper and orientation prints use.
struct PrintSetup
{
    QString printer; // a printer's name; empty: no printer, prints go to a PDF file
    QString paper;   // the paper's key, as "A4" or "Letter"
    bool landscape = false;
    bool operator==(const PrintSetup&) const = default;
};

struct PrintSetupRequest
{
    PrintSetup current;
    QStringList printers; // the printers installed; there may be none
    QStringList papers;   // keys of the papers offered
};

// Where one print goes: the choices of the print dialog.
struct PrintChoice
{
    QString printer;  // a printer's name; empty: into a PDF file
    QString pdfFile;  // with no printer: the PDF file written
    int fromPage = 0; // the first and last page printed; 0 and 0: every page
    int toPage = 0;
    int copies = 1;
    bool operator==(const PrintChoice&) const = default;
};

struct PrintRequest
{
    QString title;        // what is printed, for the dialog's caption
    int pageCount = 0;    // the pages there are; 0 when not known yet
    PrintChoice current;  // where the dialog starts
    QStringList printers; // the printers installed; there may be none
};

class Asker
{
public:
    virtual ~Asker() = default;
    // The button pressed: one of the request's MessageButton values.
    virtual int message(const MessageRequest& request) = 0;
    // The number of the button pressed, 1.. .
    virtual int choice(const ChoiceRequest& request) = 0;
    // The full name of the chosen file; nothing when the user cancels.
    virtual std::optional<QString> chooseFile(const FileRequest& request) = 0;
    // The text typed (one the request refuses is never answered); nothing
    // when the user cancels.
    virtual std::optional<QString> text(const TextRequest& request) = 0;
    // The lines typed, one per field (lines the request refuses are never
    // answered); nothing when the user cancels.
    virtual std::optional<QStringList> fields(const FieldsRequest& request) = 0;
    // The number of the chosen item, 0 when none. `at` is in global coordinates.
    virtual int popup(const PopupMenu& menu, const QPoint& at) = 0;
    // The set-up chosen; nothing when the user cancels.
    virtual std::optional<PrintSetup> printSetup(const PrintSetupRequest& request) = 0;
    // Where to print; nothing when the user cancels.
    virtual std::optional<PrintChoice> printDialog(const PrintRequest& request) = 0;
};

namespace ask {
// The asker in force. Until one is installed, questions are answered as if
// the user pressed Enter at once (the default button, no file, no item).
Asker& current();
void install(Asker* asker); // nullptr: back to the default answers

// A default button that is not among the buttons means the first of them.
int message(const QString& caption, const QString& text,
            MessageIcon icon = MessageIcon::Information, int buttons = ButtonOk,
            int defaultButton = 0);
// Buttons of their own, written as "&A:Drive|&B:Drive|&Cancel"; answers 1.. .
int choice(const QString& caption, const QString& text, const QString& buttons,
           MessageIcon icon = MessageIcon::Information, int defaultButton = 1);
std::optional<QString> chooseFile(const QString& title, const QString& fileName,
                                  const QString& filter);
// The same for a file to write.
std::optional<QString> chooseSaveFile(const QString& title, const QString& fileName,
                                      const QString& filter);
// A folder, which need not exist yet.
std::optional<QString> chooseFolder(const QString& title, const QString& folder);
std::optional<QString> text(const TextRequest& request);
std::optional<QStringList> fields(const FieldsRequest& request);
int popup(const QString& items, const QPoint& at);
// Only a printer and a paper that were offered can be chosen.
std::optional<PrintSetup> printSetup(const PrintSetupRequest& request);
// Only a printer that was offered, or a PDF file, can be chosen; the pages
// lie within the page count (when known), at least one copy.
std::optional<PrintChoice> printDialog(const PrintRequest& request, Asker& asker = current());
} // namespace ask

// Answers given in advance, taken in order; it installs itself for its
// lifetime. A question with no answer waiting gets the default answer. Every
// question is recorded so that tests can check what was asked.
class ScriptedAsker : public Asker
{
public:
    ScriptedAsker();
    ~ScriptedAsker() override;

    void setNextAnswer(int button); // message boxes and choices
    void setNextFile(std::optional<QString> file);
    // A text the request refuses is recorded with its refusal and answered
    // as a cancel, as the dialog would never give it.
    void setNextText(std::optional<QString> text);
    void setNextFields(std::optional<QStringList> lines); // the same for several lines
    void setNextChoice(int item);                         // popup menus
    void setNextPrintSetup(std::optional<PrintSetup> setup);
    void setNextPrintChoice(std::optional<PrintChoice> choice);

    struct Question
    {
        enum Kind
        {
            Message,
            Choice,
            File,
            Text,
            Fields,
            Popup,
            PrintSetup,
            PrintDialog
        } kind = Message;
        MessageRequest message;
        ChoiceRequest choice;
        FileRequest file;
        TextRequest text;
        FieldsRequest fields;
        QString refusal; // of a text or fields question: why the text given was refused
        QString popup;   // the popup's items as written
        QPoint at;
        PrintSetupRequest printSetup;
        PrintRequest print;
        int answer = 0; // what the asker answered (for files: 1 chosen, 0 cancelled)
    };
    const QList<Question>& asked() const { return m_asked; }
    int unusedAnswers() const;

    int message(const MessageRequest& request) override;
    int choice(const ChoiceRequest& request) override;
    std::optional<QString> chooseFile(const FileRequest& request) override;
    std::optional<QString> text(const TextRequest& request) override;
    std::optional<QStringList> fields(const FieldsRequest& request) override;
    int popup(const PopupMenu& menu, const QPoint& at) override;
    std::optional<koral::PrintSetup> printSetup(const PrintSetupRequest& request) override;
    std::optional<PrintChoice> printDialog(const PrintRequest& request) override;

private:
    Asker* m_previous;
    QList<int> m_answers;
    QList<std::optional<QString>> m_files;
    QList<std::optional<QString>> m_texts;
    QList<std::optional<QStringList>> m_fields;
    QList<int> m_choices;
    QList<std::optional<koral::PrintSetup>> m_printSetups;
    QList<std::optional<PrintChoice>> m_printChoices;
    QList<Question> m_asked;
};

} // namespace koral
