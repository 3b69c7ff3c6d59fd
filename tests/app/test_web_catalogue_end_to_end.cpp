// The web catalogue from end to end in the real frame: a category, a browser,
// an item, a page under it and a file under the page are entered through the
// lists and forms the menus start; the item's globe button opens its URL in
// the browser entered (a real program, which writes down what it got); and
// deleting the item takes its page and its file with it.

#include "app/frame_harness.h"
#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

using namespace koral;
using namespace koral::test;

class TestWebCatalogueEndToEnd : public QObject
{
    Q_OBJECT
    UnknownProcedureGuard m_unknownProcedures;
    ReferenceFiles files;

    QAction* menuAction(MainFrame& frame, const QString& text)
    {
        for (const auto& [path, action] : menuTree(frame.menuBar()))
            if (path.endsWith(QStringLiteral(" > ") + text))
                return action;
        return nullptr;
    }

    // The control of a form's field, by the field's full name.
    static QWidget* fieldControl(FormWindow* form, const char* field)
    {
        for (int i = 0; i < form->engine().fieldCount(); ++i)
            if (form->engine().field(i).field == QLatin1String(field))
                return form->control(i);
        return nullptr;
    }
    static void enter(FormWindow* form, const char* field, const QString& text)
    {
        QWidget* control = fieldControl(form, field);
        QVERIFY2(control, field);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            memo->setFocus();
            QTest::keyClicks(memo, text);
            QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
            return;
        }
        typeInto(control, text);
    }
    static void choose(FormWindow* form, const char* field, const QString& shown)
    {
        auto* drop = qobject_cast<QComboBox*>(fieldControl(form, field));
        QVERIFY2(drop, field);
        const int index = drop->findText(shown, Qt::MatchStartsWith);
        QVERIFY2(index >= 0, qPrintable(shown));
        drop->setCurrentIndex(index);
        drop->activated(index);
    }

    // Starts a list from its menu item and presses the toolbar's Insert: the
    // list's form, open for a new record.
    FormWindow* insertFrom(MainFrame& frame, const QString& menuText, const char* list,
                           const char* form)
    {
        QAction* item = menuAction(frame, menuText);
        if (!item)
            return nullptr;
        item->trigger();
        if (!QTest::qWaitFor(
                [&] { return files.list(list) && frame.browseAction(InsertButton)->isEnabled(); }))
            return nullptr;
        frame.browseAction(InsertButton)->trigger();
        return files.openForm(form);
    }
    // Saves the form with OK (no further record) and waits for its list.
    bool save(const char* form, const char* list)
    {
        FormProcedureWindow* w = files.form(form);
        if (!w)
            return false;
        files.presenter.setNextAnswer(ButtonNo); // no further record
        w->form().okButton()->click();
        return QTest::qWaitFor([&] { return !files.form(form) && !files.list(list)->isWaiting(); });
    }

