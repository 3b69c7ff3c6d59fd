// Another station working on the same data folder. Commands:
//   note TYPE TEXT      writes TEXT into the description of category TYPE
//   delete TYPE         deletes category TYPE
//   rename TYPE NEW     renames category TYPE to NEW, and with it its items
//   title FILE ID TEXT  writes TEXT into the title of item (NETADDR) or web
//                       page (WEBPAGES) ID
// With KORAL_TEST_SERVER set, the files are those of that server's catalogue.
#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/integrity.h"
#include "data/message_presenter.h"
#include "data/server_store.h"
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
    if (const QString server = qEnvironmentVariable("KORAL_TEST_SERVER"); !server.isEmpty())
        ServerStore::useServer(server);
    DataContext context(Edition::Full);
    if (args[2] == u"title") {
        const bool item = args[3] == u"NETADDR";
        KeyedFile* f = context.file(args[3]);
        if (!f || f->open() != NoError)
            return 3;
        f->buffer().clear();
        f->buffer().setValue(item ? QStringLiteral("NET:NETADDR_ID")
                                  : QStringLiteral("WEB1:WEBPAGE_ID"),
                             args.value(4));
        if (f->get(item ? QStringLiteral("NET:NetAddrIDKey")
                        : QStringLiteral("WEB1:WEBPAGEIDKey")) != NoError)
            return 4;
        f->buffer().setValue(item ? QStringLiteral("NET:TITLE") : QStringLiteral("WEB1:TITLE"),
                             args.value(5));
        const ErrorCode rc = f->put();
        f->close();
        return rc == NoError ? 0 : 5;
    }
    KeyedFile* types = context.file(QStringLiteral("WEBTYPES"));
    if (types->open() != NoError)
        return 3;
    types->buffer().clear();
    types->buffer().setValue(QStringLiteral("WEB:TYPE"), args[3]);
    if (types->get(QStringLiteral("WEB:TypeKEY")) != NoError)
        return 4;
    bool done = false;
    if (args[2] == u"note") {
        types->buffer().setValue(QStringLiteral("WEB:NOTE"), args.value(4));
        done = types->put() == NoError;
    } else if (args[2] == u"delete") {
        done = types->remove() == NoError;
    } else if (args[2] == u"rename") {
        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        Integrity integrity(context, opener);
        integrity.saveKey(QStringLiteral("WEBTYPES"));
        types->buffer().setValue(QStringLiteral("WEB:TYPE"), args.value(4));
        done = integrity.updateRecord(QStringLiteral("WEBTYPES"), false) == Integrity::Result::Done;
    }
    types->close();
    return done ? 0 : 5;
}
