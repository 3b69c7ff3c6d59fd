#include "catalog/launch_buttons.h"

#include "engine/ask.h"
#include "engine/form_engine.h"
#include "engine/launcher.h"

namespace koral {

namespace {

// A record that names something to open but no program to open it with says
// so and where to choose one; false when there is nothing to start.
bool hasProgram(const QString& program, const QString& argument)
{
    if (!program.trimmed().isEmpty())
        return true;
    if (argument.trimmed().isEmpty())
        return false; // nothing to open (no record highlighted, nothing named)
    ask::message(QStringLiteral("No Browser or Viewer Set"),
                 QStringLiteral("No browser or viewer is set for this record, so nothing can "
                                "open it.|Choose one in the record's form; browsers and viewers "
                                "are added through the Data & Web Information menu."),
                 MessageIcon::Information);
    return false;
}

} // namespace

Launcher::Argument argumentKindOf(const QString& argumentField)
{
    return argumentField.contains(QLatin1String(":URL"), Qt::CaseInsensitive)
               ? Launcher::Argument::Url
               : Launcher::Argument::File;
}

void allowIfTypedHere(FormEngine& form, const QString& programField)
{
    const QString shown = form.value(programField).toString().trimmed();
    if (shown != form.savedRecord().value(programField).toString().trimmed())
        Launcher::allow(shown);
}

void rememberProgramsTypedInForms()
{
    FormEngine::setWriteObserver([](const RecordBuffer& record, const RecordBuffer& saved) {
        const FileDecl& decl = record.decl();
        for (const FieldDecl& field : decl.fields) {
            const QString name = QString::fromLatin1(field.name);
            if (!name.endsWith(QLatin1String("EXE_PATH")) &&
                !name.endsWith(QLatin1String("VIEWER_PATH")) &&
                !name.endsWith(QLatin1String("MAIL_PATH")))
                continue;
            const QString full = QString::fromLatin1(decl.prefix) + u':' + name;
            const QString now = record.value(full).toString().trimmed();
            if (!now.isEmpty() && now != saved.value(full).toString().trimmed())
                Launcher::allow(now);
        }
    });
}

void withHighlighted(BrowseEngine& list, const std::function<void(KeyedFile&, Position)>& run)
{
    const int row = list.currentRow();
    if (row < 1 || row > int(list.queue().size()))
        return;
    KeyedFile& file = list.file();
    const Position position = list.queue()[size_t(row - 1)].position;
    run(file, position);
    file.watch();
    file.reget(position);
}

void runHighlightedWith(BrowseEngine& list, const QString& program, const QString& argument)
{
    withHighlighted(list, [&](KeyedFile& file, Position position) {
        file.reget(position); // the row carries only what the list shows
        if (!hasProgram(file.buffer().value(program).toString(),
                        file.buffer().value(argument).toString()))
            return;
        Launcher::runWithArgument(file.buffer().value(program).toString(),
                                  file.buffer().value(argument).toString(),
                                  argumentKindOf(argument));
    });
}

BrowseOwnButtonDecl listRunButton(const QString& text, const QString& tip, const QString& program,
                                  const QString& argument)
{
    BrowseOwnButtonDecl b;
    b.text = text;
    b.tip = tip;
    b.action = [program, argument](BrowseEngine& list) {
        runHighlightedWith(list, program, argument);
    };
    return b;
}

BrowseOwnButtonDecl listStartButton(const QString& text, const QString& procedure)
{
    BrowseOwnButtonDecl b;
    b.text = text;
    b.starts = procedure;
    return b;
}

BrowseOwnButtonDecl listLookupButton(const QString& text, const QString& lookup, int tab)
{
    BrowseOwnButtonDecl b;
    b.text = text;
    b.looksUp = lookup;
    b.tab = tab;
    return b;
}

FormButtonDecl formRunButton(const QString& text, const QString& tip, const QString& program,
                             const QString& argument)
{
    FormButtonDecl b;
    b.text = text;
    b.tip = tip;
    b.action = [program, argument](FormEngine& form) {
        if (!hasProgram(form.value(program).toString(), form.value(argument).toString()))
            return;
        allowIfTypedHere(form, program);
        Launcher::runWithArgument(form.value(program).toString(), form.value(argument).toString(),
                                  argumentKindOf(argument));
    };
    return b;
}

FormButtonDecl formStartButton(const QString& text, const QString& procedure)
{
    FormButtonDecl b;
    b.text = text;
    b.starts = procedure;
    return b;
}

} // namespace koral
