// The starting report over a small catalogue, printed: its page images and
// its PDF text against reference files in tests/report/golden/ (a failure
// there means the layout changed), the access details behind asterisks, and
// the report object's way from the preview to the printer.
//
// After a deliberate change to the layout, write the reference files anew:
//   KORAL_UPDATE_GOLDEN=1 build/tests/report_test_report_output
// and look at the new images before committing them.
#include "../data/catalog_fixture.h"

#include "data/counted_open.h"
#include "data/field_cipher.h"
#include "data/message_presenter.h"
#include "data/standard_messages.h"
#include "engine/ask.h"
#include "engine/clock.h"
#include "memory_source.h"
#include "report/report_file.h"
#include "report/report_layout.h"
#include "report/report_pages.h"
#include "report/report_view.h"
#include "report/runtime_report.h"
#include "report_view_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

namespace {

QString goldenDir()
{
    return QStringLiteral(KORAL_SOURCE_DIR "/tests/report/golden");
}

bool updating()
{
    return qEnvironmentVariableIntValue("KORAL_UPDATE_GOLDEN") == 1;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pixels whose colour differs by more than antialiasing does; the images'
// sizes must agree.
qint64 differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d =
                std::max({qAbs(qRed(p[col]) - qRed(q[col])), qAbs(qGreen(p[col]) - qGreen(q[col])),
                          qAbs(qBlue(p[col]) - qBlue(q[col]))});
            n += d > 96;
        }
    }
    return n;
}

// What the report task gives the report, with the preview's answer set in advance.
class Host : public ReportHost
{
public:
    int previewAnswer = 2;
    int previews = 0;
    int previewedPages = 0;
    QList<QPair<QString, QString>> messages; // caption, text
    QPrinter printerUsed;

    QCoro::Task<int> previewPages(std::shared_ptr<const ReportPages> pages) override
    {
        ++previews;
        previewedPages = pages ? pages->pageCount() : -1;
        co_return previewAnswer;
    }
    void showError(const QString& caption, const QString& text) override
    {
        messages.append({caption, text});
    }
    Asker& asker() override { return ask::current(); }
    QPrinter& printer() override { return printerUsed; }
    ProcedureWindow& window() override { qFatal("the report asked for a window"); }
};

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_saved;
    ReportViewFiles m_files;

    std::shared_ptr<const ReportPages> produce(const ReportDefinition& r)
    {
        const ReportLayoutResult result = layoutReport(r, *m_files.view);
        if (result.error != NoError)
            qWarning() << "layout failed:" << codeNumber(result.error) << result.errorText;
        return result.pages;
    }

