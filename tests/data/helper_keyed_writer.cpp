// A second station for the keyed file tests. Commands (in the folder given):
//   change TERM WEIGHT       changes the record TERM of TERMS to WEIGHT
//   commit-loop              endless transactions: record N into TERMS, TITLES and TERMS2,
//                            printing N after each commit
//   batch-loop               endless transactions adding ten TERMS records each
//   replace-last TERM WEIGHT deletes the last record of TERMS (physical order) and
//                            adds TERM with WEIGHT
//   convert                  opens TERMS, printing each step of a conversion of its
//                            keys and pausing after it
#include "sample_files.h"
#include "server_fixture.h"

#include "data/keyed_file.h"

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
    const QString command = args[2];
    if (command == u"convert") {
        KeyedFile::setConversionProgress([](const KeyConversionProgress& p) {
            std::printf("%d %d\n", int(p.stage), p.percent);
            std::fflush(stdout);
            QThread::msleep(300);
        });
        KeyedFile converted(test::termsFile());
        return converted.open() == NoError ? 0 : 3;
    }
    KeyedFile terms(test::termsFile());
    if (terms.open() != NoError)
        return 3;
    if (command == u"change") {
        terms.buffer().setText(0, args.value(3));
        if (terms.get(u"TermKey"_qs) != NoError)
            return 4;
        terms.buffer().setLong(1, args.value(4).toInt());
        return terms.put() == NoError ? 0 : 5;
    }
    if (command == u"replace-last") {
        terms.setPhysical();
        if (terms.previous() != NoError || terms.remove() != NoError)
            return 4;
        terms.buffer().clear();
        terms.buffer().setText(0, args.value(3));
        terms.buffer().setLong(1, args.value(4).toInt());
        return terms.add() == NoError ? 0 : 5;
    }
    if (command == u"commit-loop") {
        KeyedFile titles(test::titlesFile());
        KeyedFile terms2(test::termsFile(), u"TERMS2"_qs);
        if (titles.open() != NoError || terms2.open() != NoError)
            return 3;
        for (int n = int(terms.records()) + 1;; ++n) {
            Transaction tx;
            if (tx.logout(2, {&terms, &titles, &terms2}) != NoError)
                continue;
            const QString id = QString::number(n);
            terms.buffer().clear();
            terms.buffer().setText(0, id);
            terms.buffer().setLong(1, n);
            titles.buffer().clear();
            titles.buffer().setText(0, id);
            terms2.buffer().clear();
            terms2.buffer().setText(0, id);
            if (terms.add() != NoError || titles.add() != NoError || terms2.add() != NoError)
                return 6;
            if (tx.commit() != NoError)
                return 7;
            std::printf("%d\n", n);
            std::fflush(stdout);
        }
    }
    if (command == u"batch-loop") {
        for (int n = 0;; ++n) {
            Transaction tx;
            if (tx.logout(2, {&terms}) != NoError)
                continue;
            for (int i = 0; i < 10; ++i) {
                terms.buffer().clear();
                terms.buffer().setText(0, QStringLiteral("b%1-%2").arg(n).arg(i));
                if (terms.add() != NoError)
                    return 6;
            }
            if (tx.commit() != NoError)
                return 7;
            QThread::usleep(500);
            if (n == 0) {
                std::printf("started\n");
                std::fflush(stdout);
            }
        }
    }
    return 2;
}
