// Another station writing the catalogue while it is copied: in the folder
// given, endless transactions each adding BatchSize items with a long note,
// printing the number of items after each commit.
#include "data/data_context.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>

using namespace koral;

constexpr int BatchSize = 20;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    QDir::setCurrent(args[1]);
    DataContext context(Edition::Full);
    KeyedFile* items = context.file(QStringLiteral("NETADDR"));
    if (items->open() != NoError)
        return 3;
    const QString note(4000, QLatin1Char('n'));
    for (qint64 n = items->records();;) {
        Transaction tx;
        if (tx.logout(2, {items}) != NoError)
            continue;
        for (int i = 0; i < BatchSize; ++i, ++n) {
            items->buffer().clear();
            items->buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QString::number(n));
            items->buffer().setValue(QStringLiteral("NET:NOTE"), note);
            if (items->add() != NoError)
                return 4;
        }
        if (tx.commit() != NoError)
            return 5;
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
}
