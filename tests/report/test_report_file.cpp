#include "data/error_codes.h"
#include "report/report_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace koral;

namespace {

// A report using every kind of band, element and setting the file carries.
ReportDefinition everything()
{
    ReportDefinition r;
    r.type = QStringLiteral("Other_type");
    r.name = QStringLiteral("Größe \"quoted\" \\ back/slash\ttab");
    r.sortExpression = QStringLiteral("UPPER(NET:TITLE)");
    r.filterExpression = QStringLiteral("NET:IMPORTANCE > 2 AND WEB:TYPE <> 'x|y'");
    r.page.size = QSizeF(215.9, 279.4);
    r.page.landscape = true;
    r.page.margins = QMarginsF(10, 12.5, 7.25, 20);
    const ReportBandKind kinds[] = {ReportBandKind::ReportHeader, ReportBandKind::PageHeader,
                                    ReportBandKind::GroupHeader,  ReportBandKind::Detail,
                                    ReportBandKind::GroupFooter,  ReportBandKind::PageFooter,
                                    ReportBandKind::ReportFooter};
    int n = 0;
    for (ReportBandKind kind : kinds) {
        ReportBand b;
        b.kind = kind;
        if (kind == ReportBandKind::GroupHeader || kind == ReportBandKind::GroupFooter)
            b.level = ReportGroupLevel(1 + n % 3);
        b.height = 4.5 + n;
        b.newPageBefore = n % 2;
        b.keepTogether = n % 3;
        b.keepWithNext = n % 2 == 0;
        b.repeatOnEachPage = kind == ReportBandKind::GroupHeader;
        ReportElement field;
        field.kind = ReportElementKind::Field;
        field.field = QStringLiteral("NET:TITLE");
        field.text = QStringLiteral("@s40");
        field.rect = QRectF(1.5, 0.25, 60, 4);
        field.font = {QStringLiteral("DejaVu Serif"), 11.5, true, true, true};
        field.alignment = ReportAlignment::Right;
        field.wordWrap = true;
        field.border = true;
        field.lineWidth = 0.1;
        field.colour = QStringLiteral("#123456");
        ReportElement text;
        text.text = QStringLiteral("Заголовок\nline two");
        text.rect = QRectF(0, 0, 30, 5);
        text.alignment = ReportAlignment::Centre;
        ReportElement line;
        line.kind = ReportElementKind::Line;
        line.rect = QRectF(0, 5, 180, -3); // runs up
        ReportElement box;
        box.kind = ReportElementKind::Box;
        box.rect = QRectF(2, 2, 10, 10);
        box.fill = true;
        box.fillColour = QStringLiteral("#eeeeee");
        b.elements = {field, text, line, box};
        r.bands.push_back(b);
        ++n;
    }
    return r;
}

QByteArray withKey(const QByteArray& file, const QString& key, const QJsonValue& value)
{
    QJsonObject o = QJsonDocument::fromJson(file).object();
    o.insert(key, value);
    return QJsonDocument(o).toJson();
}

} // namespace

class TestReportFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("starting report") << 0;
        QTest::newRow("every setting") << 1;
        QTest::newRow("no bands") << 2;
    }
    void roundTrip()
    {
        QFETCH(int, which);
        ReportDefinition r = which == 0   ? startingReport()
                             : which == 1 ? everything()
                                          : ReportDefinition{};
        const QByteArray text = formatReportFile(r);
        // The file says what it is first and writes the same report the same way.
        QVERIFY2(text.startsWith("{\n  \"format\": \"koral-report\",\n  \"version\": 1,"),
                 text.left(80));
        QCOMPARE(formatReportFile(r), text);
        ReportDefinition back;
        QString error;
        QCOMPARE(parseReportFile(text, &back, &error), NoError);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(formatReportFile(back), text);
        QVERIFY(back == r);
    }

    // What the writer writes always reads back: a box drawn upwards is its
    // rectangle; keys of another kind of element are passed over.
    void writtenAlwaysReads()
    {
        ReportDefinition r;
        ReportBand b;
        ReportElement box;
        box.kind = ReportElementKind::Box;
        box.rect = QRectF(10, 10, -4, -6);
        box.lineWidth = 0.1 + 0.2; // not exact in binary
        b.elements = {box};
        r.bands = {b};
        ReportDefinition back;
        QString error;
        QCOMPARE(parseReportFile(formatReportFile(r), &back, &error), NoError);
        QCOMPARE(back.bands.at(0).elements.at(0).rect, QRectF(6, 4, 4, 6));
        QCOMPARE(back.bands.at(0).elements.at(0).lineWidth, 0.1 + 0.2);

        QByteArray withFont = formatReportFile(startingReport());
        withFont.replace("\"kind\": \"line\",",
                         "\"kind\": \"line\", \"font\": {\"size\": 30}, \"fill\": true,");
        QCOMPARE(parseReportFile(withFont, &back, &error), NoError);
        QVERIFY(back == startingReport());
    }

    // The starting report carries what a new user expects to see printed.
    void startingReportContent()
    {
        const ReportDefinition r = startingReport();
        QCOMPARE(r.name, QStringLiteral("Web sites by category"));
        QCOMPARE(r.type, QString::fromLatin1(InternetReportType));
        QStringList fields;
        QList<ReportGroupLevel> groups;
        int pageFooters = 0;
        for (const ReportBand& b : r.bands) {
            if (b.kind == ReportBandKind::GroupHeader)
                groups << b.level;
            pageFooters += b.kind == ReportBandKind::PageFooter;
            for (const ReportElement& e : b.elements) {
                if (e.kind == ReportElementKind::Field)
                    fields << e.field;
                // Everything lies inside the page's printable width.
                QVERIFY(e.rect.right() <=
                        r.page.pageSize().width() - r.page.margins.left() - r.page.margins.right());
            }
        }
        QCOMPARE(groups, (QList{ReportGroupLevel::Category, ReportGroupLevel::Site,
                                ReportGroupLevel::Page}));
        QCOMPARE(pageFooters, 1);
        for (const char* f : {"DATE", "WEB:TYPE", "NET:TITLE", "NET:URL", "WEB1:TITLE",
                              "NET1:TITLE", "NET1:FILE_NAME", "PAGE", "PAGES"})
            QVERIFY2(fields.contains(QLatin1String(f)), f);
    }

    void refused_data()
    {
        const QByteArray good = formatReportFile(startingReport());
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << QByteArray() << InvalidFile << "damaged";
        QTest::newRow("cut short") << good.left(good.size() / 2) << InvalidFile << "damaged";
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << InvalidFile
                                << "damaged";
        QTest::newRow("a list") << QByteArray("[1,2]") << InvalidFile << "another kind";
        QTest::newRow("other JSON")
            << QByteArray(R"({"name":"x","bands":[]})") << InvalidFile << "another kind";
        QTest::newRow("other marker")
            << withKey(good, "format", "koral-profile") << InvalidFile << "another kind";
        QTest::newRow("no version")
            << withKey(good, "version", QJsonValue()) << InvalidFile << "version";
        QTest::newRow("version as text")
            << withKey(good, "version", "1") << InvalidFile << "version";
        QTest::newRow("newer") << withKey(good, "version", 2) << LayoutDiffers << "newer";
        QTest::newRow("name too long")
            << withKey(good, "name", QString(65, 'x')) << InvalidFile << "longer than 64";
        QTest::newRow("no type") << withKey(good, "type", " ") << InvalidFile << "no type";
        QTest::newRow("sort not text")
            << withKey(good, "sort", 3) << InvalidFile << "\"sort\" is not a text";
        QTest::newRow("bands not a list")
            << withKey(good, "bands", "x") << InvalidFile << "not a list";
        QTest::newRow("margins fill the page")
            << withKey(good, "page",
                       QJsonObject{
                           {"width", 100}, {"height", 100}, {"margins", QJsonArray{50, 0, 50, 0}}})
            << InvalidFile << "no room";
        QTest::newRow("page of a kilometre") << withKey(good, "page", QJsonObject{{"width", 1e6}})
                                             << InvalidFile << "\"width\" is outside";
        const auto band = [](const QJsonObject& o) { return QJsonArray{o}; };
        QTest::newRow("unknown band kind") << withKey(good, "bands", band({{"kind", "sideBand"}}))
                                           << InvalidFile << "band 1: \"kind\" is not one of";
        QTest::newRow("group band without level")
            << withKey(good, "bands", band({{"kind", "groupHeader"}})) << InvalidFile
            << "\"level\" is missing";
        QTest::newRow("detail band with level")
            << withKey(good, "bands", band({{"kind", "detail"}, {"level", "site"}})) << InvalidFile
            << "only group bands";
        QTest::newRow("negative height")
            << withKey(good, "bands", band({{"kind", "detail"}, {"height", -1}})) << InvalidFile
            << "\"height\" is outside";
        const auto element = [&](const QJsonObject& e) {
            return band({{"kind", "detail"}, {"elements", QJsonArray{e}}});
        };
        QTest::newRow("rect of three")
            << withKey(good, "bands", element({{"kind", "text"}, {"rect", QJsonArray{1, 2, 3}}}))
            << InvalidFile << "band 1, element 1: \"rect\" is not four numbers";
        QTest::newRow("box of negative width")
            << withKey(good, "bands", element({{"kind", "box"}, {"rect", QJsonArray{0, 0, -5, 3}}}))
            << InvalidFile << "the width is outside";
        QTest::newRow("field without name")
            << withKey(good, "bands",
                       element({{"kind", "field"}, {"rect", QJsonArray{0, 0, 5, 3}}}))
            << InvalidFile << "no name";
        QTest::newRow("font of zero points")
            << withKey(good, "bands",
                       element({{"kind", "text"},
                                {"rect", QJsonArray{0, 0, 5, 3}},
                                {"font", QJsonObject{{"size", 0}}}}))
            << InvalidFile << "\"size\" is outside";
        // Bounds on what one band makes every record lay out and every page paint.
        QJsonArray many;
        for (int i = 0; i < 1001; ++i)
            many.append(QJsonObject{{"kind", "line"}, {"rect", QJsonArray{0, 0, 1, 1}}});
        QTest::newRow("elements beyond the bound")
            << withKey(good, "bands", band({{"kind", "detail"}, {"elements", many}})) << InvalidFile
            << "band 1: it has 1001 elements; a band holds at most 1000";
        QJsonArray texts;
        for (int i = 0; i < 9; ++i)
            texts.append(QJsonObject{
                {"kind", "text"}, {"rect", QJsonArray{0, 0, 5, 3}}, {"text", QString(4000, 'w')}});
        QTest::newRow("text beyond the bound")
            << withKey(good, "bands", band({{"kind", "detail"}, {"elements", texts}}))
            << InvalidFile << "band 1: its texts hold more than";
        QTest::newRow("nested too deep") << QByteArray(4000, '[') << InvalidFile << "damaged";
        QTest::newRow("repeat on a detail band")
            << withKey(good, "bands", band({{"kind", "detail"}, {"repeatOnEachPage", true}}))
            << InvalidFile << "only group headers repeat";
        QTest::newRow("not a colour") << withKey(good, "bands",
                                                 element({{"kind", "line"},
                                                          {"rect", QJsonArray{0, 0, 5, 3}},
                                                          {"colour", "#12345g"}}))
                                      << InvalidFile << "not a colour";
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ErrorCode, code);
        QFETCH(QString, says);
        ReportDefinition r;
        r.name = QStringLiteral("untouched");
        QString error;
        QCOMPARE(parseReportFile(bytes, &r, &error), code);
        QVERIFY2(error.contains(says), qPrintable(error));
        QCOMPARE(r.name, QStringLiteral("untouched"));
    }

    // Reading and writing files: missing files, replacing a report, a place
    // that cannot be written.
    void files()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("WEBSITES.krp"));
        ReportDefinition r;
        QString error;
        QCOMPARE(readReportFile(path, &r, &error), FileNotFound);
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));

        QCOMPARE(writeReportFile(path, everything(), &error), NoError);
        QCOMPARE(writeReportFile(path, startingReport(), &error), NoError);
        QCOMPARE(readReportFile(path, &r, &error), NoError);
        QVERIFY(r == startingReport());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"WEBSITES.krp"});

        QFile bad(dir.filePath(QStringLiteral("BAD.krp")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(
            "{\"format\": \"koral-report\", \"version\": 1, \"type\": \"x\", \"bands\": [{]}");
        bad.close();
        QCOMPARE(readReportFile(bad.fileName(), &r, &error), InvalidFile);
        QVERIFY2(error.contains(QStringLiteral("BAD.krp")) &&
                     error.contains(QStringLiteral("damaged")),
                 qPrintable(error));

        // A folder in the way: nothing is written and the folder stays.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("IN_WAY.krp")));
        QCOMPARE(writeReportFile(dir.filePath(QStringLiteral("IN_WAY.krp")), r, &error),
                 FileSystemError);
        QVERIFY2(error.contains(QStringLiteral("could not be written")), qPrintable(error));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("IN_WAY.krp"))).isDir());
        QCOMPARE(writeReportFile(dir.filePath(QStringLiteral("NO/SUCH/R.krp")), r, &error),
                 FileSystemError);
    }

    // The starting report goes only into a reports folder without reports.
    void installing()
    {
        QTemporaryDir dir;
        const QString reports = dir.filePath(QStringLiteral("REPORTS"));
        QString error;
        QCOMPARE(installStartingReport(reports, &error), NoError);
        const QStringList first = QDir(reports).entryList(QDir::Files);
        QCOMPARE(first.size(), 1);
        QVERIFY(first.first().endsWith(QStringLiteral(".krp")));
        QVERIFY(first.first().size() <= 12);
        ReportDefinition r;
        QCOMPARE(readReportFile(QDir(reports).filePath(first.first()), &r, &error), NoError);
        QVERIFY(r == startingReport());

        // A user's own report, even in a folder of the reports folder, keeps it out.
        const QString other = dir.filePath(QStringLiteral("OTHER"));
        QVERIFY(QDir().mkpath(other + QStringLiteral("/SALES")));
        QFile own(other + QStringLiteral("/SALES/MINE.KRP"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        QCOMPARE(installStartingReport(other, &error), NoError);
        QCOMPARE(QDir(other).entryList(QDir::Files), QStringList());

        // Installing again changes nothing.
        QFile::remove(QDir(reports).filePath(first.first()));
        QCOMPARE(writeReportFile(QDir(reports).filePath(QStringLiteral("KEEP.krp")), everything()),
                 NoError);
        QCOMPARE(installStartingReport(reports, &error), NoError);
        QCOMPARE(QDir(reports).entryList(QDir::Files), QStringList{"KEEP.krp"});
    }
};

QTEST_GUILESS_MAIN(TestReportFile)
#include "test_report_file.moc"
