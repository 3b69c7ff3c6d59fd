// The backup's copy job beside the floor of a plain file copy, in one run.
//   bench_backup [ROUNDS] [FOLDER] [ITEMS]   (defaults: 5, /tmp/koral-bench-backup, 20000)
// FOLDER/data keeps the generated catalogue between runs. Each round copies
// the eleven files with the copy job (a consistent snapshot of each file) into
// a fresh folder, then the same files byte for byte with nothing writing them
// (the floor: safe only because nothing writes), and checks on both sides that
// every file arrived with every record.
#include "command_line.h"
#include "data_generator.h"

#include "data/dictionary.h"
#include "data/keyed_file.h"
#include "tools/catalogue_copy.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <vector>

using namespace koral;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The records of each of the eleven files in folder; -1 for a file not there.
std::vector<qint64> recordCounts(const QString& folder)
{
    std::vector<qint64> counts;
    for (const QString& label : CatalogueCopy::files()) {
        KeyedFile file(*Dictionary::file(label),
                       QDir(folder).absoluteFilePath(label + QStringLiteral(".sqlite")));
        counts.push_back(file.open(ReadOnly | DenyNone) == NoError ? file.records() : -1);
    }
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"bench_backup",
                                   "[ROUNDS] [FOLDER] [ITEMS]",
                                   "The backup's copy job beside a plain file copy (defaults: 5, "
                                   "/tmp/koral-bench-backup, 20000).",
                                   {},
                                   {},
                                   3});
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString root =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/koral-bench-backup");
    const int items = argc > 3 ? std::max(1, atoi(argv[3])) : 20000;
    const QString data = root + QStringLiteral("/data");
    const QString marker = data + QStringLiteral("/generated-%1").arg(items);
    if (!QFile::exists(marker)) {
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        QDir::setCurrent(data);
        bench::GeneratorCounts counts;
        counts.items = items;
        counts.emailCategories = 20;
        counts.mailApplications = 5;
        counts.addresses = items / 2;
        const bench::GeneratorResult made = bench::generateCatalogue(counts);
        if (made.error != NoError)
            qFatal("generating failed: %s", qPrintable(made.errorText));
        QFile(marker).open(QIODevice::WriteOnly);
        std::printf("generated %lld records\n", made.records);
    }
    QDir::setCurrent(data);
    const std::vector<qint64> expected = recordCounts(data);
    qint64 bytes = 0;
    for (const QString& label : CatalogueCopy::files())
        bytes += QFileInfo(label + QStringLiteral(".sqlite")).size();

    std::vector<double> oursMs, floorMs;
    for (int r = 0; r < rounds; ++r) {
        const QString ours = root + QStringLiteral("/ours");
        const QString floor = root + QStringLiteral("/floor");
        QDir(ours).removeRecursively();
        QDir(floor).removeRecursively();
        QElapsedTimer t;
        t.start();
        const QList<CopyProblem> problems = CatalogueCopy::copyInto(ours);
        oursMs.push_back(t.nsecsElapsed() / 1e6);
        if (!problems.isEmpty())
            qFatal("copy job: %s", qPrintable(CatalogueCopy::problemText(problems)));
        t.restart();
        QDir().mkpath(floor);
        for (const QString& label : CatalogueCopy::files()) {
            const QString name = label + QStringLiteral(".sqlite");
            if (QFile::exists(name) && !QFile::copy(name, floor + u'/' + name))
                qFatal("file copy of %s failed", qPrintable(name));
        }
        floorMs.push_back(t.nsecsElapsed() / 1e6);
        if (recordCounts(ours) != expected || recordCounts(floor) != expected)
            qFatal("a copy lacks records");
        std::printf("round %d: copy job %.0f ms, file copy %.0f ms\n", r + 1, oursMs.back(),
                    floorMs.back());
    }
    std::printf("median of %d rounds, eleven files of %.1f MB: copy job %.0f ms, file copy "
                "%.0f ms, ratio %.2f\n",
                rounds, bytes / 1e6, median(oursMs), median(floorMs),
                median(oursMs) / median(floorMs));
    return 0;
}
