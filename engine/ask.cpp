#include "engine/ask.h"

#include <QDebug>

namespace koral {

namespace {

constexpr int shownOrder[] = {button::Ok,    button::Yes,    button::No,     button::Abort,
                              button::Retry, button::Ignore, button::Cancel, button::Help};

// Until an asker is installed: every question gets its default answer.
class DefaultAnswers : public Asker
{
public:
    int message(const MessageRequest& request) override { return request.effectiveDefault(); }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
    int popup(const PopupMenu&, const QPoint&) override { return 0; }
};

DefaultAnswers defaultAnswers;
Asker* installed = nullptr;

} // namespace

QList<int> button::inOrder(int buttons)
{
    QList<int> out;
    for (int b : shownOrder)
        if (buttons & b)
            out.append(b);
    return out;
}

QString MessageRequest::displayText() const
{
    QString out = text;
    out.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return out;
}

QList<int> MessageRequest::answers() const
{
    if (custom.isEmpty()) {
        const QList<int> standard = button::inOrder(buttons);
        return standard.isEmpty() ? QList<int>{button::Ok} : standard;
    }
    QList<int> out;
    for (int i = 1; i <= custom.size(); ++i)
        out.append(i);
    return out;
}

int MessageRequest::effectiveDefault() const
{
    const QList<int> all = answers();
    return all.contains(defaultButton) ? defaultButton : all.first();
}

QList<FileRequest::Filter> FileRequest::filters() const
{
    QList<Filter> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        Filter f;
        f.description = parts.at(i).trimmed();
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            f.patterns.append(p.trimmed());
        out.append(f);
    }
    return out;
}

Asker& ask::current()
{
    return installed ? *installed : defaultAnswers;
}

void ask::install(Asker* asker)
{
    installed = asker;
}

int ask::message(const QString& text, const QString& caption, MessageIcon icon, int buttons,
                 int defaultButton)
{
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return current().message(r);
}

int ask::messageWithButtons(const QString& text, const QString& caption, const QString& buttons,
                            MessageIcon icon, int defaultButton)
{
    MessageRequest r;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.custom = buttons.split(QLatin1Char('|'));
    r.defaultButton = defaultButton;
    return current().message(r);
}

std::optional<QString> ask::chooseFile(const QString& title, const QString& fileName,
                                       const QString& filter)
{
    FileRequest r;
    r.title = title;
    r.fileName = fileName;
    r.filter = filter;
    return current().chooseFile(r);
}

int ask::popup(const QString& items, const QPoint& at)
{
    const PopupMenu menu = PopupMenu::parse(items);
    const int chosen = current().popup(menu, at);
    // Only an item the user could choose counts as chosen.
    return menu.canChoose(chosen) ? chosen : 0;
}

ScriptedAsker::ScriptedAsker() : m_previous(installed)
{
    ask::install(this);
}

ScriptedAsker::~ScriptedAsker()
{
    ask::install(m_previous);
}

void ScriptedAsker::setNextAnswer(int b)
{
    m_answers.append(b);
}

void ScriptedAsker::setNextFile(std::optional<QString> file)
{
    m_files.append(std::move(file));
}

void ScriptedAsker::setNextChoice(int item)
{
    m_choices.append(item);
}

int ScriptedAsker::unusedAnswers() const
{
    return int(m_answers.size() + m_files.size() + m_choices.size());
}

int ScriptedAsker::message(const MessageRequest& request)
{
    int answer = request.effectiveDefault();
    if (!m_answers.isEmpty()) {
        const int next = m_answers.takeFirst();
        if (request.answers().contains(next))
            answer = next;
        else
            qWarning() << "scripted answer" << next << "is not a button of" << request.caption;
    }
    m_asked.append({Question::Message, request, {}, {}, {}, answer});
    return answer;
}

std::optional<QString> ScriptedAsker::chooseFile(const FileRequest& request)
{
    std::optional<QString> answer = m_files.isEmpty() ? std::nullopt : m_files.takeFirst();
    m_asked.append({Question::File, {}, request, {}, {}, answer ? 1 : 0});
    return answer;
}

int ScriptedAsker::popup(const PopupMenu& menu, const QPoint& at)
{
    int answer = m_choices.isEmpty() ? 0 : m_choices.takeFirst();
    // A disabled item or a number the menu does not have cannot be chosen.
    if (!menu.canChoose(answer))
        answer = 0;
    m_asked.append({Question::Popup, {}, {}, menu.text(), at, answer});
    return answer;
}

} // namespace koral
