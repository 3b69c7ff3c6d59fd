// Another station working on the same data folder. Commands:
//   note TYPE TEXT      writes TEXT into the description of category TYPE
//   delete TYPE         deletes category TYPE
//   rename TYPE NEW     renames category TYPE to NEW, and with it its items
#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/integrity.h"
#include "data/message_presenter.h"
#include "data/standard_messages.h"

#include <QCoreApplication>
#include <QDir>

using namespace koral;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    QDir::setCurrent(args[1]);
    DataContext context(Edition::Full);
    KeyedFile* types = context.file(QStringLiteral("WEBTYPES"));
    if (types->open() != NoError)
        return 3;
    types->buffer().clear();
    types->buffer().setValue(QStringLiteral("WEB:TYPE"), args[3]);
    if (types->get(QStringLiteral("WEB:TypeKEY")) != NoError)
        return 4;
    int rc = 2;
    if (args[2] == u"note") {
        types->buffer().setValue(QStringLiteral("WEB:NOTE"), args.value(4));
        rc = types->put();
    } else if (args[2] == u"delete") {
        rc = types->remove();
    } else if (args[2] == u"rename") {
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        Integrity integrity(context, opener);
        integrity.saveKey(QStringLiteral("WEBTYPES"));
        types->buffer().setValue(QStringLiteral("WEB:TYPE"), args.value(4));
        rc = integrity.updateRecord(QStringLiteral("WEBTYPES"), false);
    }
    types->close();
    return rc == NoError ? 0 : 5;
}
