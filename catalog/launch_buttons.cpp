#include "catalog/launch_buttons.h"

#include "engine/form_engine.h"
#include "engine/launcher.h"

namespace koral {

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
        Launcher::runWithArgument(file.buffer().value(program).toString(),
                                  file.buffer().value(argument).toString());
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
        Launcher::runWithArgument(form.value(program).toString(), form.value(argument).toString());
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
