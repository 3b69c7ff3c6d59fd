// The starting report ("Web sites by category") over a generated catalogue,
// from the catalogue's joined view to a PDF file and to page images as the
// preview shows them, beside the floor: a plain QPainter loop that draws the
// same texts at the same places, held in memory, to a QPdfWriter and to
// images. Both sides take turns at going first; every round checks each
// side's page count and the last text of the report.
//   bench_reports [FOLDER] [ITEMS...]   (default /tmp/koral-bench-reports 1000 10000)
// FOLDER/<items> holds the catalogue of that many items with 3 pages of 3
// files each (made when missing). Resident memory is measured in a process
// of its own for each size (bench_reports --memory FOLDER/<items>): what a
// report takes must not grow with its pages.

#include "command_line.h"
#include "data_generator.h"
#include "paint_timing.h"

#include "data/counted_open.h"
#include "data/data_context.h"
#include "data/error_codes.h"
#include "data/standard_messages.h"
#include "report/report_data_source.h"
#include "report/report_file.h"
#include "report/report_layout.h"
#include "report/report_pages.h"
#include "report/report_view.h"
#include "tests/report/recording_device.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTextItem>
#include <QThread>
#include <vector>

using namespace koral;

namespace {

using bench::PrintedMessages;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

long peakResidentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// One text as a page draws it, in device pixels.
struct PlacedText
{
    int font = 0; // into the fonts
    QPointF at;
    QString text;
};

struct PlainPages
{
    std::vector<QFont> fonts;
    std::vector<std::vector<PlacedText>> pages;
};

QSize pixelsOf(const ReportPages& pages, int dpi)
{
    const QSizeF mm = pages.pageSize();
    return QSize(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi));
}

