// Reports in the real frame: the report writer started from the menu prints
// the starting report over a small catalogue through the preview, which saves
// it as a PDF file whose text holds the catalogue's site titles.

#include "app/report_frame.h"
#include "data/catalog_fixture.h"
#include "report/nls.h"
#include "report/report_file.h"
#include "report/report_preview.h"
#include "report/report_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRandomGenerator>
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
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Museums"}}), NoError);
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Libraries"}}), NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "I1"},
                            {"NET:TITLE", "City museum"},
                            {"NET:TYPE", "Museums"},
                            {"NET:URL", "https://museum.example/"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "I2"},
                            {"NET:TITLE", "Art gallery"},
                            {"NET:TYPE", "Museums"},
                            {"NET:URL", "https://gallery.example/"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "I3"},
                            {"NET:TITLE", "Town library"},
                            {"NET:TYPE", "Libraries"},
                            {"NET:URL", "https://library.example/"}}),
                 NoError);
        QCOMPARE(addRecord(d, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "I1"},
                            {"WEB1:TITLE", "Opening hours"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETFILES",
                           {{"NET1:NETFILE_ID", "F1"},
                            {"NET1:NETADDR_ID", "I1"},
                            {"NET1:WEBPAGE_ID", "P1"},
                            {"NET1:TITLE", "Floor plan"},
                            {"NET1:FILE_NAME", "plan.pdf"}}),
                 NoError);
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // The starting report with one band more holding elements.
    static QByteArray reportWith(const QJsonArray& elements, int bands = 1)
    {
        QJsonObject report = QJsonDocument::fromJson(formatReportFile(startingReport())).object();
        QJsonArray all = report.value("bands").toArray();
        for (int i = 0; i < bands; ++i)
            all.append(
                QJsonObject{{"kind", "reportFooter"}, {"height", 5}, {"elements", elements}});
        report.insert("bands", all);
        return QJsonDocument(report).toJson(QJsonDocument::Compact);
    }

    // The writer over the reports folder, with the report file name selected.
    ReportWriterWindow* writerOn(MainFrame& frame, const QString& fileName)
    {
        ReportWriterWindow* writer = openWriterFromMenu(frame, files);
        if (!writer)
            return nullptr;
        QTest::qWaitFor([&] { return frame.browseAction(NextRecordButton)->isEnabled(); });
        for (int i = 1; i <= writer->manager().rowCount(); ++i)
            if (writer->manager().row(i).fileName == fileName)
                writer->manager().select(i);
        return writer->manager().row(writer->manager().selected()).fileName == fileName ? writer
                                                                                        : nullptr;
    }

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void init()
    {
        files.setUp();
        // The desktop's trash, of this test only.
        QVERIFY(QDir().mkpath(QStringLiteral("data-home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir::current().filePath("data-home")));
    }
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

    // A report file that cannot be used says why, once, from Print and from
    // Change Design, naming the file; the file stays as it was.
    void badReportFilesSayWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        const QByteArray good = formatReportFile(startingReport());
        QByteArray noise(4096, Qt::Uninitialized);
        QRandomGenerator generator(27);
        for (char& c : noise)
            c = char(generator.bounded(256));
        QTest::newRow("random bytes") << noise << "is damaged";
        QTest::newRow("cut short") << good.left(good.size() / 3) << "is damaged: at character";
        QTest::newRow("empty") << QByteArray() << "is damaged: it is empty";
        QByteArray newer = good;
        newer.replace("\"version\": 1", "\"version\": 99");
        QTest::newRow("newer") << newer << "was written by a newer version";
        QTest::newRow("too large") << QByteArray(9 * 1024 * 1024, ' ') << "is larger than 8 MB";
        QTest::newRow("nested too deep")
            << QByteArray("{\"format\": \"koral-report\", \"version\": 1, \"x\": ") +
                   QByteArray(5000, '[')
            << "is damaged";
        QJsonArray elements;
        elements.append(QJsonObject{{"kind", "text"}, {"rect", QJsonArray{0, 0, 5}}});
        QTest::newRow("element of three numbers")
            << reportWith(elements) << "is damaged: band 8, element 1: \"rect\" is not four";
    }
    void badReportFilesSayWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        QVERIFY(installStartingReport(QStringLiteral("REPORTS")) == NoError);
        const QString path = QStringLiteral("REPORTS/BAD.krp");
        writeFile(path, bytes);
        MainFrame frame;
        QVERIFY(showFrame(frame, files));
        ReportWriterWindow* writer = writerOn(frame, QStringLiteral("BAD.krp"));
        QVERIFY(writer);
        for (const int button : {SelectButton, ChangeButton}) {
            const int asked = int(files.asker->asked().size());
            frame.browseAction(button)->trigger();
            QTRY_COMPARE(int(files.asker->asked().size()), asked + 1);
            const QString text = files.asker->asked().last().message.text;
            QVERIFY2(text.contains(QStringLiteral("BAD.krp")) && text.contains(says),
                     qPrintable(text));
            QTest::qWait(50);
            QCOMPARE(int(files.asker->asked().size()), asked + 1);
            QVERIFY(!files.windowOf("EDITPAGE") && !files.windowOf("REPORTTASK"));
        }
        QCOMPARE(bytesOf(path), bytes);
    }

    // After the designer closes, the keyboard is on the report the user was
    // on: Space and Enter remove nothing. Delete asks, No the default; Yes
    // puts the file into the trash.
    void keysAfterADesignRemoveNothing()
    {
        addCatalogue();
        MainFrame frame;
        QVERIFY(showFrame(frame, files));
        ReportWriterWindow* writer = openWriterFromMenu(frame, files);
        QVERIFY(writer);
        QTRY_VERIFY(frame.browseAction(NextRecordButton)->isEnabled());
        frame.browseAction(NextRecordButton)->trigger();
        QTRY_COMPARE(writer->manager().selected(), 2);
        const QString path = QStringLiteral("REPORTS/") + writer->manager().row(2).fileName;
        const QByteArray bytes = bytesOf(path);
        QPushButton* change = writer->button(ReportWriterWindow::ChangeControl);
        QTest::mouseClick(change, Qt::LeftButton);
        QTRY_VERIFY(files.windowOf("EDITPAGE"));
        files.windowOf("EDITPAGE")->closeWindow();
        QTRY_VERIFY(!ReportTask::running());
        QTRY_COMPARE(writer->pendingDesign(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(writer->list()));

        const int asked = int(files.asker->asked().size());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        files.asker->setNextAnswer(ButtonCancel); // Enter prints: the preview's question
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(int(files.asker->asked().size()), asked + 1);
        QCOMPARE(files.asker->asked().last().message.caption, nls("PreviewCaption"));
        QTRY_VERIFY(!ReportTask::running());
        QCOMPARE(bytesOf(path), bytes);

        QPushButton* remove = writer->button(ReportWriterWindow::DeleteControl);
        const int before = int(files.asker->asked().size());
        QTest::mouseClick(remove, Qt::LeftButton); // unanswered: No, the default
        QTRY_COMPARE(int(files.asker->asked().size()), before + 1);
        QCOMPARE(files.asker->asked().last().message.defaultButton, int(ButtonNo));
        QVERIFY(files.asker->asked().last().message.text.startsWith(
            QStringLiteral("Delete the report \"Web sites by category\"")));
        QCOMPARE(bytesOf(path), bytes);
        // The keyboard is back on the list: Space does not ask again.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(writer->list()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::qWait(50);
        QCOMPARE(int(files.asker->asked().size()), before + 1);
        files.asker->setNextAnswer(ButtonYes);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_VERIFY(!QFile::exists(path));
        QCOMPARE(bytesOf(QStringLiteral("data-home/Trash/files/") + QFileInfo(path).fileName()),
                 bytes);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(writer->list()));
    }

    // Report files made to stall whoever shows them: over the bounds they
    // are refused with the file and the fault; at the bounds the preview
    // opens, draws off the window's thread and closes while it draws.
    void reportFilesFromAStranger()
    {
        addCatalogue();
        QVERIFY(installStartingReport(QStringLiteral("REPORTS")) == NoError);
        // 7.9 MB of word-wrapped texts.
        QJsonArray wrapped;
        QString words;
        while (words.size() < 4000)
            words += QStringLiteral("word%1 ").arg(words.size());
        for (int i = 0; i < 11; ++i)
            wrapped.append(QJsonObject{{"kind", "text"},
                                       {"rect", QJsonArray{0, 0, 180, 5}},
                                       {"wordWrap", true},
                                       {"text", words.left(4000)}});
        const QByteArray texts = reportWith(wrapped, 185);
        QVERIFY(texts.size() > 7.8 * 1024 * 1024 && texts.size() < 8 * 1024 * 1024);
        writeFile(QStringLiteral("REPORTS/WORDS.krp"), texts);
        // 110,000 elements.
        QJsonArray many;
        for (int i = 0; i < 110000; ++i)
            many.append(QJsonObject{{"kind", "line"}, {"rect", QJsonArray{0, 0, 1, 1}}});
        writeFile(QStringLiteral("REPORTS/MANY.krp"), reportWith(many));
        // At the bounds: a band of 8 wrapped texts of 4000 characters printing
        // on every page.
        writeFile(QStringLiteral("REPORTS/HEAVY.krp"), [&] {
            QJsonObject report =
                QJsonDocument::fromJson(formatReportFile(startingReport())).object();
            QJsonArray bands = report.value("bands").toArray();
            bands.append(QJsonObject{
                {"kind", "pageHeader"},
                {"height", 40},
                {"elements", QJsonArray::fromVariantList(wrapped.toVariantList().mid(0, 8))}});
            report.insert("bands", bands);
            return QJsonDocument(report).toJson(QJsonDocument::Compact);
        }());

        MainFrame frame;
        QVERIFY(showFrame(frame, files));
        for (const auto& [name, says] :
             {std::pair{"WORDS.krp", "band 8: its texts hold more than 32768 characters"},
              std::pair{"MANY.krp", "band 8: it has 110000 elements; a band holds at most 1000"}}) {
            ReportWriterWindow* writer = writerOn(frame, QLatin1String(name));
            QVERIFY(writer);
            const int asked = int(files.asker->asked().size());
            frame.browseAction(SelectButton)->trigger();
            QTRY_COMPARE(int(files.asker->asked().size()), asked + 1);
            const QString text = files.asker->asked().last().message.text;
            QVERIFY2(text.contains(QLatin1String(name)) && text.contains(QLatin1String(says)),
                     qPrintable(text));
            QVERIFY(!files.windowOf("REPORTTASK"));
            writer->closeWindow();
            QTRY_VERIFY(!files.services->instance(QStringLiteral("REPORTWRITER")));
        }

        QVERIFY(writerOn(frame, QStringLiteral("HEAVY.krp")));
        files.asker->setNextAnswer(ButtonYes);
        frame.browseAction(SelectButton)->trigger();
        ReportPreviewWindow* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (preview = qobject_cast<ReportPreviewWindow*>(files.windowOf("REPORTPREVIEW"))), 10000);
        const QPointer<ReportPreviewWindow> open(preview);
        preview->setZoom(PreviewZoom::Percent300);
        preview->nextPages();
        preview->leave(false);
        QTRY_VERIFY(!open);
        QTRY_VERIFY(!ReportTask::running());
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
        QVERIFY(installStartingReport(QStringLiteral("REPORTS")) == NoError);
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
