// Fills a folder with a reproducible catalogue.
//   generate_data FOLDER [--seed N] [--items N] [--pages N] [--files N]
//                 [--categories N] [--keyterms N] [--browsers N] [--viewers N]
#include "command_line.h"
#include "data_generator.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(argc, argv,
                                  {"generate_data",
                                   "FOLDER [--seed N] [--items N] [--pages N] [--files N] "
                                   "[--categories N] [--keyterms N] [--browsers N] [--viewers N]",
                                   "Fills FOLDER with a reproducible catalogue.",
                                   {},
                                   {"--seed", "--items", "--pages", "--files", "--categories",
                                    "--keyterms", "--browsers", "--viewers"},
                                   1});
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(
            stderr,
            "usage: generate_data FOLDER [--seed N] [--items N] [--pages N] [--files N] ...\n");
        return 2;
    }
    koral::bench::GeneratorCounts c;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        const QString o = args[i];
        const int v = args[i + 1].toInt();
        if (o == u"--seed")
            c.seed = quint32(v);
        else if (o == u"--items")
            c.items = v;
        else if (o == u"--pages")
            c.pagesPerItem = v;
        else if (o == u"--files")
            c.filesPerPage = v;
        else if (o == u"--categories")
            c.categories = v;
        else if (o == u"--keyterms")
            c.keyTerms = v;
        else if (o == u"--browsers")
            c.browsers = v;
        else if (o == u"--viewers")
            c.viewers = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(o));
            return 2;
        }
    }
    QDir().mkpath(args[1]);
    QDir::setCurrent(args[1]);
    const auto r = koral::bench::generateCatalogue(c, [](qint64 done, qint64 total) {
        std::fprintf(stderr, "\r%lld / %lld records", static_cast<long long>(done),
                     static_cast<long long>(total));
    });
    std::fprintf(stderr, "\n");
    if (r.error != koral::NoError) {
        std::fprintf(stderr, "error %d: %s\n", codeNumber(r.error), qPrintable(r.errorText));
        return 1;
    }
    std::printf("%lld records in %.1f s (%.0f records/s)\n", static_cast<long long>(r.records),
                r.seconds, r.records / std::max(r.seconds, 1e-9));
    return 0;
}
