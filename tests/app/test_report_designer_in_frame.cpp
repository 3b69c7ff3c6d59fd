// The report designer in the real frame: a new design started from the
// report writer, with a group band on category and a detail band, two fields
// dropped from the dictionary and a text, saved, then printed through the
// preview to a PDF file whose text holds the fields' values.

#include "app/report_frame.h"
#include "data/catalog_fixture.h"
#include "report/report_designer.h"
#include "report/report_designer_canvas.h"
#include "report/report_file.h"
#include "report/report_manager.h"
#include "report/report_pages.h"
#include "report/report_preview.h"
#include "report/report_task.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTextBrowser>
#include <QTreeView>
#include <QTreeWidget>

using namespace koral;
using namespace koral::test;

class TestReportDesignerInFrame : public QObject
{
    Q_OBJECT
    UnknownProcedureGuard m_unknownProcedures;
    ReportFrameFiles files;

    void addCatalogue()
    {
        DataContext& d = *files.data;
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Museums"}}), NoError);
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Libraries"}}), NoError);
        QCOMPARE(
            addRecord(
                d, "NETADDR",
                {{"NET:NETADDR_ID", "I1"}, {"NET:TITLE", "City museum"}, {"NET:TYPE", "Museums"}}),
            NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "I2"},
                            {"NET:TITLE", "Town library"},
                            {"NET:TYPE", "Libraries"}}),
                 NoError);
        QCOMPARE(addRecord(d, "WEBPAGES", {{"WEB1:WEBPAGE_ID", "P1"}, {"WEB1:NETADDR_ID", "I1"}}),
                 NoError);
        QCOMPARE(addRecord(d, "WEBPAGES", {{"WEB1:WEBPAGE_ID", "P2"}, {"WEB1:NETADDR_ID", "I2"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETFILES",
                           {{"NET1:NETFILE_ID", "F1"},
                            {"NET1:NETADDR_ID", "I1"},
                            {"NET1:WEBPAGE_ID", "P1"},
                            {"NET1:TITLE", "Floor plan"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETFILES",
                           {{"NET1:NETFILE_ID", "F2"},
                            {"NET1:NETADDR_ID", "I2"},
                            {"NET1:WEBPAGE_ID", "P2"},
                            {"NET1:TITLE", "Reading list"}}),
                 NoError);
    }

    // Drags a field from the designer's tree onto the middle of a band, as
    // the pointer does: entering the canvas, moving over the band, dropping.
    static void dropField(ReportDesignerWindow* designer, const QString& field, int band)
    {
        QTreeWidget* tree = designer->dictionaryTree();
        const auto items = tree->findItems(field + u' ', Qt::MatchStartsWith | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        std::unique_ptr<QMimeData> mime(
            tree->model()->mimeData({tree->indexFromItem(items.first())}));
        QVERIFY(mime);
        ReportDesignView* view = designer->view();
        const QRectF target = view->designScene()->bandRect(band);
        view->ensureVisible(target);
        const QPoint at = view->mapFromScene(target.center());
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        QVERIFY(drop.isAccepted());
    }

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void init() { files.setUp(); }
    void cleanup()
    {
        files.tearDown();
        m_unknownProcedures.check();
    }

    void designANewReportAndPrintIt()
    {
        addCatalogue();
        MainFrame frame;
        QVERIFY(showFrame(frame, files));
        ReportWriterWindow* writer = openWriterFromMenu(frame, files);
        QVERIFY(writer);
        QTRY_VERIFY(frame.browseAction(NextRecordButton)->isEnabled());
        frame.browseAction(NextRecordButton)->trigger(); // the starting report
        QTRY_COMPARE(writer->manager().selected(), 2);

        // New report: the designer opens on a report of the system's type with
        // a page header, a detail band and a page footer, the tools at work.
        frame.browseAction(InsertButton)->trigger();
        ReportDesignerWindow* designer = nullptr;
        QTRY_VERIFY((designer = qobject_cast<ReportDesignerWindow*>(files.windowOf("EDITPAGE"))));
        QCOMPARE(FrbVariables::desktopThread(),
                 qint64(files.windowOf("REPORTTASK")->context().id()));
        ReportDesignDocument& doc = designer->document();
        QCOMPARE(doc.bandCount(), 3);
        QCOMPARE(doc.band(0).kind, ReportBandKind::PageHeader);
        QCOMPARE(doc.band(1).kind, ReportBandKind::Detail);
        QCOMPARE(doc.band(2).kind, ReportBandKind::PageFooter);
        QCOMPARE(doc.definition().type, QString::fromLatin1(InternetReportType));
        QVERIFY(designer->action(QStringLiteral("insertText"))->isEnabled());

        // Help shows the designer's guide.
        QTest::keyClick(designer, Qt::Key_F1);
        QTRY_VERIFY(designer->helpWindow() && designer->helpWindow()->isVisible());
        QVERIFY(designer->helpWindow()->toPlainText().contains(QStringLiteral("Keep with next")));
        designer->helpWindow()->close();

        // A group band on category, from the Band menu, above the detail band.
        designer
            ->action(QStringLiteral("addBand:%1:%2")
                         .arg(int(ReportBandKind::GroupHeader))
                         .arg(int(ReportGroupLevel::Category)))
            ->trigger();
        QCOMPARE(doc.bandCount(), 4);
        dropField(designer, QStringLiteral("WEB:TYPE"), 1);
        dropField(designer, QStringLiteral("NET1:TITLE"), 2);
        // A text beside the file's title, typed into the property panel.
        designer->scene()->setCurrentBand(2);
        designer->action(QStringLiteral("insertText"))->trigger();
        QLineEdit* entry = nullptr;
        for (auto* e : designer->findChildren<QLineEdit*>())
            if (e->accessibleName() == u"Text or display picture")
                entry = e;
        QVERIFY(entry && entry->hasFocus());
        QTest::keyClicks(entry, QStringLiteral("downloaded"));
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(doc.band(2).elements.size(), size_t(2));
        QCOMPARE(doc.band(2).elements[1].text, QStringLiteral("downloaded"));
        // The first page as it will print, over the catalogue the task reads.
        designer->action(QStringLiteral("preview"))->trigger();
        QVERIFY(designer->previewPages());
        QCOMPARE(designer->previewPages()->pageCount(), 1);
        designer->action(QStringLiteral("design"))->trigger();

        // Save: a new report asks its name and its file in the reports folder, once.
        const QString file = QDir::current().filePath(QStringLiteral("REPORTS/DESIGNED.krp"));
        const int asked = int(files.asker->asked().size());
        files.asker->setNextFields(
            QStringList{QStringLiteral("Files by category"), QStringLiteral("DESIGNED")});
        designer->action(QStringLiteral("save"))->trigger();
        QTRY_VERIFY(QFile::exists(file));
        const auto questions = files.asker->asked().mid(asked);
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions.first().kind, ScriptedAsker::Question::Fields);
        QCOMPARE(doc.definition().name, QStringLiteral("Files by category"));
        ReportDefinition saved;
        QCOMPARE(readReportFile(file, &saved), NoError);
        QVERIFY(saved == doc.definition());
        designer->action(QStringLiteral("close"))->trigger();
        QTRY_VERIFY(!files.windowOf("EDITPAGE"));
        QTRY_VERIFY(!ReportTask::running());
        QCOMPARE(FrbVariables::desktopThread(), qint64(0));

        // Back in the writer, the newest report is selected: the one just designed.
        writer->bringForward();
        QTRY_COMPARE(writer->pendingDesign(), 0);
        QCOMPARE(writer->manager().row(writer->manager().selected()).name, saved.name);

        // Print it with the preview, and save the preview as PDF.
        files.asker->setNextAnswer(ButtonYes);
        frame.browseAction(SelectButton)->trigger();
        ReportPreviewWindow* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (preview = qobject_cast<ReportPreviewWindow*>(files.windowOf("REPORTPREVIEW"))), 10000);
        const QString pdf = QDir::current().filePath(QStringLiteral("designed.pdf"));
        files.asker->setNextFile(pdf);
        preview->savePdf();
        QTRY_VERIFY(QFileInfo(pdf).size() > 0);
        preview->leave(false);
        QTRY_VERIFY(!ReportTask::running());

        const std::optional<QString> read = pdfText(pdf);
        QVERIFY2(read, "pdftotext is needed to read the PDF back");
        const QString& text = *read;
        for (const char* value : {"Museums", "Libraries", "Floor plan", "Reading list"})
            QVERIFY2(text.contains(QLatin1String(value)), qPrintable(value + (": " + text)));
        QCOMPARE(text.count(QLatin1String("downloaded")), 2); // once per file
    }

    // A designer that ran maximised leaves the writer as it was, and the
    // keyboard on the report the user was on.
    void theWriterKeepsItsOwnWindowState()
    {
        MainFrame frame;
        QVERIFY(showFrame(frame, files));
        files.services->start(QStringLiteral("REPORTWRITER"));
        QTRY_VERIFY(frame.browseAction(NextRecordButton)->isEnabled());
        auto* writer = qobject_cast<ReportWriterWindow*>(
            files.services->instance(QStringLiteral("REPORTWRITER")));
        QVERIFY(writer && writer->subWindow());
        QVERIFY(!writer->subWindow()->isMaximized());
        frame.browseAction(NextRecordButton)->trigger(); // the starting report
        frame.browseAction(ChangeButton)->trigger();
        ReportDesignerWindow* designer = nullptr;
        QTRY_VERIFY((designer = qobject_cast<ReportDesignerWindow*>(files.windowOf("EDITPAGE"))));
        QVERIFY(designer->subWindow());
        designer->subWindow()->showMaximized();
        QTRY_VERIFY(designer->subWindow()->isMaximized());
        designer->closeWindow();
        QTRY_VERIFY(!files.windowOf("EDITPAGE"));
        QTRY_COMPARE(writer->pendingDesign(), 0);
        QVERIFY(!writer->subWindow()->isMaximized());
        QCOMPARE(writer->manager().selected(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(writer->list()));
    }

    // Closing the frame while a design runs asks the designer to close: with
    // changes it asks first, Cancel keeps it open; the frame stays open either way.
    void closingTheFrameAsksTheDesigner()
    {
        MainFrame frame;
        QVERIFY(showFrame(frame, files));
        files.services->start(QStringLiteral("REPORTWRITER"));
        QTRY_VERIFY(frame.browseAction(NextRecordButton)->isEnabled());
        frame.browseAction(NextRecordButton)->trigger(); // the starting report
        frame.browseAction(ChangeButton)->trigger();
        ReportDesignerWindow* designer = nullptr;
        QTRY_VERIFY((designer = qobject_cast<ReportDesignerWindow*>(files.windowOf("EDITPAGE"))));
        QCOMPARE(designer->document().definition().name, startingReport().name);
        designer->action(QStringLiteral("insertText"))->trigger();
        const int asked = int(files.asker->asked().size());

        files.asker->setNextAnswer(ButtonCancel);
        QVERIFY(!frame.close());
        QTRY_COMPARE(int(files.asker->asked().size()), asked + 1);
        QVERIFY(files.asker->asked().last().message.text.contains(u"save the changes"));
        QTest::qWait(50);
        QVERIFY(files.windowOf("EDITPAGE"));
        QVERIFY(frame.isVisible());

        files.asker->setNextAnswer(ButtonNo);
        QVERIFY(!frame.close());
        QTRY_VERIFY(!files.windowOf("EDITPAGE"));
        QTRY_VERIFY(!ReportTask::running());
        QCOMPARE(FrbVariables::desktopThread(), qint64(0));
        QVERIFY(frame.isVisible());
        auto* writer = qobject_cast<ReportWriterWindow*>(
            files.services->instance(QStringLiteral("REPORTWRITER")));
        QVERIFY(writer);
        ReportDefinition kept;
        QCOMPARE(
            readReportFile(QStringLiteral("REPORTS/") + writer->manager().row(2).fileName, &kept),
            NoError);
        QVERIFY(kept == startingReport());
    }
};

QTEST_MAIN(TestReportDesignerInFrame)
#include "test_report_designer_in_frame.moc"
