// The quick lists over real files in real windows: what each shows in key
// order with the highlighted record's details below, what their buttons
// start, and one window per list.

#include "catalog/quick_lists.h"
#include "data/catalog_fixture.h"
#include "engine/launcher.h"
#include "reference_fixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableView>

using namespace koral;
using namespace koral::test;

namespace {

// Records each program started with its arguments, "program|argument".
class RecordingRunner final : public ProgramRunner
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString&) override
    {
        started << (QStringList{program} + arguments).join(u'|');
        return true;
    }
    QStringList started;
};

using Fields = FieldValues;

QStringList headers(BrowseWindow* w)
{
    QStringList out;
    const QAbstractItemModel* model = w->list()->table()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal).toString();
    return out;
}

const QString LongUrl = QStringLiteral("https://example.org/") + QString(980, u'u');

} // namespace

class TestQuickLists : public QObject
{
    Q_OBJECT

    ReferenceFiles files;

    BrowseWindow* open(const QString& procedure, int rows)
    {
        return files.startList(qPrintable(procedure), rows);
    }

private slots:
    void init() { files.setUp(); }
    void cleanup()
    {
        Launcher::setRunner(nullptr);
        files.tearDown();
    }

    void listsOnScreen_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Fields>("first");  // added first, listed second
        QTest::addColumn<Fields>("second"); // added second, listed first
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("firstDetails"); // of the first row, "prompt text"
        QTest::addColumn<QStringList>("details");      // of the second row