// What each page draws, recorded on a device of the output's size and resolution.
PlainPages record(const ReportPages& pages, int dpi)
{
    PlainPages out;
    const QSize pixels = pixelsOf(pages, dpi);
    for (int p = 1; p <= pages.pageCount(); ++p) {
        test::RecordingDevice device(pixels, dpi);
        {
            QPainter painter(&device);
            pages.paintPage(p, painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        std::vector<PlacedText>& page = out.pages.emplace_back();
        for (const test::RecordedText& t : device.recorded().texts) {
            const auto known = std::find(out.fonts.begin(), out.fonts.end(), t.font);
            const int font = int(known - out.fonts.begin());
            if (known == out.fonts.end())
                out.fonts.push_back(t.font);
            page.push_back({font, t.at, t.text});
        }
    }
    return out;
}

void drawPlain(QPainter& painter, const PlainPages& plain, const std::vector<PlacedText>& page)
{
    int font = -1;
    for (const PlacedText& t : page) {
        if (t.font != font) {
            painter.setFont(plain.fonts[size_t(t.font)]);
            font = t.font;
        }
        painter.drawText(t.at, t.text);
    }
}

// The floor to PDF: the same texts, the same pages.
int plainPdf(const PlainPages& plain, const QString& path, QSizeF mm)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(mm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    int pages = 0;
    for (const auto& page : plain.pages) {
        if (pages++)
            writer.newPage();
        drawPlain(painter, plain, page);
    }
    return pages;
}

// The floor to images: each page on white, as the preview's images are.
int plainImages(const PlainPages& plain, QSize pixels, QString* last)
{
    int pages = 0;
    for (const auto& page : plain.pages) {
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawPlain(painter, plain, page);
        ++pages;
        if (!page.empty())
            *last = page.back().text;
    }
    return pages;
}

struct Catalogue
{
    PrintedMessages printed;
    StandardMessages messages{printed};
    CountedOpen opener{messages};
    std::unique_ptr<DataContext> context;
    std::unique_ptr<ReportView> view;

    explicit Catalogue(const QString& folder)
    {
        QDir::setCurrent(folder);
        context = std::make_unique<DataContext>(Edition::Full);
        view = std::make_unique<ReportView>(*context, opener);
    }
};

std::shared_ptr<const ReportPages> produce(Catalogue& c, const ReportDefinition& r)
{
    const ReportLayoutResult result = layoutReport(r, *c.view);
    if (!result.pages)
        std::fprintf(stderr, "report failed: %d %s\n", codeNumber(result.error), qPrintable(result.errorText));
    return result.pages;
}

// The last text the report draws: on its last page, after its last line.
QString lastText(const ReportPages& pages, int dpi)
{
    const QSize pixels = pixelsOf(pages, dpi);
    test::RecordingDevice device(pixels, dpi);
    QPainter painter(&device);
    pages.paintPage(pages.pageCount(), painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    const auto& texts = device.recorded().texts;
    return texts.empty() ? QString() : texts.back().text;
}

bool ensureCatalogue(const QString& folder, int items)
{
    if (QFileInfo::exists(folder + QStringLiteral("/NETFILES.sqlite")))
        return true;
    QDir().mkpath(folder);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder);
    bench::GeneratorCounts counts;
    counts.items = items;
    counts.pagesPerItem = 3;
    counts.filesPerPage = 3;
    const bench::GeneratorResult r = bench::generateCatalogue(counts);
    QDir::setCurrent(saved);
    std::printf("generated %s: %lld records in %.1f s\n", qPrintable(folder),
                static_cast<long long>(r.records), r.seconds);
    return r.error == NoError;
}

// In a process of its own: the whole report to a PDF and to images, then
// the peak resident memory.
int memoryRun(const QString& folder)
{
    Catalogue c(folder);
    const long before = peakResidentKb();
    const auto pages = produce(c, startingReport());
    if (!pages)
        return 1;
    if (writePdf(*pages, QDir::temp().filePath(QStringLiteral("koral-bench-memory.pdf")),
                 QStringLiteral("bench")) != NoError)
        return 1;
    for (int p = 1; p <= pages->pageCount(); ++p)
        renderPageImage(*pages, p, 96);
    std::printf("%d %ld %ld\n", pages->pageCount(), before, peakResidentKb());
    return 0;
}

} // namespace

// Report files made to stall whoever shows them: a 7.9 MB file of
// word-wrapped texts and one of 110,000 elements, read as the report writer
// reads them (refused at their bounds), and a report at the bounds (a page
// header of 1,000 word-wrapped texts on every page): one page painted at the
// preview's 300 % whole, beside the same page stopped 2 ms into its painting
// as closing the preview stops it. Each round checks the refusals' texts and
// that the page was drawn.
QByteArray strangerReport(const QJsonArray& elements, int bands, const char* kind)
{
    QJsonObject report = QJsonDocument::fromJson(formatReportFile(startingReport())).object();
    QJsonArray all = report.value(QLatin1String("bands")).toArray();
    for (int i = 0; i < bands; ++i)
        all.append(QJsonObject{{"kind", kind}, {"height", 40}, {"elements", elements}});
    report.insert(QLatin1String("bands"), all);
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

int strangerRun(const QString& folder)
{
    QDir().mkpath(folder);
    QString words;
    while (words.size() < 4000)
        words += QStringLiteral("word%1 ").arg(words.size());
    QJsonArray wrapped;
    for (int i = 0; i < 11; ++i)
        wrapped.append(QJsonObject{{"kind", "text"},
                                   {"rect", QJsonArray{0, 0, 180, 40}},
                                   {"wordWrap", true},
                                   {"text", words.left(4000)}});
    QJsonArray many;
    for (int i = 0; i < 110000; ++i)
        many.append(QJsonObject{{"kind", "line"}, {"rect", QJsonArray{0, 0, 1, 1}}});
    // The most a band may hold: 1,000 word-wrapped texts of 32 characters,
    // each over the whole band.
    QJsonArray bounded;
    for (int i = 0; i < 1000; ++i)
        bounded.append(QJsonObject{{"kind", "text"},
                                   {"rect", QJsonArray{0, 0, 180, 40}},
                                   {"wordWrap", true},
                                   {"text", words.mid(i % 100, 32)}});
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* says;
    } files[] = {
        {"WORDS.krp", strangerReport(wrapped, 185, "reportFooter"), "its texts hold more than"},
        {"MANY.krp", strangerReport(many, 1, "reportFooter"), "it has 110000 elements"},
    };
    int faults = 0;
    std::printf("| file | MB | read and refused ms (median of 5) | says |\n|---|---|---|---|\n");
    for (const auto& f : files) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(f.name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size())
            return 1;
        out.close();
        std::vector<double> ms;
        QString error;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            ReportDefinition r;
            const ErrorCode rc = readReportFile(path, &r, &error);
            ms.push_back(t.nsecsElapsed() / 1e6);
            faults += rc == NoError || !error.contains(QLatin1String(f.says));
        }
        std::printf("| %s | %.1f | %.1f | %s |\n", f.name, f.bytes.size() / 1048576.0, median(ms),
                    qPrintable(error.section(QLatin1String(": "), 1)));
    }

    // The report at the bounds, over a catalogue of one file.
    ReportDefinition heavy;
    QString error;
    if (parseReportFile(strangerReport(bounded, 1, "pageHeader"), &heavy, &error) != NoError) {
        std::printf("the report at the bounds is refused: %s\n", qPrintable(error));
        return 1;
    }
    struct OneRecord final : ReportDataSource, ExpressionScope
    {
        int next = 0;
        ErrorCode openView(const QString&, const QString&, QString*) override
        {
            next = 0;
            return NoError;
        }
        ErrorCode nextRecord() override { return next++ == 0 ? NoError : RecordNotAvailable; }
        void closeView() override {}
        void saveBuffers() override {}
        void restoreFirst() override {}
        void restoreSecond() override {}
        const ExpressionScope& scope() const override { return *this; }
        qint64 recordsToProcess() const override { return 1; }
        std::optional<QVariant> lookup(const QString& name) const override
        {
            return name.endsWith(QLatin1String("_ID")) ? QVariant(1) : QVariant(name);
        }
    } source;
    const ReportLayoutResult laid = layoutReport(heavy, source);
    if (!laid.pages)
        return 1;
    const double dpi = 3 * 96;
    std::vector<double> whole, stopped;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        const QImage image = renderPageImage(*laid.pages, 1, dpi);
        whole.push_back(t.nsecsElapsed() / 1e6);
        faults += image.isNull();
        std::atomic_bool stop(false);
        QElapsedTimer closing;
        QThread* painter = QThread::create([&] { renderPageImage(*laid.pages, 1, dpi, &stop); });
        painter->start();
        QThread::msleep(2);
        closing.start();
        stop.store(true);
        painter->wait();
        stopped.push_back(closing.nsecsElapsed() / 1e6);
        delete painter;
    }
    std::printf(
        "\n| page at the bounds, 300 %% | whole page ms | from close to the painter's end ms "
        "| ratio | rounds | faults |\n|---|---|---|---|---|---|\n");
    std::printf("| 1,000 wrapped texts in one band | %.1f | %.2f | %.3f | 5 | %d |\n",
                median(whole), median(stopped), median(stopped) / median(whole), faults);
    return faults ? 1 : 0;
}

