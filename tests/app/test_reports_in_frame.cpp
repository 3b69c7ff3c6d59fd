// Reports in the real frame: the report writer started from the menu prints
// the starting report over a small catalogue through the preview, which saves
// it as a PDF file whose text holds the catalogue's site titles.

#include "app/report_frame.h"
#include "data/catalog_fixture.h"
#include "report/report_file.h"
#include "report/report_preview.h"
#include "report/report_task.h"

#include <QTreeView>

using namespace koral;
using namespace koral::test;

class TestReportsInFrame : public QObject
{
    Q_OBJECT
    UnknownProcedureGuard m_unknownProcedures;
    ReportFrameFiles files;

    void addCatalogue()
    {
        DataContext& d = *files.data;
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Museums"}}), 0);
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Libraries"}}), 0);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "I1"},
                            {"NET:TITLE", "City museum"},
                            {"NET:TYPE", "Museums"},
                            {"NET:URL", "https://museum.example/"}}),
                 0);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "I2"},
                            {"NET:TITLE", "Art gallery"},
                            {"NET:TYPE", "Museums"},
                            {"NET:URL", "https://gallery.example/"}}),
                 0);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "I3"},
                            {"NET:TITLE", "Town library"},
                            {"NET:TYPE", "Libraries"},
                            {"NET:URL", "https://library.example/"}}),
                 0);
        QCOMPARE(addRecord(d, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "I1"},
                            {"WEB1:TITLE", "Opening hours"}}),
                 0);
        QCOMPARE(addRecord(d, "NETFILES",
                           {{"NET1:NETFILE_ID", "F1"},
                            {"NET1:NETADDR_ID", "I1"},
                            {"NET1:WEBPAGE_ID", "P1"},
                            {"NET1:TITLE", "Floor plan"},
                            {"NET1:FILE_NAME", "plan.pdf"}}),
                 0);
    }

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void init() { files.setUp(); }
    void cleanup()
    {
        files.tearDown();
        m_unknownProcedures.check();
    }

    void printTheStartingReportToPdfFromTheMenu()
    {
        addCatalogue();
        MainFrame frame;
        QVERIFY(showFrame(frame, files));
        ReportWriterWindow* writer = openWriterFromMenu(frame, files);
        QVERIFY(writer);
        // The new reports folder holds the starting report, one row below the root.
        QTRY_VERIFY(frame.browseAction(NextRecordButton)->isEnabled());
        QCOMPARE(writer->list()->model()->rowCount(), 2);
        QCOMPARE(writer->list()->model()->index(1, 0).data().toString(), startingReport().name);
        QCOMPARE(frame.browseAction(SelectButton)->toolTip(), QString("Print report"));
        frame.browseAction(NextRecordButton)->trigger();
        QTRY_COMPARE(writer->manager().selected(), 2);

        // Print, with the preview.
        files.asker->setNextAnswer(ButtonYes);
        frame.browseAction(SelectButton)->trigger();
        ReportPreviewWindow* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (preview = qobject_cast<ReportPreviewWindow*>(files.windowOf("REPORTPREVIEW"))), 10000);
        QVERIFY(preview->pageCount() >= 1);
        const QString pdf = QDir::current().filePath(QStringLiteral("sites.pdf"));
        files.asker->setNextFile(pdf);
        preview->savePdf();
        QTRY_VERIFY(QFileInfo(pdf).size() > 0);
        preview->leave(false);
        QTRY_VERIFY(!ReportTask::running());
        QTRY_VERIFY(!files.windowOf("REPORTTASK"));

        const std::optional<QString> read = pdfText(pdf);
        QVERIFY2(read, "pdftotext is needed to read the PDF back");
        const QString& text = *read;
        for (const char* title :
             {"City museum", "Art gallery", "Town library", "Museums", "Libraries", "Floor plan"})
            QVERIFY2(text.contains(QLatin1String(title)), qPrintable(title + (": " + text)));
    }

    void closingTheFrameWhileADesignRunsClosesTheDesignFirst()
    {
        addCatalogue();
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // A report task that waits for a window it called (the preview
        // here), holding the designer guard as a design does.
        QVERIFY(installStartingReport(QStringLiteral("REPORTS")) == 0);
        FrbVariables::setReportFileName(QStringLiteral("websites.krp"));
        FrbVariables::setReportSearchPath(QStringLiteral("./REPORTS"));
        files.asker->setNextAnswer(ButtonYes);
        ProcedureWindow* task = files.services->start(QLatin1String(ReportTaskProcedure));
        QVERIFY(task);
        const QPointer<ProcedureWindow> guarded(task);
        QTRY_VERIFY(files.windowOf("REPORTPREVIEW"));
        FrbVariables::setDesktopThread(task->context().id());

        // The frame stays open; the task closes what it waits for and ends.
        QVERIFY(!frame.close());
        QVERIFY(frame.isVisible());
        QTRY_VERIFY(!guarded);
        QVERIFY(!files.windowOf("REPORTPREVIEW"));
        QCOMPARE(FrbVariables::desktopThread(), qint64(0));
        // With no design running the frame closes.
        QVERIFY(frame.close());
    }
};

QTEST_MAIN(TestReportsInFrame)
#include "test_reports_in_frame.moc"