        QTest::newRow("categories")
            << "LISTBOXINTERNETCATEGORIES"
            << "WEBTYPES" << Fields{{"WEB:TYPE", "Science"}} << Fields{{"WEB:TYPE", "Art"}}
            << "Categories" << QStringList{"Category"} << QStringList{"Art", "Science"}
            << QStringList{} << QStringList{};
        QTest::newRow("web pages")
            << "LISTBOXWEBPAGES"
            << "WEBPAGES"
            << Fields{{"WEB1:WEBPAGE_ID", "P2"},
                      {"WEB1:TITLE", "Second page"},
                      {"WEB1:URL", LongUrl},
                      {"WEB1:FILENAME", "/pages/p2.htm"},
                      {"WEB1:NETADDR_ID", "I1"}}
            << Fields{{"WEB1:WEBPAGE_ID", "P1"},
                      {"WEB1:TITLE", "First page"},
                      {"WEB1:URL", "https://example.org/p1"},
                      {"WEB1:NETADDR_ID", "I1"}}
            << "Pop-Up Web Pages"
            << QStringList{"Web Page ID", "Title / Name", "URL", "File name / path", "Item ID"}
            << QStringList{"P1|First page|https://example.org/p1||I1",
                           "P2|Second page|" + LongUrl.left(255) + "|/pages/p2.htm|I1"}
            << QStringList{"URL: https://example.org/p1", "Local:"}
            << QStringList{"URL: " + LongUrl.left(255), "Local: /pages/p2.htm"};
        QTest::newRow("items")
            << "LISTBOXHOMEPAGES"
            << "NETADDR"
            << Fields{{"NET:NETADDR_ID", "I2"},
                      {"NET:TITLE", "Museum"},
                      {"NET:URL", "https://museum.example"},
                      {"NET:TYPE", "Art"},
                      {"NET:FILENAME", "/pages/museum.htm"}}
            << Fields{{"NET:NETADDR_ID", "I1"}, {"NET:TITLE", "Lab"}, {"NET:TYPE", "Science"}}
            << "Pop-Up Item List" << QStringList{"Item ID", "Title / Name", "URL", "Category"}
            << QStringList{"I1|Lab||Science", "I2|Museum|https://museum.example|Art"}
            << QStringList{"URL:", "Local:"}
            << QStringList{"URL: https://museum.example", "Local: /pages/museum.htm"};
        QTest::newRow("files") << "LISTBOXNETFILES"
                               << "NETFILES"
                               << Fields{{"NET1:NETFILE_ID", "F2"},
                                         {"NET1:TITLE", "Poster"},
                                         {"NET1:NETADDR_ID", "I2"},
                                         {"NET1:WEBPAGE_ID", "P2"},
                                         {"NET1:FILE_NAME", "/files/poster.png"}}
                               << Fields{{"NET1:NETFILE_ID", "F1"},
                                         {"NET1:TITLE", "Leaflet"},
                                         {"NET1:NETADDR_ID", "I1"}}
                               << "Pop-Up Files"
                               << QStringList{"File ID", "Title / Name", "Item ID", "Web Page ID"}
                               << QStringList{"F1|Leaflet|I1|", "F2|Poster|I2|P2"}
                               << QStringList{"Stored at:"}
                               << QStringList{"Stored at: /files/poster.png"};
    }
    // In key order, with the details of the highlighted record below the
    // list; Close and Help only beside its own buttons, no tabs, no popup.
    void listsOnScreen()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, file);
        QFETCH(Fields, first);
        QFETCH(Fields, second);
        QFETCH(QString, title);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, firstDetails);
        QFETCH(QStringList, details);
        QCOMPARE(addRecord(*files.data, file, first), NoError);
        QCOMPARE(addRecord(*files.data, file, second), NoError);

        BrowseWindow* w = open(procedure, 2);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(::headers(w), headers);
        QCOMPARE(koral::test::rows(w->engine()), rows);
        QVERIFY(w->tabs()->isHidden());
        QVERIFY(!w->locatorEntry());
        for (const char* absent : {"Insert", "Change", "Delete", "Select"})
            QVERIFY2(!w->button(QLatin1String(absent)), absent);
        QVERIFY(w->button("Close") && w->button("Help"));
        QCOMPARE(w->engine().popupText(), QString());

        const auto shown = [&] {
            QStringList out;
            for (int i = 0; w->detail(i); ++i) {
                auto* field = qobject_cast<QLineEdit*>(w->detail(i));
                if (!field || !field->isVisible() || !field->isReadOnly())
                    return QStringList{"not a read-only line"};
                out << (field->accessibleName().trimmed() + u' ' + field->text()).trimmed();
            }
            return out;
        };
        QCOMPARE(shown(), firstDetails);
        w->engine().scroll(ListEvent::ScrollDown);
        QCOMPARE(w->engine().currentRow(), 2);
        QCOMPARE(shown(), details);
        w->engine().scroll(ListEvent::ScrollUp);
        QCOMPARE(shown(), firstDetails);
    }

    void launches_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("file");
        QTest::addColumn<Fields>("record");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("help"); // the status-bar help; empty: the tip

        const Fields page{{"WEB1:WEBPAGE_ID", "P1"},
                          {"WEB1:EXE_PATH", "/opt/web/browser"},
                          {"WEB1:URL", LongUrl},
                          {"WEB1:FILENAME", "/pages/with blank.htm"}};
        QTest::newRow("page online, URL whole") << "LISTBOXWEBPAGES"
                                                << "WEBPAGES" << page << "View online:"
                                                << "Access page online"
                                                << "/opt/web/browser|" + LongUrl << QString();
        QTest::newRow("page locally") << "LISTBOXWEBPAGES"
                                      << "WEBPAGES" << page << "View locally:"
                                      << "View locally stored page"
                                      << "/opt/web/browser|/pages/with blank.htm" << QString();
        const Fields item{{"NET:NETADDR_ID", "I1"},
                          {"NET:EXE_PATH", "/opt/web/other browser"},
                          {"NET:URL", "https://museum.example/a?b=1&c=2;x"},
                          {"NET:FILENAME", "/pages/museum.htm"}};
        QTest::newRow("item online") << "LISTBOXHOMEPAGES"
                                     << "NETADDR" << item << "View online:"
                                     << "View Homepage online"
                                     << "/opt/web/other browser|https://museum.example/a?b=1&c=2;x"
                                     << "View Homepage ONLINE";
        QTest::newRow("item locally") << "LISTBOXHOMEPAGES"
                                      << "NETADDR" << item << "View locally:"
                                      << "View Home Page offline (stored locally)"
                                      << "/opt/web/other browser|/pages/museum.htm" << QString();
        QTest::newRow("file") << "LISTBOXNETFILES"
                              << "NETFILES"
                              << Fields{{"NET1:NETFILE_ID", "F1"},
                                        {"NET1:VIEWER_PATH", "/opt/view/viewer"},
                                        {"NET1:FILE_NAME", "/files/poster $(x).png"}}
                              << "View file:"
                              << "View selected file"
                              << "/opt/view/viewer|/files/poster $(x).png" << QString();
    }
    // Each launch is the record's program field with its argument field,
    // both whole and passed apart, from the record as stored; the window
    // then holds that record.
    void launches()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, file);
        QFETCH(Fields, record);
        QFETCH(QString, prompt);
        QFETCH(QString, tip);
        QFETCH(QString, run);
        QFETCH(QString, help);
        QCOMPARE(addRecord(*files.data, file, record), NoError);
        // A record after it in key order, read last as the page fills.
        Fields later;
        for (const auto& [field, value] : record)
            later.append({field, field == record.front().first ? QStringLiteral("Z9")
                                                               : QStringLiteral("/other/x")});
        QCOMPARE(addRecord(*files.data, file, later), NoError);
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        Launcher::allow(run.section(u'|', 0, 0)); // agreed to before
        BrowseWindow* w = open(procedure, 2);
        QVERIFY(w);
        QPushButton* b = w->button(prompt);
        QVERIFY(b);
        QCOMPARE(b->toolTip(), tip);
        QCOMPARE(b->statusTip(), help.isEmpty() ? tip : help);
        QVERIFY(!b->icon().isNull());
        QVERIFY(b->isVisible() && b->isEnabled());
        b->click();
        QTRY_COMPARE(runner.started, QStringList{run});
        QCOMPARE(w->engine().file().buffer().value(record.front().first).toString().trimmed(),
                 record.front().second);
    }

    // With nothing listed the buttons run the blanks of a cleared record:
    // nothing starts and nothing is said.
    void emptyFileStartsNothing()
    {
        RecordingRunner runner;
        Launcher::setRunner(&runner);
        BrowseWindow* w = open("LISTBOXNETFILES", 0);
        QVERIFY(w);
        QCOMPARE(w->detailText(0), QString());
        w->button("View file:")->click();
        QTest::qWait(20);
        QCOMPARE(runner.started, QStringList{});
        QCOMPARE(files.presenter.shown().size(), 0);
    }

    // The category form starts the categories' quick list beside it and
    // stays open and usable; the list follows the file.
    void categoryFormStartsItsQuickList()
    {
        QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", "Art"}}), NoError);
        auto* host = dynamic_cast<HostWindow*>(files.services->start("HOST"));
        QVERIFY(host);
        auto call = host->call(QStringLiteral("UPDATEWEBTYPES"), GlobalCodes::InsertRecord);
        FormProcedureWindow* form = nullptr;
        QTRY_VERIFY((form = qobject_cast<FormProcedureWindow*>(host->callee())) &&
                    form->form().engine().isOpen());
        QPushButton* pop = form->form().button(0);
        QVERIFY(pop);
        QCOMPARE(pop->text(), "Pop-Up Categories");
        pop->click();
        QTRY_VERIFY(files.list("LISTBOXINTERNETCATEGORIES"));
        BrowseWindow* list = files.list("LISTBOXINTERNETCATEGORIES");
        QTRY_COMPARE(rows(list->engine()), QStringList{"Art"});
        QVERIFY(!form->isWaiting() && form->isEnabled());
        QVERIFY(form->form().engine().isOpen());
    }

    // One window per quick list: a second start brings the open one to the
    // front, restored; the page list holds the items file open beside its
    // own while it is open, and Close leaves "cancelled".
    void oneWindowEach()
    {
        BrowseWindow* w = open("LISTBOXWEBPAGES", 0);
        QVERIFY(w);
        QCOMPARE(files.opener->usage("WEBPAGES"), 1);
        QCOMPARE(files.opener->usage("NETADDR"), 1);
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        QCOMPARE(files.services->start("LISTBOXWEBPAGES"), w);
        QTRY_VERIFY(!w->isMinimized());
        QCOMPARE(files.services->windows().size(), 1);

        int response = -1;
        connect(w, &ProcedureWindow::finished, this, [&](int r) { response = r; });
        w->button("Close")->click();
        QTRY_COMPARE(response, GlobalCodes::RequestCancelled);
        QCOMPARE(files.opener->usage("WEBPAGES"), 0);
        QCOMPARE(files.opener->usage("NETADDR"), 0);
        QVERIFY(!files.services->instance("LISTBOXWEBPAGES"));
    }
};

QTEST_MAIN(TestQuickLists)
#include "test_quick_lists.moc"
