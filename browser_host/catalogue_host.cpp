#include "browser_host/catalogue_host.h"

#include "catalog/url_duplicates.h"
#include "catalog/web_sites.h"
#include "data/data_context.h"
#include "data/keyed_file.h"
#include "data/storage_services.h"
#include "engine/form_engine.h"

#include <algorithm>
#include <cerrno>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <unistd.h>

namespace koral::browser {

namespace {

const QString ItemsFile = QStringLiteral("NETADDR");
const QString IdField = QStringLiteral("NET:NETADDR_ID");
// Items saved from the browser are numbered on their own.
const QString IdPrefix = QStringLiteral("BR");

// The item form without a window: every control shows what the record holds,
// so that the form takes in exactly the values the host set.
class HeadlessView : public FormView
{
public:
    FormEngine* form = nullptr;

    QVariant fieldInput(int field) const override
    {
        const FormFieldDecl& f = form->field(field);
        switch (f.control) {
        case FormControl::Entry:
            return form->displayText(field);
        case FormControl::Memo:
            return form->value(f.field);
        case FormControl::Check:
            return form->isTicked(field);
        case FormControl::Drop:
            return f.drop < 0 ? -1 : form->dropSelection(f.drop);
        case FormControl::Image:
            break;
        }
        return {};
    }
    int focusedField() const override { return -1; }
    void focusField(int) override {}
    void redisplay() override {}
    void closeWindow() override {}
    QCoro::Task<qint32> pickDate(int, qint32 date) override { co_return date; }
    std::optional<QString> chooseFile(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

// The messages the storage layer and the form would show, kept for the
// answer. No second record follows a save; a warning of another record with
// the URL is answered as the request says; every other question gets its
// default, as a user who presses Enter.
class AnswerPresenter : public MessagePresenter
{
public:
    bool saveAnyway = false;
    bool duplicateWarned = false;
    bool duplicateKey = false;
    QStringList problems;

    int present(const MessageRequest& request) override
    {
        if (request.caption == QLatin1String("Record Added"))
            return ButtonNo;
        if (request.text.startsWith(QLatin1String("Another record has this URL"))) {
            duplicateWarned = true;
            return saveAnyway ? ButtonYes : ButtonNo;
        }
        if (request.caption == QLatin1String("Duplicate Key Error"))
            duplicateKey = true;
        problems << QStringLiteral("%1: %2").arg(request.caption,
                                                 QString(request.text).replace(u'|', u' '));
        return request.defaultButton;
    }
    void halt(const QString& text) override { throw ProgramHalt(text); }
};

// The form on a context of its own, opened to add an item, its drop lists
// filled from the catalogue.
struct ItemForm
{
    AnswerPresenter presenter;
    DataContext context{Edition::Full};
    StorageServices storage{presenter};
    HeadlessView view;
    FormEngine form{updateNetAddr(), context, storage.opener(), view};

    bool open()
    {
        view.form = &form;
        context.file(ItemsFile)->buffer().clear();
        if (!form.open(GlobalCodes::InsertRecord))
            return false;
        form.windowOpened();
        return !form.isClosed();
    }
    ~ItemForm()
    {
        // Nothing the host set is kept once the answer is made.
        if (!form.isClosed()) {
            presenter.saveAnyway = false;
            form.cancelPressed();
        }
    }
    QStringList dropTexts(int drop) const
    {
        QStringList out;
        for (const FormDropEntry& e : form.dropEntries(drop))
            out << e.value.toString().trimmed();
        return out;
    }
    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < form.fieldCount(); ++i)
            if (form.field(i).field == name)
                return i;
        return -1;
    }
    void tick(const QString& name, bool on)
    {
        const int i = fieldIndex(name);
        if (i >= 0)
            form.setValue(name, on ? form.field(i).ticked : QString());
    }
};

// The drop lists of the item form: categories and key terms.
constexpr int CategoryDrop = 1;
constexpr int KeyTermDrop = 2;

QJsonArray duplicatesOf(const QString& url)
{
    QJsonArray out;
    const QString wanted = normalisedUrl(url);
    for (const UrlRecord& r : urlRecords())
        if (normalisedUrl(r.url) == wanted)
            out.append(
                QJsonObject{{QStringLiteral("kind"),
                             r.file == ItemsFile ? QStringLiteral("item") : QStringLiteral("page")},
                            {QStringLiteral("id"), r.id},
                            {QStringLiteral("title"), r.title},
                            {QStringLiteral("describe"), r.describe()}});
    return out;
}

// The highest number of the host's own numbering in use (0 for none).
qint64 lastNumber(int digits)
{
    qint64 last = 0;
    KeyedFile f(*Dictionary::file(ItemsFile));
    if (f.open(ReadOnly | DenyNone) == NoError) {
        f.buffer().setValue(IdField, IdPrefix + QString(digits, u'9'));
        if (f.setFromBuffer(QStringLiteral("NET:NetAddrIDKey")) == NoError &&
            f.previous() == NoError) {
            const QString id = f.buffer().value(IdField).toString().trimmed();
            bool number = false;
            const qint64 n = id.mid(IdPrefix.size()).toLongLong(&number);
            if (id.startsWith(IdPrefix, Qt::CaseInsensitive) && number)
                last = n;
        }
        f.close();
    }
    return last;
}

QJsonObject lists()
{
    ItemForm item;
    if (!item.open())
        return errorAnswer(QStringLiteral("The catalogue cannot be read: %1")
                               .arg(item.presenter.problems.join(u' ')));
    return {
        {QStringLiteral("ok"), true},
        {QStringLiteral("categories"), QJsonArray::fromStringList(item.dropTexts(CategoryDrop))},
        {QStringLiteral("keyTerms"), QJsonArray::fromStringList(item.dropTexts(KeyTermDrop))}};
}

QJsonObject save(const Request& r)
{
    ItemForm item;
    item.presenter.saveAnyway = r.saveAnyway;
    if (!item.open())
        return errorAnswer(QStringLiteral("The catalogue cannot be written: %1")
                               .arg(item.presenter.problems.join(u' ')));
    // Only what the catalogue's lists hold: the integrity rules refuse any
    // other category or key term.
    if (!r.category.isEmpty() && !item.dropTexts(CategoryDrop).contains(r.category))
        return errorAnswer(QStringLiteral("The catalogue has no category \"%1\".").arg(r.category));
    if (!r.keyTerm.isEmpty() && !item.dropTexts(KeyTermDrop).contains(r.keyTerm))
        return errorAnswer(QStringLiteral("The catalogue has no key term \"%1\".").arg(r.keyTerm));
    FormEngine& form = item.form;
    form.setValue(QStringLiteral("NET:TITLE"), r.title);
    form.setValue(QStringLiteral("NET:URL"), r.url);
    form.setValue(QStringLiteral("NET:SHORT_DESCRIPTION"), r.description);
    form.setValue(QStringLiteral("NET:TYPE"), r.category);
    form.setValue(QStringLiteral("NET:KEYTERM"), r.keyTerm);
    form.setValue(QStringLiteral("NET:FOLLOW_UP_DATE"), r.followUp);
    item.tick(QStringLiteral("NET:IMPORTANCE"), r.important);
    const int digits = itemFieldSizes().id - int(IdPrefix.size());
    // Another host may take the same number at the same moment, or the user
    // may have typed an ID of the same form: the form's key check then
    // refuses it, and the next number is tried.
    qint64 number = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        number = std::max(number, lastNumber(digits)) + 1;
        const QString id = IdPrefix + QString::number(number).rightJustified(digits, u'0');
        form.setValue(IdField, id);
        item.presenter.duplicateKey = false;
        item.presenter.problems.clear();
        form.okPressed();
        if (form.localResponse() == GlobalCodes::RequestCompleted)
            return {{QStringLiteral("ok"), true}, {QStringLiteral("id"), id}};
        if (item.presenter.duplicateWarned && !r.saveAnyway) {
            QJsonObject out = errorAnswer(QStringLiteral("The URL is already in the catalogue."));
            out.insert(QStringLiteral("duplicates"), duplicatesOf(r.url));
            return out;
        }
        if (!item.presenter.duplicateKey)
            break;
    }
    return errorAnswer(
        QStringLiteral("The item was not saved. %1").arg(item.presenter.problems.join(u' ')));
}

// Opens the item's form in the program on the catalogue, started there when
// it does not run: the single start hands the request to a running one.
QJsonObject open(const Request& r)
{
    KeyedFile f(*Dictionary::file(ItemsFile));
    bool found = false;
    if (f.open(ReadOnly | DenyNone) == NoError) {
        f.buffer().setValue(IdField, r.id);
        found = f.get(QStringLiteral("NET:NetAddrIDKey")) == NoError;
        f.close();
    }
    if (!found)
        return errorAnswer(QStringLiteral("The catalogue has no item %1.").arg(r.id));
    QProcess program;
    program.setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    program.setArguments({QStringLiteral("--catalogue"), QStringLiteral("--open-item"), r.id});
    program.setStandardInputFile(QProcess::nullDevice());
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    if (!program.startDetached())
        return errorAnswer(
            QStringLiteral("Koral cannot be started: %1").arg(program.errorString()));
    return {{QStringLiteral("ok"), true}, {QStringLiteral("id"), r.id}};
}

bool writeAll(int out, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool send(int out, const QJsonObject& message)
{
    QByteArray bytes = frame(message);
    if (bytes.isEmpty())
        bytes = frame(errorAnswer(QStringLiteral("The answer is too long to send.")));
    return writeAll(out, bytes);
}

} // namespace

bool callerIsExtension(const QStringList& arguments)
{
    if (arguments.size() == 1)
        return arguments[0] ==
               QStringLiteral("chrome-extension://%1/").arg(QLatin1String(ChromiumExtensionId));
    if (arguments.size() == 2)
        return arguments[1] == QLatin1String(FirefoxExtensionId);
    return false;
}

QJsonObject answer(const Request& request)
{
    try {
        switch (request.kind) {
        case Request::Lists:
            return lists();
        case Request::Check:
            return {{QStringLiteral("ok"), true},
                    {QStringLiteral("duplicates"), duplicatesOf(request.url)}};
        case Request::Save:
            return save(request);
        case Request::Open:
            return open(request);
        }
    } catch (const ProgramHalt& halt) {
        return errorAnswer(QStringLiteral("The catalogue cannot be used: %1").arg(halt.text()));
    }
    return errorAnswer(QStringLiteral("The message asks for nothing the program knows."));
}

int serve(int in, int out, const QStringList& callerArguments, const QString& unavailable,
          const WrittenNote& written)
{
    if (!callerIsExtension(callerArguments)) {
        send(out, errorAnswer(QStringLiteral("Only Koral's own browser extension may use the "
                                             "catalogue.")));
        return 1;
    }
    const ReadBytes read = [in](char* data, qint64 size) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(in, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    };
    for (;;) {
        const Frame f = readFrame(read);
        switch (f.status) {
        case Frame::End:
            return 0;
        case Frame::Broken:
            // The length, or the message, broke off: nothing more can be
            // read in step, so the session ends.
            if (f.length > 0)
                send(out,
                     errorAnswer(QStringLiteral("The message ended before the length it gave.")));
            return 1;
        case Frame::Oversized:
            send(out, errorAnswer(QStringLiteral("The message is longer than the %1 bytes the "
                                                 "program reads.")
                                      .arg(MaximumRequest)));
            return 1;
        case Frame::Message:
            break;
        }
        QString error;
        const std::optional<Request> request = parseRequest(f.body, &error);
        QJsonObject reply;
        if (!request)
            reply = errorAnswer(error);
        else if (!unavailable.isEmpty())
            reply = errorAnswer(unavailable);
        else
            reply = answer(*request);
        if (!send(out, reply))
            return 1;
        if (written && request && request->kind == Request::Save &&
            reply.value(QStringLiteral("ok")).toBool())
            written(ItemsFile);
    }
}

} // namespace koral::browser
