#pragma once
// Every question a window or a service asks the user (message boxes, the
// file dialog, popup menus) goes through the Asker in force: real widgets in
// the programs (WidgetAsker), answers given in advance in tests
// (ScriptedAsker).

#include "engine/popup_menu.h"

#include <optional>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace koral {

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Question,
    Critical
};

// Standard buttons; a message box offers a set of them and returns the one pressed.
namespace button {
constexpr int Ok = 1;
constexpr int Yes = 2;
constexpr int No = 4;
constexpr int Abort = 8;
constexpr int Retry = 16;
constexpr int Ignore = 32;
constexpr int Cancel = 64;
constexpr int Help = 128;
// The buttons in the order a box shows them.
QList<int> inOrder(int buttons);
} // namespace button

struct MessageRequest
{
    QString text; // "|" breaks a line
    QString caption;
    MessageIcon icon = MessageIcon::Information;
    int buttons = button::Ok; // a set of standard buttons...
    QStringList custom;       // ...or buttons of its own ("&A:Drive|&B:Drive|&Cancel"),
                              // which answer 1, 2, 3 in the order written
    int defaultButton = 0;    // 0: the first button shown

    QString displayText() const; // the text with its "|" as line breaks
    // The answers the box can give, in the order its buttons show.
    QList<int> answers() const;
    int effectiveDefault() const; // the default button, or the first one
};

struct FileRequest
{
    QString title;
    QString fileName; // where the dialog starts
    QString filter;   // pairs "description|pattern", such as "All Files|*.*"

    struct Filter
    {
        QString description;
        QStringList patterns; // ";" separates several
    };
    QList<Filter> filters() const;
};

class Asker
{
public:
    virtual ~Asker() = default;
    // The button pressed (a standard button, or 1.. for buttons of its own).
    virtual int message(const MessageRequest& request) = 0;
    // The full name of the chosen file; nothing when the user cancels.
    virtual std::optional<QString> chooseFile(const FileRequest& request) = 0;
    // The number of the chosen item, 0 when none. `at` is in global coordinates.
    virtual int popup(const PopupMenu& menu, const QPoint& at) = 0;
};

namespace ask {
// The asker in force. Until one is installed, questions are answered as if
// the user pressed Enter at once (the default button, no file, no item).
Asker& current();
void install(Asker* asker); // nullptr: back to the default answers

int message(const QString& text, const QString& caption,
            MessageIcon icon = MessageIcon::Information, int buttons = button::Ok,
            int defaultButton = 0);
// Buttons of its own, written as "&A:Drive|&B:Drive|&Cancel"; answers 1.. .
int messageWithButtons(const QString& text, const QString& caption, const QString& buttons,
                       MessageIcon icon = MessageIcon::Information, int defaultButton = 0);
std::optional<QString> chooseFile(const QString& title, const QString& fileName,
                                  const QString& filter);
int popup(const QString& items, const QPoint& at);
} // namespace ask

// Answers given in advance, taken in order; it installs itself for its
// lifetime. A question with no answer waiting gets the default answer. Every
// question is recorded so that tests can check what was asked.
class ScriptedAsker : public Asker
{
public:
    ScriptedAsker();
    ~ScriptedAsker() override;

    void setNextAnswer(int button); // message boxes
    void setNextFile(std::optional<QString> file);
    void setNextChoice(int item); // popup menus

    struct Question
    {
        enum Kind
        {
            Message,
            File,
            Popup
        } kind;
        MessageRequest message;
        FileRequest file;
        QString popup; // the popup's items as written
        QPoint at;
        int answer = 0; // what the asker answered (for files: 1 chosen, 0 cancelled)
    };
    const QList<Question>& asked() const { return m_asked; }
    int unusedAnswers() const;

    int message(const MessageRequest& request) override;
    std::optional<QString> chooseFile(const FileRequest& request) override;
    int popup(const PopupMenu& menu, const QPoint& at) override;

private:
    Asker* m_previous;
    QList<int> m_answers;
    QList<std::optional<QString>> m_files;
    QList<int> m_choices;
    QList<Question> m_asked;
};

} // namespace koral
