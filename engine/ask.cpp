#include "engine/ask.h"

#include <algorithm>
#include <QDebug>

namespace koral {

namespace {

constexpr int buttonsInOrder[] = {ButtonOk, ButtonYes, ButtonNo, ButtonCancel};

// The request with a default button that is one of its buttons.
MessageRequest normalised(MessageRequest r)
{
    if (!(r.buttons & (ButtonOk | ButtonYes | ButtonNo | ButtonCancel)))
        r.buttons = ButtonOk;
    if (!(r.buttons & r.defaultButton) || r.defaultButton == 0) {
        for (int b : buttonsInOrder)
            if (r.buttons & b) {
                r.defaultButton = b;
                break;
            }
    }
    return r;
}

ChoiceRequest normalised(ChoiceRequest r)
{
    if (r.buttons.isEmpty())
        r.buttons = QStringList{QStringLiteral("&OK")};
    if (r.defaultButton < 1 || r.defaultButton > r.buttons.size())
        r.defaultButton = 1;
    return r;
}

// Until an asker is installed: every question gets its default answer.
class DefaultAnswers : public Asker
{
public:
    int message(const MessageRequest& request) override { return request.defaultButton; }
    int choice(const ChoiceRequest& request) override { return request.defaultButton; }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> text(const TextRequest&) override { return std::nullopt; }
    std::optional<QStringList> fields(const FieldsRequest&) override { return std::nullopt; }
    int popup(const PopupMenu&, const QPoint&) override { return 0; }
    std::optional<PrintSetup> printSetup(const PrintSetupRequest&) override { return std::nullopt; }
    std::optional<PrintChoice> printDialog(const PrintRequest&) override { return std::nullopt; }
};

DefaultAnswers defaultAnswers;

// The next scripted answer; none (the user cancels) when none is left.
template <class T> std::optional<T> takeNext(QList<std::optional<T>>& answers)
{
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

ScriptedAsker::Question question(ScriptedAsker::Question::Kind kind, int answer)
{
    ScriptedAsker::Question q;
    q.kind = kind;
    q.answer = answer;
    return q;
}

// The next answer to a question that may be cancelled, the question recorded.
template <class T, class R>
std::optional<T> answerNext(QList<std::optional<T>>& answers, QList<ScriptedAsker::Question>& asked,
                            ScriptedAsker::Question::Kind kind, R ScriptedAsker::Question::*field,
                            const R& request)
{
    std::optional<T> answer = takeNext(answers);
    ScriptedAsker::Question q = question(kind, answer ? 1 : 0);
    q.*field = request;
    asked.append(q);
    return answer;
}

// The same for lines of text: lines the request refuses are recorded with
// the refusal and answered as a cancel, as the dialog would never give them.
template <class T, class R>
std::optional<T>
answerTyped(QList<std::optional<T>>& answers, QList<ScriptedAsker::Question>& asked,
            ScriptedAsker::Question::Kind kind, R ScriptedAsker::Question::*field, const R& request)
{
    std::optional<T> answer = takeNext(answers);
    ScriptedAsker::Question q = question(kind, answer ? 1 : 0);
    q.*field = request;
    if (answer && request.refusal)
        q.refusal = request.refusal(*answer);
    if (!q.refusal.isEmpty()) {
        q.answer = 0;
        answer.reset();
    }
    asked.append(q);
    return answer;
}

Asker* installed = nullptr;

} // namespace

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

int ask::message(const QString& caption, const QString& text, MessageIcon icon, int buttons,
                 int defaultButton)
{
    MessageRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r = normalised(r);
    const int answer = current().message(r);
    // Only a button of the box can have been pressed.
    return (r.buttons & answer) && answer ? answer : r.defaultButton;
}

int ask::choice(const QString& caption, const QString& text, const QString& buttons,
                MessageIcon icon, int defaultButton)
{
    ChoiceRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    r.defaultButton = defaultButton;
    r = normalised(r);
    const int answer = current().choice(r);
    return answer >= 1 && answer <= r.buttons.size() ? answer : r.defaultButton;
}

namespace {
std::optional<QString> askForFile(const QString& title, const QString& fileName,
                                  const QString& filter, bool save)
{
    FileRequest r;
    r.title = title;
    r.fileName = fileName;
    r.filter = filter;
    r.save = save;
    return ask::current().chooseFile(r);
}
} // namespace

std::optional<QString> ask::chooseFile(const QString& title, const QString& fileName,
                                       const QString& filter)
{
    return askForFile(title, fileName, filter, false);
}

std::optional<QString> ask::chooseSaveFile(const QString& title, const QString& fileName,
                                           const QString& filter)
{
    return askForFile(title, fileName, filter, true);
}

std::optional<QString> ask::chooseFolder(const QString& title, const QString& folder)
{
    FileRequest r;
    r.title = title;
    r.fileName = folder;
    r.folder = true;
    return current().chooseFile(r);
}

std::optional<QString> ask::text(const TextRequest& request)
{
    std::optional<QString> answer = current().text(request);
    if (answer && request.refusal && !request.refusal(*answer).isEmpty())
        return std::nullopt;
    return answer;
}

std::optional<QStringList> ask::fields(const FieldsRequest& request)
{
    std::optional<QStringList> answer = current().fields(request);
    if (answer && (answer->size() != request.labels.size() ||
                   (request.refusal && !request.refusal(*answer).isEmpty())))
        return std::nullopt;
    return answer;
}

int ask::popup(const QString& items, const QPoint& at)
{
    const PopupMenu menu = PopupMenu::parse(items);
    const int chosen = current().popup(menu, at);
    // Only an item the user could choose counts as chosen.
    return menu.canChoose(chosen) ? chosen : 0;
}

std::optional<PrintSetup> ask::printSetup(const PrintSetupRequest& request)
{
    std::optional<PrintSetup> chosen = current().printSetup(request);
    if (!chosen)
        return std::nullopt;
    if (!chosen->printer.isEmpty() && !request.printers.contains(chosen->printer))
        return std::nullopt;
    if (!request.papers.contains(chosen->paper))
        return std::nullopt;
    return chosen;
}

std::optional<PrintChoice> ask::printDialog(const PrintRequest& request, Asker& asker)
{
    std::optional<PrintChoice> chosen = asker.printDialog(request);
    if (!chosen)
        return std::nullopt;
    if (chosen->printer.isEmpty() ? chosen->pdfFile.trimmed().isEmpty()
                                  : !request.printers.contains(chosen->printer))
        return std::nullopt;
    if (!chosen->printer.isEmpty())
        chosen->pdfFile.clear();
    chosen->copies = qMax(1, chosen->copies);
    // A page range within the report; none at all means every page.
    if (chosen->fromPage <= 0 && chosen->toPage <= 0) {
        chosen->fromPage = chosen->toPage = 0;
        return chosen;
    }
    const int last = request.pageCount > 0 ? request.pageCount : std::max(1, chosen->toPage);
    chosen->fromPage = std::clamp(chosen->fromPage, 1, last);
    chosen->toPage = std::clamp(chosen->toPage > 0 ? chosen->toPage : last, chosen->fromPage, last);
    return chosen;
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

void ScriptedAsker::setNextPrintSetup(std::optional<PrintSetup> setup)
{
    m_printSetups.append(std::move(setup));
}

void ScriptedAsker::setNextPrintChoice(std::optional<PrintChoice> choice)
{
    m_printChoices.append(std::move(choice));
}

int ScriptedAsker::unusedAnswers() const
{
    return int(m_answers.size() + m_files.size() + m_texts.size() + m_fields.size() +
               m_choices.size() + m_printSetups.size() + m_printChoices.size());
}

void ScriptedAsker::setNextText(std::optional<QString> text)
{
    m_texts.append(std::move(text));
}

std::optional<QString> ScriptedAsker::text(const TextRequest& request)
{
    return answerTyped(m_texts, m_asked, Question::Text, &Question::text, request);
}

void ScriptedAsker::setNextFields(std::optional<QStringList> lines)
{
    m_fields.append(std::move(lines));
}

std::optional<QStringList> ScriptedAsker::fields(const FieldsRequest& request)
{
    return answerTyped(m_fields, m_asked, Question::Fields, &Question::fields, request);
}

std::optional<PrintChoice> ScriptedAsker::printDialog(const PrintRequest& request)
{
    return answerNext(m_printChoices, m_asked, Question::PrintDialog, &Question::print, request);
}

std::optional<PrintSetup> ScriptedAsker::printSetup(const PrintSetupRequest& request)
{
    return answerNext(m_printSetups, m_asked, Question::PrintSetup, &Question::printSetup, request);
}

int ScriptedAsker::message(const MessageRequest& request)
{
    int answer = request.defaultButton;
    if (!m_answers.isEmpty()) {
        const int next = m_answers.takeFirst();
        if (next && (request.buttons & next))
            answer = next;
        else
            qWarning() << "scripted answer" << next << "is not a button of" << request.caption;
    }
    Question q;
    q.kind = Question::Message;
    q.message = request;
    q.answer = answer;
    m_asked.append(q);
    return answer;
}

int ScriptedAsker::choice(const ChoiceRequest& request)
{
    int answer = request.defaultButton;
    if (!m_answers.isEmpty()) {
        const int next = m_answers.takeFirst();
        if (next >= 1 && next <= request.buttons.size())
            answer = next;
        else
            qWarning() << "scripted answer" << next << "is not a button of" << request.caption;
    }
    Question q;
    q.kind = Question::Choice;
    q.choice = request;
    q.answer = answer;
    m_asked.append(q);
    return answer;
}

std::optional<QString> ScriptedAsker::chooseFile(const FileRequest& request)
{
    return answerNext(m_files, m_asked, Question::File, &Question::file, request);
}

int ScriptedAsker::popup(const PopupMenu& menu, const QPoint& at)
{
    int answer = m_choices.isEmpty() ? 0 : m_choices.takeFirst();
    // A disabled item or a number the menu does not have cannot be chosen.
    if (!menu.canChoose(answer))
        answer = 0;
    Question q;
    q.kind = Question::Popup;
    q.popup = menu.text();
    q.at = at;
    q.answer = answer;
    m_asked.append(q);
    return answer;
}

} // namespace koral