private slots:
    // Three categories (one empty), sites with pages and files, one site
    // without pages: enough for two pages of the starting report.
    void initTestCase()
    {
        m_saved = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        FieldCipher::setKey(FieldCipher::newKey());
        clock::setFixedNow(QDateTime(QDate(2026, 12, 24), QTime(10, 30)));
        DataContext ctx(Edition::Full);
        for (const char* label : {"WEBTYPES", "NETADDR", "WEBPAGES", "NETFILES"})
            QCOMPARE(ctx.file(QLatin1String(label))->create(), NoError);
        const QStringList categories{"Archives", "Museums", "Travel"};
        for (const QString& c : categories)
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", c}}), NoError);
        QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", "Unused category"}}), NoError);
        // Items of a category that is gone and of none.
        QCOMPARE(addRecord(ctx, "NETADDR",
                           {{"NET:NETADDR_ID", "X1"},
                            {"NET:TYPE", "Vanished"},
                            {"NET:TITLE", "Stray site"},
                            {"NET:URL", "https://stray.example.org/"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETADDR",
                           {{"NET:NETADDR_ID", "X2"},
                            {"NET:TITLE", "Uncategorised site"},
                            {"NET:URL", "https://plain.example.org/"}}),
                 NoError);
        int file = 0;
        for (int c = 0; c < categories.size(); ++c) {
            for (int s = 1; s <= 3; ++s) {
                const QString site = QStringLiteral("S%1%2").arg(c).arg(s);
                const QString name = QStringLiteral("%1 site %2").arg(categories[c]).arg(s);
                QCOMPARE(addRecord(ctx, "NETADDR",
                                   {{"NET:NETADDR_ID", site},
                                    {"NET:TYPE", categories[c]},
                                    {"NET:TITLE", name},
                                    {"NET:URL", QStringLiteral("https://%1.example.org/")
                                                    .arg(name.toLower().replace(' ', '-'))},
                                    {"NET:USER_ID", "visitor"},
                                    {"NET:PASSWORD", QStringLiteral("Secret%1").arg(site)}}),
                         NoError);
                if (s == 3)
                    continue; // a site without pages
                for (int p = 1; p <= 2; ++p) {
                    const QString page = site + QStringLiteral("P%1").arg(p);
                    QCOMPARE(
                        addRecord(ctx, "WEBPAGES",
                                  {{"WEB1:WEBPAGE_ID", page},
                                   {"WEB1:NETADDR_ID", site},
                                   {"WEB1:TITLE", QStringLiteral("%1, page %2").arg(name).arg(p)},
                                   {"WEB1:URL", QStringLiteral("https://%1.example.org/page%2.html")
                                                    .arg(name.toLower().replace(' ', '-'))
                                                    .arg(p)},
                                   {"WEB1:PASSWORD", QStringLiteral("PagePass%1").arg(page)}}),
                        NoError);
                    for (int f = 1; f <= 3; ++f) {
                        ++file;
                        QCOMPARE(
                            addRecord(ctx, "NETFILES",
                                      {{"NET1:NETFILE_ID",
                                        QStringLiteral("F%1").arg(file, 3, 10, QChar('0'))},
                                       {"NET1:WEBPAGE_ID", page},
                                       {"NET1:NETADDR_ID", site},
                                       {"NET1:TITLE", QStringLiteral("Download %1").arg(file)},
                                       {"NET1:FILE_NAME", QStringLiteral("FILE%1.PDF").arg(file)}}),
                            NoError);
                    }
                }
            }
        }
    }

    void init() { m_files.setUp(); }

    void cleanup() { m_files.tearDown(); }

    void cleanupTestCase()
    {
        clock::clearFixedNow();
        QDir::setCurrent(m_saved);
    }

    void startingReportImages()
    {
        const auto pages = produce(startingReport());
        QVERIFY(pages);
        QCOMPARE(pages->pageCount(), 2);
        for (int page = 1; page <= pages->pageCount(); ++page) {
            const QImage image = renderPageImage(*pages, page, 72);
            const QString golden = goldenDir() + QStringLiteral("/websites-page%1.png").arg(page);
            if (updating()) {
                QVERIFY(QDir().mkpath(goldenDir()));
                QVERIFY(image.save(golden));
                continue;
            }
            const QImage expected(golden);
            QVERIFY2(!expected.isNull(), qPrintable(golden + " is missing"));
            const qint64 differing = differingPixels(image, expected);
            if (differing != 0)
                image.save(QDir::current().absoluteFilePath(
                    QStringLiteral("websites-page%1-actual.png").arg(page)));
            // A few hundred pixels of antialiasing at most.
            QVERIFY2(differing >= 0 && differing < 300,
                     qPrintable(QStringLiteral("page %1: %2 pixels differ (the image drawn is "
                                               "kept beside the data)")
                                    .arg(page)
                                    .arg(differing)));
        }
    }

    void startingReportPdfText()
    {
        const auto pages = produce(startingReport());
        QVERIFY(pages);
        const QString pdf = m_dir.filePath(QStringLiteral("websites.pdf"));
        QString error;
        QCOMPARE(writePdf(*pages, pdf, QStringLiteral("Web sites by category"), &error), NoError);
        const QString text = pdfText(pdf);
        const QString golden = goldenDir() + QStringLiteral("/websites.txt");
        if (updating()) {
            QFile out(golden);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
            return;
        }
        QFile in(golden);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(golden + " is missing"));
        const QString expected = QString::fromUtf8(in.readAll());
        if (text != expected) {
            const QStringList got = text.split('\n');
            const QStringList want = expected.split('\n');
            for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
                QCOMPARE(got.value(i), want.value(i));
        }
        // Text as text: the titles are searchable.
        QVERIFY(text.contains(QStringLiteral("Museums site 2")));
        QVERIFY(text.contains(QRegularExpression("Page +2 +of +2")));
        // The items of no known category last, under their own heading.
        QVERIFY(text.contains(QRegularExpression(
            "\\(No category\\)\\s+Uncategorised site.*\\s+Stray site.*\\s+Page")));
    }

    // Every page number whole, whatever the count of pages: a report of a
    // page per record, its footer the starting report's.
    void pageNumbersWhole_data()
    {
        QTest::addColumn<int>("count");
        for (int n : {9, 99, 999, 1000, 10000})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void pageNumbersWhole()
    {
        QFETCH(int, count);
        MemorySource source;
        for (int i = 1; i <= count; ++i)
            source.add(QStringLiteral("C"), 1, QStringLiteral("S"), 1, QStringLiteral("P"), i,
                       QStringLiteral("F%1").arg(i));
        ReportDefinition r = startingReport();
        std::erase_if(r.bands, [](const ReportBand& b) {
            return b.kind != ReportBandKind::PageFooter && b.kind != ReportBandKind::Detail;
        });
        for (ReportBand& b : r.bands)
            if (b.kind == ReportBandKind::Detail) {
                b.newPageBefore = true;
                b.elements.resize(1); // the file's title
            }
        const ReportLayoutResult result = layoutReport(r, source);
        QVERIFY2(result.pages, qPrintable(result.errorText));
        QCOMPARE(result.pages->pageCount(), count);
        const QString pdf = m_dir.filePath(QStringLiteral("numbers.pdf"));
        QCOMPARE(writePdf(*result.pages, pdf, r.name), NoError);
        const QStringList pages = pdfText(pdf).split(u'\f');
        QVERIFY(pages.size() >= count);
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (int p = 1; p <= count; ++p) {
            const QString text = QString(pages[p - 1]).replace(blanks, QStringLiteral(" "));
            const QString expected = QStringLiteral("Page %1 of %2").arg(p).arg(count);
            if (!text.contains(expected))
                QFAIL(qPrintable(QStringLiteral("page %1 reads: %2").arg(p).arg(text)));
        }
    }

    // What a PDF's text gives is what the report holds: no ligature stands
    // for the letters, in texts and in fields alike.
    void pdfTextKeepsItsLetters()
    {
        MemorySource source;
        source.add(QStringLiteral("C"), 1, QStringLiteral("S"), 1, QStringLiteral("P"), 1,
                   QStringLiteral("affluent offices fjord"));
        ReportDefinition r;
        r.name = QStringLiteral("Letters");
        for (const bool italic : {false, true}) {
            ReportFont font;
            font.italic = italic;
            r.bands.push_back(reportBand(
                ReportBandKind::Detail, 12,
                {textElement(QStringLiteral("file office saffron flow"), QRectF(0, 0, 90, 5), font),
                 fieldElement(QStringLiteral("NET1:TITLE"), QRectF(0, 6, 90, 5), font)}));
        }
        const ReportLayoutResult result = layoutReport(r, source);
        QVERIFY(result.pages);
        const QString pdf = m_dir.filePath(QStringLiteral("letters.pdf"));
        QCOMPARE(writePdf(*result.pages, pdf, r.name), NoError);
        const QString text = pdfText(pdf);
        QCOMPARE(int(text.count(QStringLiteral("file office saffron flow"))), 2);
        QCOMPARE(int(text.count(QStringLiteral("affluent offices fjord"))), 2);
        for (QChar c : text)
            QVERIFY2(c.unicode() < 0xfb00 || c.unicode() > 0xfb06, qPrintable(text));
    }

    // Access details print as asterisks, never as what they are.
    void passwordsAsAsterisks()
    {
        ReportDefinition r = startingReport();
        for (ReportBand& b : r.bands) {
            if (b.kind != ReportBandKind::GroupHeader || b.level == ReportGroupLevel::Category)
                continue;
            ReportElement e = b.elements.back();
            e.field = b.level == ReportGroupLevel::Site ? QStringLiteral("NET:PASSWORD")
                                                        : QStringLiteral("WEB1:PASSWORD");
            e.rect.moveLeft(150);
            e.rect.setWidth(30);
            b.elements.back().rect.setWidth(60);
            b.elements.push_back(e);
        }
        const auto pages = produce(r);
        QVERIFY(pages);
        const QString pdf = m_dir.filePath(QStringLiteral("passwords.pdf"));
        QCOMPARE(writePdf(*pages, pdf, r.name), NoError);
        const QString text = pdfText(pdf);
        QVERIFY2(text.count(QStringLiteral("********")) >= 9 + 12, qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Secret")));
        QVERIFY(!text.contains(QStringLiteral("PagePass")));
    }

    // Preview, then print or not; without a preview straight to the printer;
    // errors shown through the host.
    void processData_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<int>("previewAnswer");
        QTest::addColumn<bool>("dialogAnswered");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<ErrorCode>("result");
        QTest::addColumn<int>("pdfPages"); // 0: no PDF written
        QTest::newRow("preview, print, pages 2 to 2") << true << 1 << true << "" << NoError << 1;
        QTest::newRow("preview, print, dialog cancelled")
            << true << 1 << false << "" << NoError << 0;
        QTest::newRow("preview, exit") << true << 2 << true << "" << NoError << 0;
        QTest::newRow("no preview: printed at once") << false << 0 << false << "" << NoError << 2;
        QTest::newRow("filter that does not parse")
            << true << 1 << true << "NET:TITLE = (" << ReportExpressionError << 0;
        QTest::newRow("filter of an unknown name")
            << true << 1 << true << "NET:NOSUCH = 1" << ReportExpressionError << 0;
    }
    void processData()
    {
        QFETCH(bool, preview);
        QFETCH(int, previewAnswer);
        QFETCH(bool, dialogAnswered);
        QFETCH(QString, filter);
        QFETCH(ErrorCode, result);
        QFETCH(int, pdfPages);
        const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
        QFile::remove(pdf);
        ScriptedAsker asker;
        if (dialogAnswered)
            asker.setNextPrintChoice(PrintChoice{QString(), pdf, 2, 9, 1});
        Host host;
        host.previewAnswer = previewAnswer;
        // Without a preview the print set-up came first: the printer is set.
        host.printerUsed.setOutputFormat(QPrinter::PdfFormat);
        host.printerUsed.setOutputFileName(preview ? QString() : pdf);
        RuntimeReport report;
        report.definition() = startingReport();
        report.definition().filterExpression = filter;
        report.preview = preview;
        QCOMPARE(QCoro::waitFor(report.processData(*m_files.view, host)), result);
        QCOMPARE(host.previews, preview && filter.isEmpty() ? 1 : 0);
        if (host.previews)
            QCOMPARE(host.previewedPages, 2);
        const bool dialogAsked = preview && previewAnswer == 1 && filter.isEmpty();
        QCOMPARE(asker.asked().size(), dialogAsked ? 1 : 0);
        if (dialogAsked) {
            QCOMPARE(asker.asked().at(0).print.pageCount, 2);
            QCOMPARE(asker.asked().at(0).print.title, QStringLiteral("Web sites by category"));
        }
        if (pdfPages) {
            const QString text = pdfText(pdf);
            QCOMPARE(int(text.count(QStringLiteral("Page "))), pdfPages);
            QCOMPARE(text.contains(QRegularExpression("Page +1 +of +2")), pdfPages == 2);
        } else {
            QVERIFY(!QFile::exists(pdf));
        }
        if (!filter.isEmpty()) {
            // The view's own reason, as the designer's preview gives it.
            QCOMPARE(host.messages.size(), 1);
            QCOMPARE(host.messages.at(0).first, QStringLiteral("View Open Error"));
            QString viewError;
            QVERIFY(m_files.view->openView({}, filter, &viewError) != NoError);
            QCOMPARE(host.messages.at(0).second, viewError);
            QVERIFY(viewError.startsWith(QStringLiteral("Filter: ")));
            QVERIFY(!viewError.contains(QStringLiteral("No error")));
        } else {
            QCOMPARE(host.messages.size(), 0);
        }
    }

    void reportFiles()
    {
        RuntimeReport report;
        report.reportPath = m_dir.filePath(QStringLiteral("MISSING.krp"));
        QCOMPARE(report.openReportFile(), FileNotFound);
        QVERIFY(report.errorText().contains(QStringLiteral("MISSING.krp")));
        report.definition() = startingReport();
        report.setName(QStringLiteral("Renamed"));
        QCOMPARE(report.saveReportFile(), NoError);
        RuntimeReport again;
        again.reportPath = report.reportPath;
        QCOMPARE(again.openReportFile(), NoError);
        QCOMPARE(again.definition().name, QStringLiteral("Renamed"));
        QCOMPARE(again.type(), QString::fromLatin1(InternetReportType));
        QVERIFY(again.errorText().isEmpty());
    }
};

QTEST_MAIN(TestReportOutput)
#include "test_report_output.moc"
