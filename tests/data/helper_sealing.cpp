// A second process for the access details tests. In the folder given, with
// the key of the key file given, opens NETADDR read/write, printing each step
// of the sealing of its access details and pausing after it.
#include "data/dictionary.h"
#include "data/field_cipher.h"
#include "data/keyed_file.h"
#include "server_fixture.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QThread>

using namespace koral;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QDir::setCurrent(args[1]);
    koral::test::useStoreOfStarter();
    QByteArray key;
    if (readKeyFile(args[2], &key) != NoError)
        return 3;
    FieldCipher::setKey(key);
    KeyedFile::setConversionProgress([](const KeyConversionProgress& p) {
        std::printf("%d %d\n", int(p.stage), p.percent);
        std::fflush(stdout);
        QThread::msleep(300);
    });
    KeyedFile netaddr(*Dictionary::file(QStringLiteral("NETADDR")));
    return netaddr.open() == NoError ? 0 : 4;
}
