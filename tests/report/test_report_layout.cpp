#include "report/memory_source.h"
#include "report/recording_device.h"

#include "data/decimal.h"
#include "engine/clock.h"
#include "report/report_file.h"
#include "report/report_layout.h"

#include <cmath>
#include <limits>
#include <QPainter>
#include <QTest>

using namespace koral;
using namespace koral::test;

namespace {

// A page as drawn: texts with their baselines and the lines, in millimetres.
struct DrawnText
{
    QPointF at; // start of the baseline
    double width = 0;
    QString text;
};

struct DrawnPage
{
    std::vector<DrawnText> texts;
    std::vector<QLineF> lines;
    // The page's texts a line at a time (pieces on one baseline joined with a blank).
    QStringList lineTexts() const
    {
        QStringList out;
        double y = -1;
        for (const DrawnText& t : texts) {
            if (!out.isEmpty() && qAbs(t.at.y() - y) < 0.5)
                out.last() += QLatin1Char(' ') + t.text;
            else
                out << t.text;
            y = t.at.y();
        }
        return out;
    }
};

// Drawn on ten device pixels to the millimetre, read back in millimetres.
DrawnPage drawPage(const ReportPages& pages, int page)
{
    RecordingDevice device((pages.pageSize() * 10).toSize(), 254);
    QPainter painter(&device);
    pages.paintPage(page, painter, QRectF(QPointF(0, 0), pages.pageSize() * 10));
    painter.end();
    DrawnPage drawn;
    for (const RecordedText& t : device.recorded().texts)
        drawn.texts.push_back({t.at / 10, t.width / 10, t.text});
    for (const QLineF& l : device.recorded().lines)
        drawn.lines.push_back(QLineF(l.p1() / 10, l.p2() / 10));
    return drawn;
}

QStringList allLines(const ReportPages& pages)
{
    QStringList out;
    for (int p = 1; p <= pages.pageCount(); ++p)
        for (const QString& l : drawPage(pages, p).lineTexts())
            out << QStringLiteral("%1: %2").arg(p).arg(l);
    return out;
}

ReportElement text(const QString& t, QRectF r = QRectF(0, 0, 20, 5))
{
    return textElement(t, r);
}

ReportElement field(const QString& name, QRectF r = QRectF(25, 0, 60, 5),
                    const QString& picture = {})
{
    return fieldElement(name, r, {}, ReportAlignment::Left, picture);
}

ReportBand band(ReportBandKind kind, std::vector<ReportElement> elements, double height = 5,
                ReportGroupLevel level = ReportGroupLevel::None)
{
    return reportBand(kind, height, std::move(elements), level);
}

// A small page: 100 by 100 mm, margins of 10.
ReportDefinition smallPage()
{
    ReportDefinition r;
    r.page.size = QSizeF(100, 100);
    r.page.margins = QMarginsF(10, 10, 10, 10);
    return r;
}

std::shared_ptr<const ReportPages> layOut(const ReportDefinition& r, MemorySource& source,
                                          ErrorCode* error = nullptr, QString* text = nullptr,
                                          ReportLayoutOptions options = {})
{
    const ReportLayoutResult result = layoutReport(r, source, options);
    if (error)
        *error = result.error;
    if (text)
        *text = result.errorText;
    if (!error && result.error != NoError)
        qWarning() << "layout failed:" << codeNumber(result.error) << result.errorText;
    return result.pages;
}

// Files numbered from 1, six to a category of one site and one page.
MemorySource files(int count)
{
    MemorySource s;
    for (int i = 1; i <= count; ++i)
        s.add(QStringLiteral("C%1").arg((i - 1) / 6 + 1), 1 + (i - 1) / 6, QStringLiteral("S"),
              1 + (i - 1) / 6, QStringLiteral("P"), i, QStringLiteral("f%1").arg(i));
    return s;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    // Headers outermost first where a group starts, footers innermost first
    // with the ended group's values, a header only where its level has a
    // record, a detail only for a downloaded file.
    void groupsAndDetails()
    {
        MemorySource s;
        s.add("Art", 1, "Alpha", 11, "A home", 101, "a1");
        s.add("Art", 1, "Alpha", 11, "A home", 102, "a2");
        s.add("Art", 1, "Alpha", 12, "A about", 0, "");
        s.add("Art", 2, "Beta", 0, "", 0, "");
        s.add("Books", 0, "", 0, "", 0, "");
        s.add("Cars", 3, "Gamma", 31, "G", 301, "g1");
        ReportDefinition r;
        r.sortExpression = QStringLiteral("NET:TITLE");
        r.filterExpression = QStringLiteral("NET:IMPORTANCE > 1");
        using K = ReportBandKind;
        using L = ReportGroupLevel;
        r.bands = {
            band(K::PageFooter, {text("PF")}),
            band(K::GroupFooter, {text("F3"), field("WEB1:TITLE")}, 5, L::Page),
            band(K::Detail, {text("D"), field("NET1:TITLE")}),
            band(K::GroupHeader, {text("H1"), field("WEB:TYPE")}, 5, L::Category),
            band(K::GroupHeader, {text("H2"), field("NET:TITLE")}, 5, L::Site),
            band(K::GroupHeader, {text("H3"), field("WEB1:TITLE")}, 5, L::Page),
            band(K::GroupFooter, {text("F2"), field("NET:TITLE")}, 5, L::Site),
            band(K::GroupFooter, {text("F1"), field("WEB:TYPE")}, 5, L::Category),
            band(K::ReportHeader, {text("RH")}),
            band(K::ReportFooter, {text("RF")}),
            band(K::PageHeader, {text("PH")}),
        };
        const auto pages = layOut(r, s);
        QVERIFY(pages);
        QCOMPARE(pages->pageCount(), 1);
        QCOMPARE(drawPage(*pages, 1).lineTexts(),
                 (QStringList{"RH",       "PH",       "H1 Art",    "H2 Alpha",   "H3 A home",
                              "D a1",     "D a2",     "F3 A home", "H3 A about", "F3 A about",
                              "F2 Alpha", "H2 Beta",  "F2 Beta",   "F1 Art",     "H1 Books",
                              "F1 Books", "H1 Cars",  "H2 Gamma",  "H3 G",       "D g1",
                              "F3 G",     "F2 Gamma", "F1 Cars",   "RF",         "PF"}));
        QCOMPARE(s.opened(), QStringLiteral("NET:TITLE|NET:IMPORTANCE > 1"));
        QCOMPARE(s.opens(), 1);
        QCOMPARE(s.closes(), 1);
    }

    // Page headers and footers on every page, the body between them, page
    // numbers and the page count.
    void pageBreaks()
    {
        MemorySource s = files(60);
        ReportDefinition r = smallPage();
        using K = ReportBandKind;
        r.bands = {
            band(K::PageHeader, {text("Head")}, 10),
            band(K::Detail, {field("NET1:TITLE", QRectF(0, 0, 30, 10))}, 10),
            band(K::PageFooter,
                 {text("Page", QRectF(0, 5, 15, 5)), field("PAGE", QRectF(15, 5, 10, 5)),
                  text("of", QRectF(25, 5, 10, 5)), field("PAGES", QRectF(35, 5, 10, 5))},
                 10),
        };
        const auto pages = layOut(r, s);
        QVERIFY(pages);
        // 60 mm between header and footer: six files a page.
        QCOMPARE(pages->pageCount(), 10);
        QCOMPARE(pages->pageSize(), QSizeF(100, 100));
        for (int p = 1; p <= 10; ++p) {
            const DrawnPage page = drawPage(*pages, p);
            QStringList expected{"Head"};
            for (int i = 1; i <= 6; ++i)
                expected << QStringLiteral("f%1").arg((p - 1) * 6 + i);
            expected << QStringLiteral("Page %1 of 10").arg(p);
            QCOMPARE(page.lineTexts(), expected);
            for (const DrawnText& t : page.texts) {
                QVERIFY2(t.at.y() > 10 && t.at.y() < 90, qPrintable(t.text));
                if (t.text.startsWith(u'f'))
                    QVERIFY2(t.at.y() > 20 && t.at.y() < 80, qPrintable(t.text));
            }
        }
        QVERIFY(drawPage(*pages, 11).texts.empty());
        QVERIFY(drawPage(*pages, 0).texts.empty());
    }

    // A page number wider than its place is never cut: it grows on the side
    // its alignment leaves free, and "Page" before it moves aside as far.
    void pageNumbersGrowAndPushAside()
    {
        MemorySource s = files(12);
        ReportDefinition r = smallPage();
        using K = ReportBandKind;
        r.bands = {
            band(K::Detail, {field("NET1:TITLE", QRectF(0, 0, 30, 10))}, 10),
            band(K::PageFooter,
                 {text("Page", QRectF(0, 5, 20, 5)), field("PAGE", QRectF(20, 5, 1, 5)),
                  field("PAGES", QRectF(22, 5, 1, 5))},
                 10),
        };
        r.bands[0].newPageBefore = true;
        r.bands[1].elements[0].alignment = ReportAlignment::Right;
        r.bands[1].elements[1].alignment = ReportAlignment::Right;
        const auto pages = layOut(r, s);
        QVERIFY(pages);
        QCOMPARE(pages->pageCount(), 12);
        const DrawnPage last = drawPage(*pages, 12);
        QCOMPARE(last.lineTexts().last(), QStringLiteral("Page 12 12"));
        const DrawnText& word = last.texts[last.texts.size() - 3];
        const DrawnText& number = last.texts[last.texts.size() - 2];
        const DrawnText& count = last.texts.back();
        QCOMPARE(number.text, QStringLiteral("12"));
        QVERIFY2(number.at.x() + number.width <= 10 + 21.01, "the number keeps its right edge");
        QVERIFY2(word.at.x() + word.width <= number.at.x() + 0.01, "\"Page\" moved aside");
        QVERIFY2(qAbs(count.at.x() - (10 + 22)) < 0.01, "the count grows to the right");
    }

    // A heading kept with what follows never ends a page: it moves on with
    // its group's first line; a repeated heading starts each page its group
    // runs on to, below the page header.
    void headingsStayWithTheirGroups()
    {
        MemorySource s;
        // Seven lines of room a page below "Head".
        for (int i = 1; i <= 5; ++i)
            s.add("A", 1, "One", 1, "P", i, QStringLiteral("a%1").arg(i));
        for (int i = 1; i <= 7; ++i)
            s.add("A", 2, "Two", 2, "P", 10 + i, QStringLiteral("b%1").arg(i));
        ReportDefinition r = smallPage();
        using K = ReportBandKind;
        using L = ReportGroupLevel;
        r.bands = {
            band(K::PageHeader, {text("Head")}, 10),
            band(K::GroupHeader, {text("Site"), field("NET:TITLE")}, 10, L::Site),
            band(K::Detail, {field("NET1:TITLE")}, 10),
        };
        r.bands[1].keepWithNext = true;
        r.bands[1].repeatOnEachPage = true;
        const auto pages = layOut(r, s);
        QVERIFY(pages);
        QCOMPARE(allLines(*pages),
                 (QStringList{"1: Head", "1: Site One", "1: a1", "1: a2", "1: a3", "1: a4", "1: a5",
                              "2: Head", "2: Site Two", "2: b1", "2: b2", "2: b3", "2: b4", "2: b5",
                              "2: b6", "3: Head", "3: Site Two", "3: b7"}));
        // Without the two, the heading ends page 1 and page 2 starts bare.
        r.bands[1].keepWithNext = false;
        r.bands[1].repeatOnEachPage = false;
        const QStringList plain = allLines(*layOut(r, s));
        QCOMPARE(plain.mid(6, 4), (QStringList{"1: a5", "1: Site Two", "2: Head", "2: b1"}));
    }

    // The starting report over a catalogue of many groups of every size: no
    // heading ends a page (every group here has lines below it), each page
    // that a site's lines run on to starts with its headings again, and
    // every file prints once.
    void startingReportKeepsHeadingsWithTheirLines()
    {
        MemorySource s;
        int site = 0, page = 0, file = 0;
        for (int c = 1; c <= 12; ++c)
            for (int i = 0; i < 1 + c % 4; ++i) {
                ++site;
                for (int p = 0; p < 1 + (site * 7) % 3; ++p) {
                    ++page;
                    for (int f = 0; f < 1 + (page * 5) % 9; ++f)
                        s.add(QStringLiteral("Category %1").arg(c), site,
                              QStringLiteral("Site %1").arg(site), page,
                              QStringLiteral("Web page %1").arg(page), ++file,
                              QStringLiteral("File %1").arg(file),
                              {{"NET:URL", ""}, {"WEB1:URL", ""}, {"NET1:FILE_NAME", ""}});
                }
            }
        const auto pages = layOut(startingReport(), s);
        QVERIFY(pages);
        QVERIFY(pages->pageCount() > 5);
        const auto heading = [](const QString& line) {
            return line.startsWith(QStringLiteral("Category ")) ||
                   line.startsWith(QStringLiteral("Site ")) ||
                   line.startsWith(QStringLiteral("Web page "));
        };
        QStringList files;
        for (int p = 1; p <= pages->pageCount(); ++p) {
            QStringList lines = drawPage(*pages, p).lineTexts();
            QVERIFY2(lines.last().startsWith(QStringLiteral("Page ")), qPrintable(lines.last()));
            lines.removeLast();
            QVERIFY2(!heading(lines.last()) || p == pages->pageCount(),
                     qPrintable(QStringLiteral("page %1 ends with %2").arg(p).arg(lines.last())));
            const int body = lines.indexOf(QStringLiteral("Title URL / file name")) + 1;
            QVERIFY(body > 0);
            if (p > 1 && !heading(lines.value(body)))
                QFAIL(qPrintable(QStringLiteral("page %1 starts without its headings").arg(p)));
            for (const QString& line : lines.mid(body)) {
                if (line.startsWith(QStringLiteral("File ")))
                    files << line;
            }
        }
        QCOMPARE(files.size(), file);
        QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), file);
    }

    // How a band meets the page's foot.
    void bandsAtTheFoot_data()
    {
        QTest::addColumn<bool>("keepTogether");
        QTest::addColumn<bool>("newPageBefore");
        QTest::addColumn<double>("height");
        QTest::addColumn<QStringList>("expected");
        // Two 20 mm lines fill 40 of the 60 mm body; the band follows each
        // site, the second at the report's end.
        QTest::newRow("kept together moves whole")
            << true << false << 30.0
            << QStringList{"1: f1", "1: f2", "2: top", "2: bottom", "2: f3", "3: top", "3: bottom"};
        QTest::newRow("split between its elements")
            << false << false << 30.0
            << QStringList{"1: f1", "1: f2", "1: top", "2: bottom", "2: f3", "2: top", "2: bottom"};
        QTest::newRow("new page before")
            << false << true << 15.0
            << QStringList{"1: f1", "1: f2", "2: top", "2: bottom", "2: f3", "3: top", "3: bottom"};
        QTest::newRow("fits and stays")
            << true << false << 15.0
            << QStringList{"1: f1", "1: f2", "1: top", "1: bottom", "2: f3", "2: top", "2: bottom"};
        // Taller than a page: cut at the foot; what starts below it does not print.
        QTest::newRow("taller than a page")
            << true << false << 90.0
            << QStringList{"1: f1", "1: f2", "2: top", "2: mid", "3: f3", "4: top", "4: mid"};
    }
    void bandsAtTheFoot()
    {
        QFETCH(bool, keepTogether);
        QFETCH(bool, newPageBefore);
        QFETCH(double, height);
        QFETCH(QStringList, expected);
        ReportDefinition r = smallPage();
        r.page.margins = QMarginsF(10, 20, 10, 20);
        using K = ReportBandKind;
        ReportBand middle =
            band(K::GroupFooter,
                 {text("top", QRectF(0, 0, 20, 5)), text("bottom", QRectF(0, height - 10, 20, 5))},
                 height, ReportGroupLevel::Site);
        if (height > 60)
            middle.elements.push_back(text("mid", QRectF(0, 55, 20, 10)));
        middle.keepTogether = keepTogether;
        middle.newPageBefore = newPageBefore;
        MemorySource two;
        two.add("C", 1, "S", 1, "P", 1, "f1");
        two.add("C", 1, "S", 1, "P", 2, "f2");
        two.add("C", 2, "T", 3, "Q", 3, "f3");
        r.bands = {band(K::Detail, {field("NET1:TITLE", QRectF(0, 0, 20, 5))}, 20), middle};
        const auto pages = layOut(r, two);
        QVERIFY(pages);
        QCOMPARE(allLines(*pages), expected);
    }

    // A group that starts on a new page does not leave the report's first
    // page with its headers alone.
    void newPageForEachCategory()
    {
        MemorySource s;
        s.add("Art", 1, "Alpha", 11, "Home", 101, "a1");
        s.add("Books", 2, "Beta", 21, "Home", 201, "b1");
        ReportDefinition r;
        using K = ReportBandKind;
        r.bands = {band(K::ReportHeader, {text("RH")}), band(K::PageHeader, {text("PH")}),
                   band(K::GroupHeader, {field("WEB:TYPE", QRectF(0, 0, 30, 5))}, 5,
                        ReportGroupLevel::Category),
                   band(K::Detail, {field("NET1:TITLE", QRectF(0, 0, 30, 5))})};
        r.bands[2].newPageBefore = true;
        const auto pages = layOut(r, s);
        QVERIFY(pages);
        QCOMPARE(allLines(*pages),
                 (QStringList{"1: RH", "1: PH", "1: Art", "1: a1", "2: PH", "2: Books", "2: b1"}));
    }

    // Values through their display pictures; texts cut at the rectangle's
    // edge or wrapped within it.
    void values()
    {
        MemorySource s;
        const QString longTitle = QStringLiteral("An exceedingly long title that cannot fit");
        s.add("Art   ", 1, longTitle, 2, "Page", 3, "File",
              {{"NET:DATE_ENTERED", clock::dayNumber(24, 12, 2026)},
               {"NET:USERDEF07", QVariant::fromValue(Decimal::fromString("1234.5", 4))},
               {"NET:NOTE", QStringLiteral("one two three four five six seven eight nine ten "
                                           "eleven twelve thirteen fourteen")}});
        ReportDefinition r;
        using K = ReportBandKind;
        r.bands = {band(
            K::Detail,
            {field("DATE", QRectF(0, 0, 38, 5), "@D6"), field("TIME", QRectF(38, 0, 38, 5), "@T1"),
             field("NET:DATE_ENTERED", QRectF(76, 0, 38, 5), "@D4"),
             field("NET:USERDEF07", QRectF(114, 0, 38, 5), "@n10.2"),
             field("WEB:TYPE", QRectF(152, 0, 28, 5)), field("NET:TITLE", QRectF(0, 10, 25, 5)),
             field("NET:NOTE", QRectF(0, 20, 30, 12))},
            40)};
        r.bands[0].elements.back().wordWrap = true;
        ReportLayoutOptions options;
        options.runAt = QDateTime(QDate(2026, 12, 24), QTime(9, 5, 30));
        const auto pages = layOut(r, s, nullptr, nullptr, options);
        QVERIFY(pages);
        const DrawnPage page = drawPage(*pages, 1);
        QStringList texts;
        for (const DrawnText& t : page.texts)
            texts << t.text;
        QCOMPARE(texts.mid(0, 5),
                 (QStringList{"24/12/2026", "09:05", "December 24, 2026", "1,234.50", "Art"}));
        // Cut to whole characters that fit the 25 mm, with a sign that it is cut.
        const DrawnText& cut = page.texts[5];
        QVERIFY2(cut.text.endsWith(QChar(0x2026)) && longTitle.startsWith(cut.text.chopped(1)) &&
                     cut.text.size() > 5 && cut.text.size() < longTitle.size(),
                 qPrintable(cut.text));
        QVERIFY(cut.width <= 25.01);
        // Wrapped: whole lines inside the rectangle, in order.
        QStringList wrapped;
        for (size_t i = 6; i < page.texts.size(); ++i) {
            const DrawnText& t = page.texts[i];
            QVERIFY2(t.at.y() > 30 && t.at.y() < 15 + 20 + 12 && t.width <= 30.01,
                     qPrintable(t.text));
            wrapped << t.text.trimmed();
        }
        QVERIFY2(wrapped.size() >= 2, qPrintable(wrapped.join('|')));
        QVERIFY(s.recordsToProcess() == 1);
        QVERIFY2(QStringLiteral("one two three four five six seven eight nine ten eleven twelve "
                                "thirteen fourteen")
                     .startsWith(wrapped.join(' ')),
                 qPrintable(wrapped.join('|')));
        QVERIFY(!wrapped.join(' ').endsWith(QStringLiteral("fourteen")));
    }

    // An empty view still gives one page with the report's own bands.
    void emptyView()
    {
        MemorySource s;
        ReportDefinition r = startingReport();
        const auto pages = layOut(r, s);
        QVERIFY(pages);
        QCOMPARE(pages->pageCount(), 1);
        const QStringList lines = drawPage(*pages, 1).lineTexts();
        QCOMPARE(lines.first().left(21), QStringLiteral("Web sites by category"));
        QCOMPARE(lines.last(), QStringLiteral("Page 1 of 1"));
    }

    void refused_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown field") << 0 << InvalidFile << "NET:NO_SUCH";
        QTest::newRow("no room between header and footer") << 1 << InvalidFile << "no room";
        QTest::newRow("view refuses its filter") << 2 << InvalidFile << "filter: unknown name";
        QTest::newRow("stopped") << 3 << RecordNotAvailable << "stopped";
        QTest::newRow("band height not a number") << 4 << InvalidFile << "Band 1";
        QTest::newRow("element of no size") << 5 << InvalidFile << "Band 1";
    }
    void refused()
    {
        QFETCH(int, which);
        QFETCH(ErrorCode, code);
        QFETCH(QString, says);
        MemorySource s = files(10);
        ReportDefinition r = smallPage();
        using K = ReportBandKind;
        r.bands = {band(K::Detail, {field("NET1:TITLE")})};
        ReportLayoutOptions options;
        if (which == 0)
            r.bands.push_back(
                band(K::GroupFooter, {field("NET:NO_SUCH")}, 5, ReportGroupLevel::Category));
        if (which == 1) {
            r.bands.push_back(band(K::PageHeader, {}, 40));
            r.bands.push_back(band(K::PageFooter, {}, 40));
        }
        if (which == 2)
            s.refuseOpen(QStringLiteral("filter: unknown name NET:NOPE"));
        if (which == 3)
            options.progress = [](qint64 n) { return n < 4; };
        if (which == 4)
            r.bands[0].height = std::nan("");
        if (which == 5)
            r.bands[0].elements[0].rect.setWidth(std::numeric_limits<double>::infinity());
        ErrorCode rc = NoError;
        QString why;
        QVERIFY(!layOut(r, s, &rc, &why, options));
        QCOMPARE(rc, code);
        QVERIFY2(why.contains(says), qPrintable(why));
        // An opened view is always closed again.
        QCOMPARE(s.closes(), s.opens());
    }
};

QTEST_MAIN(TestReportLayout)
#include "test_report_layout.moc"