int main(int argc, char** argv)
{
    koral::tool::checkCommandLine(
        argc, argv,
        {"bench_reports",
         "[FOLDER] [ITEMS ...] | --memory FOLDER/ITEMS",
         "The starting report to PDF and page images beside a plain QPainter loop.",
         {"--memory"},
         {},
         -1});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--memory"))
        return memoryRun(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--stranger"))
        return strangerRun(args[2]);
    const QString root = args.value(1, QStringLiteral("/tmp/koral-bench-reports"));
    QList<int> sizes;
    for (int i = 2; i < args.size(); ++i)
        sizes << args[i].toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000};
    const int rounds = 5;
    const int previewDpi = 96;

    std::printf("| items | output | pages | report s | floor s | report pages/s | floor pages/s "
                "| ratio | rounds | faults |\n|---|---|---|---|---|---|---|---|---|---|\n");
    QList<QString> memoryLines;
    QList<QString> breakdown;
    for (int items : sizes) {
        const QString folder = root + QLatin1Char('/') + QString::number(items);
        if (!ensureCatalogue(folder, items))
            return 1;
        Catalogue c(folder);
        const ReportDefinition report = startingReport();
        const auto first = produce(c, report);
        if (!first)
            return 1;
        const int pageCount = first->pageCount();
        const QString last = lastText(*first, previewDpi);
        // Where the time goes: the layout alone (reading the view), the
        // painting of every page alone.
        {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 3; ++i)
                produce(c, report);
            const double layout = t.nsecsElapsed() / 3e9;
            t.restart();
            for (int i = 0; i < 3; ++i)
                for (int p = 1; p <= first->pageCount(); ++p)
                    renderPageImage(*first, p, previewDpi);
            breakdown << QStringLiteral("| %1 | %2 | %3 |")
                             .arg(items)
                             .arg(layout, 0, 'f', 3)
                             .arg(t.nsecsElapsed() / 3e9, 0, 'f', 3);
        }
        const PlainPages plainPdfPages = record(*first, 300);
        const PlainPages plainImagePages = record(*first, previewDpi);
        const QSize previewPixels = pixelsOf(*first, previewDpi);
        const QString pdfPath = QDir::temp().filePath(QStringLiteral("koral-bench-report.pdf"));

        std::vector<double> oursPdf, floorPdf, oursImages, floorImages;
        int faults[2] = {0, 0};
        for (int round = 0; round < rounds; ++round) {
            const auto runOurs = [&](bool pdf) {
                QElapsedTimer t;
                t.start();
                const auto pages = produce(c, report);
                int n = 0;
                if (pages && pdf) {
                    if (writePdf(*pages, pdfPath, report.name) == NoError)
                        n = pages->pageCount();
                } else if (pages) {
                    for (int p = 1; p <= pages->pageCount(); ++p)
                        n += !renderPageImage(*pages, p, previewDpi).isNull();
                }
                (pdf ? oursPdf : oursImages).push_back(t.nsecsElapsed() / 1e9);
                if (n != pageCount || !pages || lastText(*pages, previewDpi) != last)
                    ++faults[pdf ? 0 : 1];
            };
            const auto runFloor = [&](bool pdf) {
                QElapsedTimer t;
                t.start();
                QString drawnLast;
                const int n = pdf ? plainPdf(plainPdfPages, pdfPath, first->pageSize())
                                  : plainImages(plainImagePages, previewPixels, &drawnLast);
                (pdf ? floorPdf : floorImages).push_back(t.nsecsElapsed() / 1e9);
                if (n != pageCount || (!pdf && drawnLast != last))
                    ++faults[pdf ? 0 : 1];
            };
            for (bool pdf : {true, false}) {
                if (round % 2) {
                    runFloor(pdf);
                    runOurs(pdf);
                } else {
                    runOurs(pdf);
                    runFloor(pdf);
                }
            }
        }
        const auto row = [&](const char* output, const std::vector<double>& ours,
                             const std::vector<double>& floor, int fault) {
            const double o = median(ours);
            const double f = median(floor);
            std::printf("| %d | %s | %d | %.2f | %.2f | %.0f | %.0f | %.2f | %d | %d |\n", items,
                        output, pageCount, o, f, pageCount / o, pageCount / f, o / f, rounds,
                        fault);
        };
        row("PDF", oursPdf, floorPdf, faults[0]);
        row("preview images (96 dpi)", oursImages, floorImages, faults[1]);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), folder});
        child.waitForFinished(-1);
        const QList<QByteArray> m = child.readAllStandardOutput().trimmed().split(' ');
        if (m.size() == 3)
            memoryLines << QStringLiteral("| %1 | %2 | %3 | %4 |")
                               .arg(items)
                               .arg(QString::fromLatin1(m[0]))
                               .arg(m[1].toLong() / 1024.0, 0, 'f', 1)
                               .arg(m[2].toLong() / 1024.0, 0, 'f', 1);
    }
    std::printf("\n| items | layout alone s | page images alone s |\n|---|---|---|\n");
    for (const QString& l : breakdown)
        std::printf("%s\n", qPrintable(l));
    std::printf("\n| items | pages | resident MB at the start | peak resident MB |\n"
                "|---|---|---|---|\n");
    for (const QString& l : memoryLines)
        std::printf("%s\n", qPrintable(l));
    return 0;
}