private slots:
    void initTestCase() { m_unknownProcedures.install(); }
    void init() { files.setUp(); }
    void cleanup()
    {
        files.tearDown();
        m_unknownProcedures.check();
    }

    void itemWithPageAndFileFromEntryToDelete()
    {
        const QString recorder = QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_record_args");
        QVERIFY(QFile::exists(recorder));
        const QString out = QDir::current().filePath(QStringLiteral("recorded.json"));
        qputenv("KORAL_RECORD_ARGS_OUT", out.toLocal8Bit());
        MainFrame frame;
        frame.useWindowServices(*files.services);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));

        FormWindow* form =
            insertFrom(frame, "Browse/Update:   &Categories", "BROWSEWEBTYPES", "UPDATEWEBTYPES");
        QVERIFY(form);
        enter(form, "WEB:TYPE", "Museums");
        QVERIFY(save("UPDATEWEBTYPES", "BROWSEWEBTYPES"));

        form = insertFrom(frame, "Browse/Update:   Web &Browsers / Editors", "BROWSEBROWSERS",
                          "UPDATEBROWSERS");
        QVERIFY(form);
        enter(form, "BRO:APPLICAT_NAME", "Recorder");
        enter(form, "BRO:EXE_PATH", recorder);
        QVERIFY(save("UPDATEBROWSERS", "BROWSEBROWSERS"));

        // A URL longer than a list column shows, with what a shell would take
        // for commands of its own.
        const QString url = QStringLiteral("https://museum.example/collection?a=1&b=2;x=$(y)/") +
                            QString(300, u'p');
        form = insertFrom(frame, "Browse/Update:   &Item List  ( Files, Home Pages ... )",
                          "BROWSENETADDR", "UPDATENETADDR");
        QVERIFY(form);
        enter(form, "NET:NETADDR_ID", "I1");
        enter(form, "NET:TITLE", "City museum");
        choose(form, "NET:EXE_PATH", "Recorder");
        choose(form, "NET:TYPE", "Museums");
        enter(form, "NET:URL", url);
        QVERIFY(save("UPDATENETADDR", "BROWSENETADDR"));
        BrowseWindow* items = files.list("BROWSENETADDR");
        QTRY_COMPARE(rows(items->engine()).size(), 1);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:EXE_PATH", recorder), 1);

        form = insertFrom(frame, "Browse/Update:   Web &Pages (allocated to Home Pages / URLs )",
                          "BROWSEWEBPAGES", "UPDATEWEBPAGES");
        QVERIFY(form);
        enter(form, "WEB1:WEBPAGE_ID", "P1");
        enter(form, "WEB1:TITLE", "Opening hours");
        choose(form, "WEB1:NETADDR_ID", "I1");
        QVERIFY(save("UPDATEWEBPAGES", "BROWSEWEBPAGES"));
        QCOMPARE(countWhere(*files.data, "WEBPAGES", "WEB1:NETADDR_ID", "I1"), 1);

        form = insertFrom(frame, "Browse/Update:   &Files (allocated to Items / Web Pages)",
                          "BROWSENETFILES", "UPDATENETFILES");
        QVERIFY(form);
        enter(form, "NET1:NETFILE_ID", "F1");
        enter(form, "NET1:TITLE", "Floor plan");
        choose(form, "NET1:NETADDR_ID", "I1");
        choose(form, "NET1:WEBPAGE_ID", "P1");
        QVERIFY(save("UPDATENETFILES", "BROWSENETFILES"));
        QCOMPARE(countWhere(*files.data, "NETFILES", "NET1:WEBPAGE_ID", "P1"), 1);

        // The globe of the items list starts the item's browser with its URL,
        // whole and as one argument, no shell between.
        items->bringForward();
        QPushButton* globe = nullptr;
        for (int i = 0; items->ownButton(i); ++i)
            if (items->ownButton(i)->toolTip().contains(u"globe"))
                globe = items->ownButton(i);
        QVERIFY(globe);
        QTRY_VERIFY(globe->isVisible() && globe->isEnabled());
        globe->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile recorded(out);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QJsonObject got = QJsonDocument::fromJson(recorded.readAll()).object();
        QCOMPARE(got.value("args").toArray(), QJsonArray{url});

        // Deleting the item deletes its page and the page's file.
        items->bringForward();
        QTRY_VERIFY(frame.browseAction(DeleteButton)->isEnabled());
        files.presenter.setNextAnswer(ButtonOk); // confirm the delete
        frame.browseAction(DeleteButton)->trigger();
        QTRY_COMPARE(rows(items->engine()).size(), 0);
        QCOMPARE(countWhere(*files.data, "NETADDR"), 0);
        QCOMPARE(countWhere(*files.data, "WEBPAGES"), 0);
        QCOMPARE(countWhere(*files.data, "NETFILES"), 0);
        QCOMPARE(countWhere(*files.data, "WEBTYPES"), 1);
        QCOMPARE(countWhere(*files.data, "BROWSERS"), 1);
        // The lists of pages and files, refreshed, show nothing.
        files.list("BROWSEWEBPAGES")->bringForward();
        QTRY_COMPARE(rows(files.list("BROWSEWEBPAGES")->engine()).size(), 0);
        files.list("BROWSENETFILES")->bringForward();
        QTRY_COMPARE(rows(files.list("BROWSENETFILES")->engine()).size(), 0);
        qunsetenv("KORAL_RECORD_ARGS_OUT");
    }
};

QTEST_MAIN(TestWebCatalogueEndToEnd)
#include "test_web_catalogue_end_to_end.moc"
