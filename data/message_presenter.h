#pragma once
// The one way the storage layer and the engines ask the user something: a
// message with caption, text, icon and buttons goes to a presenter, which
// returns the button pressed. The programs present a real message box
// (engine/widgets/message_box_presenter.h); tests give the answers in advance.

#include <deque>
#include <functional>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace koral {

enum class MessageIcon
{
    Information, // the platform's information icon (system icon 32516)
    Warning,     // the platform's warning icon (system icon 32515)
    Question,    // the platform's question icon: a question, not a warning
};

// Buttons as bit values; a presenter returns exactly one of them.
enum MessageButton : int
{
    ButtonOk = 1,
    ButtonYes = 2,
    ButtonNo = 4,
    ButtonCancel = 64,
};

struct MessageRequest
{
    QString caption;
    QString text; // "|" separates lines
    MessageIcon icon = MessageIcon::Information;
    int buttons = ButtonOk;       // a combination of MessageButton
    int defaultButton = ButtonOk; // one of buttons
};

class MessagePresenter
{
public:
    virtual ~MessagePresenter() = default;
    // Shows the message and returns the button pressed.
    virtual int present(const MessageRequest& request) = 0;
    // Shows the text with which the program ends. The caller has closed every
    // file before; a presenter of a real program does not return from here.
    virtual void halt(const QString& text) = 0;
};

// Raised when the program ends from a message and the presenter returned
// (as a scripted presenter does), so that the stack unwinds and every file
// and transaction is closed on the way out.
class ProgramHalt : public std::runtime_error
{
public:
    explicit ProgramHalt(const QString& text) : std::runtime_error(text.toStdString()), m_text(text)
    {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Answers given in advance; every message and halt is recorded. A message for
// which no answer is queued gets its default button.
class ScriptedPresenter : public MessagePresenter
{
public:
    void setNextAnswer(int button) { m_answers.push_back(button); }
    // Told of each message before it is answered.
    std::function<void(const MessageRequest&)> onShow;
    int present(const MessageRequest& request) override
    {
        if (onShow)
            onShow(request);
        m_shown.append(request);
        if (m_answers.empty())
            return request.defaultButton;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void halt(const QString& text) override { m_halts.append(text); }

    const QList<MessageRequest>& shown() const { return m_shown; }
    const QStringList& halts() const { return m_halts; }
    void clear()
    {
        m_shown.clear();
        m_halts.clear();
        m_answers.clear();
    }

private:
    std::deque<int> m_answers;
    QList<MessageRequest> m_shown;
    QStringList m_halts;
};

} // namespace koral
