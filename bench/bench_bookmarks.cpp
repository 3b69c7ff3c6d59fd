// Importing a bookmark file of 100,000 links (1,000 folders of 100, every
// link with three tags and a description) into an empty catalogue, beside the
// floor that the same items cost when added through the keyed file services
// alone (no file read, no mapping, no categories or key terms). Each round
// starts from empty files and checks that both sides hold 100,000 items.
//   bench_bookmarks [ROUNDS] [FOLDER]   (defaults 3, /tmp/koral-bench-bookmarks)

#include "bookmark_bench_file.h"
#include "catalog/bookmark_exchange.h"
#include "command_line.h"
#include "data/dictionary.h"
#include "data/field_cipher.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <vector>

using namespace koral;
using koral::bench::bookmarkFile;
using koral::bench::Links;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_bookmarks",
                                   "[ROUNDS] [FOLDER]",
                                   "Imports a bookmark file of 100,000 links beside the floor of "
                                   "the same items added directly.",
                                   {},
                                   {},
                                   2});
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString folder =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/koral-bench-bookmarks");
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    FieldCipher::setKey(FieldCipher::newKey());
    const QByteArray file = bookmarkFile();

    std::vector<double> parseMs, importMs, floorMs;
    for (int r = 0; r < rounds; ++r) {
        {
            bench::BookmarkFiles f;
            QElapsedTimer t;
            t.start();
            bookmarks::BookmarkList list;
            if (bookmarks::parse(file, list) != bookmarks::ParseStatus::Ok ||
                list.links.size() != Links)
                qFatal("the file did not parse");
            parseMs.push_back(t.nsecsElapsed() / 1e6);
            BookmarkImport work(f.items, f.categories, f.keyTerms);
            if (work.load(list) || work.begin())
                qFatal("import did not start");
            while (work.step(250)) {
            }
            if (work.error() || work.commit())
                qFatal("import failed: %s", qPrintable(work.errorText()));
            importMs.push_back(t.nsecsElapsed() / 1e6);
            if (f.items.records() != Links || f.categories.records() != Links / 100 ||
                f.keyTerms.records() != 50)
                qFatal("import holds the wrong records");
        }
        {
            bench::BookmarkFiles f;
            QElapsedTimer t;
            t.start();
            Transaction tr;
            if (tr.logout(2, {&f.items}))
                qFatal("no transaction");
            RecordBuffer& b = f.items.buffer();
            for (int i = 0; i < Links; ++i) {
                const QString n = QString::number(i);
                b.clear();
                b.setValue(QStringLiteral("NET:NETADDR_ID"),
                           QStringLiteral("BM%1").arg(i + 1, 8, 10, QChar(u'0')));
                b.setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Title of link ") + n);
                b.setValue(QStringLiteral("NET:URL"),
                           QStringLiteral("https://site%1.example.com/page?x=1&y=%1").arg(n));
                b.setValue(QStringLiteral("NET:TYPE"), QStringLiteral("Folder %1").arg(i / 100));
                b.setValue(QStringLiteral("NET:KEYTERM"), QStringLiteral("term%1").arg(i % 50));
                b.setValue(QStringLiteral("NET:USERDEF01"), QStringLiteral("second,third"));
                b.setValue(QStringLiteral("NET:SHORT_DESCRIPTION"),
                           QStringLiteral("Description of link ") + n);
                if (f.items.add())
                    qFatal("add failed");
            }
            if (tr.commit())
                qFatal("commit failed");
            floorMs.push_back(t.nsecsElapsed() / 1e6);
            if (f.items.records() != Links)
                qFatal("floor holds the wrong records");
        }
        printf("round %d: parse %.0f ms, import in all %.0f ms, adds alone %.0f ms\n", r + 1,
               parseMs.back(), importMs.back(), floorMs.back());
    }
    printf("median of %d rounds, %d links (%.1f MB): parse %.0f ms, import in all %.0f ms "
           "(target 10000), adds alone %.0f ms, ratio %.2f\n",
           rounds, Links, file.size() / 1e6, median(parseMs), median(importMs), median(floorMs),
           median(importMs) / median(floorMs));
    return 0;
}
