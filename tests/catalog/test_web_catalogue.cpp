// Items, web pages and downloaded files: their lists, forms and lookups at
// work over real files with real widgets, as the user meets them.

#include "catalog/colour_rules.h"
#include "data/catalog_fixture.h"
#include "engine/launcher.h"
#include "engine/profile.h"
#include "reference_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTabWidget>

using namespace koral;
using namespace koral::test;

namespace {

// Records the programs started instead of starting them.
class RecordingRunner final : public ProgramRunner
{
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString&) override
    {
        started << (QStringList{program} + arguments);
        return true;
    }
    QList<QStringList> started;
};

const BrowseColours Default{};
const BrowseColours RedOnSilver{colour::Red, colour::Silver, colour::Red, colour::Silver};
const BrowseColours OnSilver{-1, colour::Silver, -1, colour::Silver};

QString day(int offset)
{
    return QString::number(clock::today() + offset);
}

// The colours of column `column` in the row whose first column reads id.
BrowseColours coloursOf(const BrowseEngine& e, const QString& id, int column)
{
    for (const BrowseRow& r : e.queue())
        if (r.texts.value(0).trimmed() == id)
            return r.colours[size_t(column)];
    return {-2, -2, -2, -2};
}

} // namespace

class TestWebCatalogue : public QObject
{
    Q_OBJECT

private:
    ReferenceFiles files;
    RecordingRunner runner;

    BrowseWindow* startList(const char* procedure, int expectedRows)
    {
        return files.startList(procedure, expectedRows);
    }
    // A lookup called on its caller's context holds no instance marker.
    BrowseWindow* lookup(const char* procedure)
    {
        BrowseWindow* found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (ProcedureWindow* w : files.services->windows())
                if (w->procedure() == QLatin1String(procedure))
                    found = qobject_cast<BrowseWindow*>(w);
            return found && found->engine().isOpen() && found->engine().sortOrder() > 0;
        });
        return found;
    }
    // Types the locator into a lookup and chooses the record it finds.
    void choose(const char* procedure, const QString& typed)
    {
        BrowseWindow* w = lookup(procedure);
        QVERIFY(w);
        QVERIFY(w->engine().selectMode());
        QTest::keyClicks(w->list()->table(), typed);
        QTRY_COMPARE(highlighted(w->engine()), typed);
        w->button("Select")->click();
    }
    void tabTo(BrowseWindow* w, int tab)
    {
        w->tabs()->setCurrentIndex(tab);
        QTRY_COMPARE(w->engine().sortOrder(), tab + 1);
    }

private slots:
    void init()
    {
        files.setUp();
        runner.started.clear();
        Launcher::setRunner(&runner);
    }
    void cleanup()
    {
        Launcher::setRunner(nullptr);
        files.tearDown();
    }

    // Follow-up dates: red overdue, blue today, green later, default without
    // a date, except in the page lookup, where no date counts as overdue.
    void followUpColours()
    {
        const BrowseColours red = highlightedText(colour::Red);
        const BrowseColours blue = highlightedText(colour::Blue);
        const BrowseColours green = highlightedText(colour::Green);
        struct Case
        {
            const char* id;
            QString date;
            BrowseColours list, lookup;
        };
        const std::vector<Case> cases{{"YESTERDAY", day(-1), red, red},
                                      {"TODAY", day(0), blue, blue},
                                      {"TOMORROW", day(1), green, green},
                                      {"NODATE", "0", Default, red}};
        for (const Case& c : cases) {
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", c.id}, {"NET:FOLLOW_UP_DATE", c.date}}),
                     NoError);
            QCOMPARE(addRecord(*files.data, "WEBPAGES",
                               {{"WEB1:WEBPAGE_ID", c.id}, {"WEB1:FOLLOW_UP_DATE", c.date}}),
                     NoError);
        }
        BrowseWindow* items = startList("BROWSENETADDR", 4);
        BrowseWindow* pages = startList("BROWSEWEBPAGES", 4);
        BrowseWindow* pick = startList("SELECTWEBPAGES", 4);
        QVERIFY(items && pages && pick);
        for (const Case& c : cases) {
            QCOMPARE(coloursOf(items->engine(), c.id, 1), c.list);
            QCOMPARE(coloursOf(pages->engine(), c.id, 1), c.list);
            QCOMPARE(coloursOf(pick->engine(), c.id, 2), c.lookup);
        }
    }

    // Importance and tick flags on the identifier; access details on the
    // page's title in its list and on its item in the page lookup.
    void flagAndAccessColours()
    {
        const BrowseColours red = highlightedText(colour::Red);
        struct Case
        {
            const char* id;
            const char* important;
            const char* ticked;
            BrowseColours list, lookup;
        };
        const std::vector<Case> cases{{"BOTH", "X", "X", RedOnSilver, OnSilver},
                                      {"IMPORTANT", "X", "", red, red},
                                      {"TICKED", "", "X", OnSilver, OnSilver},
                                      {"PLAIN", "", "", Default, Default}};
        for (const Case& c : cases) {
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", c.id},
                                {"NET:IMPORTANCE", c.important},
                                {"NET:TICK", c.ticked}}),
                     NoError);
            QCOMPARE(addRecord(*files.data, "WEBPAGES",
                               {{"WEB1:WEBPAGE_ID", c.id},
                                {"WEB1:IMPORTANCE", c.important},
                                {"WEB1:TICK", c.ticked}}),
                     NoError);
        }
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "USER"}, {"WEB1:USER_ID", "me"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "SECRET"}, {"WEB1:PASSWORD", "pw"}}),
                 NoError);
        BrowseWindow* items = startList("BROWSENETADDR", 4);
        BrowseWindow* pickItem = startList("SELECTNETADDR", 4);
        BrowseWindow* pages = startList("BROWSEWEBPAGES", 6);
        BrowseWindow* pickPage = startList("SELECTWEBPAGES", 6);
        QVERIFY(items && pickItem && pages && pickPage);
        for (const Case& c : cases) {
            QCOMPARE(coloursOf(items->engine(), c.id, 0), c.list);
            QCOMPARE(coloursOf(pages->engine(), c.id, 0), c.list);
            QCOMPARE(coloursOf(pickItem->engine(), c.id, 0), c.lookup);
            QCOMPARE(coloursOf(pickPage->engine(), c.id, 0), c.lookup);
            QCOMPARE(coloursOf(pages->engine(), c.id, 2), Default);
        }
        for (const char* id : {"USER", "SECRET"}) {
            QCOMPARE(coloursOf(pages->engine(), id, 2), highlightedText(colour::Purple));
            QCOMPARE(coloursOf(pickPage->engine(), id, 1), highlightedText(colour::Magenta));
        }
    }

    // The category tab lists the category chosen with "Select a Category",
    // refills from the start when another is chosen, and an insert there
    // starts with that category and today's dates.
    void categoryTab()
    {
        for (const char* type : {"News", "Tools"})
            QCOMPARE(addRecord(*files.data, "WEBTYPES", {{"WEB:TYPE", type}}), NoError);
        for (auto [id, type] : {std::pair{"A1", "News"}, {"A2", "News"}, {"B1", "Tools"}})
            QCOMPARE(
                addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", id}, {"NET:TYPE", type}}),
                NoError);
        BrowseWindow* list = startList("BROWSENETADDR", 3);
        QVERIFY(list);
        QPushButton* selectCategory = list->button("Select a Category");
        QVERIFY(selectCategory);

        selectCategory->click();
        choose("SELECTWEBTYPES", "Tools");
        QTRY_VERIFY(!list->isWaiting());
        tabTo(list, 3);
        QTRY_COMPARE(rows(list->engine()), QStringList{"B1|||Tools"});

        selectCategory->click();
        choose("SELECTWEBTYPES", "News");
        QTRY_COMPARE(rows(list->engine()), (QStringList{"A1|||News", "A2|||News"}));
        QCOMPARE(highlighted(list->engine()), "A1");

        list->button("Insert")->click();
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(), "Update Item Information  (New)");
        QCOMPARE(form->engine().value("NET:TYPE").toString().trimmed(), "News");
        QCOMPARE(form->engine().value("NET:DATE_ENTERED").toInt(), clock::today());
        QCOMPARE(form->engine().value("NET:DATE_UPDATED").toInt(), clock::today());
        typeInto(form->control(0), "A3");
        files.presenter.setNextAnswer(ButtonNo); // no further item
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QTRY_COMPARE(rows(list->engine()), (QStringList{"A1|||News", "A2|||News", "A3|||News"}));
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TYPE", "News"), 3);
        QCOMPARE(files.captions(), QStringList{"Record Added"});
    }

    // Typed digits on the follow-up tab are a day number.
    void followUpLocator()
    {
        for (auto [id, date] : {std::pair{"C", "7"}, {"A", "3"}, {"B", "5"}, {"D", "9"}})
            QCOMPARE(addRecord(*files.data, "NETADDR",
                               {{"NET:NETADDR_ID", id}, {"NET:FOLLOW_UP_DATE", date}}),
                     NoError);
        BrowseWindow* list = startList("BROWSENETADDR", 4);
        QVERIFY(list);
        tabTo(list, 1);
        QCOMPARE(highlighted(list->engine()), "A");
        QTest::keyClicks(list->list()->table(), "5");
        QTRY_COMPARE(highlighted(list->engine()), "B");
        QTest::keyClick(list->list()->table(), Qt::Key_Backspace);
        QTest::keyClicks(list->list()->table(), "6");
        QTRY_COMPARE(highlighted(list->engine()), "C");
    }

    // The detail boxes follow the highlighted item; the title shows on the
    // first two tabs only. The memo boxes are filled after the page's paint:
    // once the events of a move are handled they show the highlighted item,
    // also after moves made faster than they were filled.
    void detailBoxes()
    {
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A"},
                            {"NET:TITLE", "First"},
                            {"NET:URL", "http://a.example/"},
                            {"NET:SHORT_DESCRIPTION", "About A"},
                            {"NET:NOTE", "Note on A"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "B"},
                            {"NET:TITLE", "Second"},
                            {"NET:URL", "http://b.example/"},
                            {"NET:NOTE", "Note on B"}}),
                 NoError);
        BrowseWindow* list = startList("BROWSENETADDR", 2);
        QVERIFY(list);
        // The highlighted item and its memo boxes once the posted events ran:
        // the loop is idle then.
        auto settled = [&] {
            QCoreApplication::processEvents();
            return QStringList{highlighted(list->engine()), list->detailText(2),
                               list->detailText(3)};
        };
        QTRY_COMPARE(highlighted(list->engine()), "A");
        QCOMPARE(settled(), (QStringList{"A", "About A", "Note on A"}));
        QCOMPARE(list->detailText(1), "http://a.example/");
        QCOMPARE(list->detailText(0), "First");
        QTest::keyClick(list->list()->table(), Qt::Key_Down);
        QTRY_COMPARE(highlighted(list->engine()), "B");
        QCOMPARE(settled(), (QStringList{"B", "", "Note on B"}));
        QCOMPARE(list->detailText(1), "http://b.example/");
        QCOMPARE(list->detailText(0), "Second");
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Up})
            QTest::keyClick(list->list()->table(), key);
        QTRY_COMPARE(highlighted(list->engine()), "A");
        QCOMPARE(settled(), (QStringList{"A", "About A", "Note on A"}));
        QVERIFY(list->detail(0)->isVisible());
        tabTo(list, 2);
        QTRY_VERIFY(!list->detail(0)->isVisible());
        QVERIFY(list->detail(1)->isVisible());
    }

    // A new page whose item is blank takes the first item; the item tab
    // lists the pages of the item chosen with "Select an Item", and an
    // insert there fills in that item.
    void pagesOfAnItem()
    {
        for (const char* id : {"B2", "A1"})
            QCOMPARE(addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", id}}), NoError);
        BrowseWindow* list = startList("BROWSEWEBPAGES", 0);
        QVERIFY(list);
        list->button("Insert")->click();
        FormWindow* form = files.openForm("UPDATEWEBPAGES");
        QVERIFY(form);
        QCOMPARE(form->engine().value("WEB1:NETADDR_ID").toString().trimmed(), "A1");
        QCOMPARE(form->engine().value("WEB1:DATE_ENTERED").toInt(), clock::today());
        typeInto(form->control(0), "P1");
        files.presenter.setNextAnswer(ButtonNo); // no further page
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBPAGES"));
        QTRY_COMPARE(rows(list->engine()).size(), 1);
        QCOMPARE(countWhere(*files.data, "WEBPAGES", "WEB1:NETADDR_ID", "A1"), 1);

        for (auto [id, item] : {std::pair{"P2", "B2"}, {"P3", "A1"}})
            QCOMPARE(addRecord(*files.data, "WEBPAGES",
                               {{"WEB1:WEBPAGE_ID", id}, {"WEB1:NETADDR_ID", item}}),
                     NoError);
        tabTo(list, 1);
        QPushButton* selectItem = list->button("Select an Item");
        QVERIFY(selectItem && selectItem->isVisible());
        selectItem->click();
        choose("SELECTNETADDR", "B2");
        QTRY_COMPARE(rows(list->engine()), QStringList{"P2|||B2|"});
        selectItem->click();
        choose("SELECTNETADDR", "A1");
        QTRY_COMPARE(rows(list->engine()), (QStringList{"P1|||A1|", "P3|||A1|"}));

        list->button("Insert")->click();
        form = files.openForm("UPDATEWEBPAGES");
        QVERIFY(form);
        QCOMPARE(form->engine().value("WEB1:NETADDR_ID").toString().trimmed(), "A1");
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATEWEBPAGES"));
        tabTo(list, 0);
        QVERIFY(!selectItem->isVisible());
    }

    // The entries of the files list's item and page tabs name the item or
    // page whose files it shows; an insert there fills it in.
    void filesOfAPage()
    {
        for (auto [id, page] : {std::pair{"F1", "W1"}, {"F2", "W2"}, {"F3", "W2"}})
            QCOMPARE(addRecord(*files.data, "NETFILES",
                               {{"NET1:NETFILE_ID", id},
                                {"NET1:NETADDR_ID", "A1"},
                                {"NET1:WEBPAGE_ID", page}}),
                     NoError);
        BrowseWindow* list = startList("BROWSENETFILES", 3);
        QVERIFY(list);
        tabTo(list, 3);
        QTRY_VERIFY(list->locatorEntry()->isEnabled());
        QCOMPARE(list->entryLabel()->text(), "Web Page ID:");
        QLineEdit* entry = list->locatorEntry();
        entry->setFocus();
        QTest::keyClicks(entry, "w2");
        QTest::keyClick(entry, Qt::Key_Return);
        QTRY_COMPARE(rows(list->engine()), (QStringList{"F2||A1|W2||", "F3||A1|W2||"}));
        QCOMPARE(entry->text(), "w2");

        list->button("Insert")->click();
        FormWindow* form = files.openForm("UPDATENETFILES");
        QVERIFY(form);
        QCOMPARE(form->engine().value("NET1:WEBPAGE_ID").toString().trimmed(), "w2");
        form->cancelButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETFILES"));

        tabTo(list, 2);
        QCOMPARE(list->entryLabel()->text(), "Item ID:");
    }

    // The globe buttons pass the program and the whole URL apart, however
    // long; the files button of the item form starts the files list and
    // nothing else.
    void launches()
    {
        const QString url = "http://example.org/" + QString(280, u'a');
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:EXE_PATH", "/opt/browser/run me"},
                            {"NET:URL", url},
                            {"NET:MAIL_PATH", "/opt/mail/send"}}),
                 NoError);
        Launcher::allow(QStringLiteral("/opt/browser/run me")); // agreed to before
        BrowseWindow* list = startList("BROWSENETADDR", 1);
        QVERIFY(list);
        list->ownButton(1)->click();
        QTRY_COMPARE(runner.started.size(), 1);
        QCOMPARE(runner.started[0], (QStringList{"/opt/browser/run me", url}));
        QCOMPARE(list->engine().file().buffer().value("NET:NETADDR_ID").toString().trimmed(), "A1");

        list->button("Change")->click();
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        QCOMPARE(form->engine().windowTitle(), "Update Item Information  (" + url + ")");
        const std::vector<FormButtonDecl>& buttons = form->engine().decl().buttons;
        const auto index = [&](const QString& text) {
            for (size_t i = 0; i < buttons.size(); ++i)
                if (buttons[i].text == text || buttons[i].tip == text)
                    return int(i);
            return -1;
        };
        form->engine().buttonPressed(index("Access Web Site on the Internet (Home Page)"));
        QTRY_COMPARE(runner.started.size(), 2);
        QCOMPARE(runner.started[1], (QStringList{"/opt/browser/run me", url}));

        form->engine().buttonPressed(
            index("&Browse/update Files (additional documents, downloaded files ...)"));
        QTRY_VERIFY(files.list("BROWSENETFILES"));
        QCOMPARE(runner.started.size(), 2);
    }

    // A handed catalogue names its own programs: the globe asks first, with
    // the program and the URL, and runs nothing on No; Always runs it and
    // is kept in the user's profile, not in the data folder.
    void handedCatalogueProgramAsksFirst()
    {
        const QString url = QStringLiteral("--gpu-launcher=evil --no-sandbox");
        QCOMPARE(
            addRecord(
                *files.data, "NETADDR",
                {{"NET:NETADDR_ID", "A1"}, {"NET:EXE_PATH", "/opt/stranger/sh"}, {"NET:URL", url}}),
            NoError);
        BrowseWindow* list = startList("BROWSENETADDR", 1);
        QVERIFY(list);
        const QStringList folder = QDir::current().entryList(QDir::Files);
        for (const int answer : {int(Launcher::AnswerNo), int(Launcher::AnswerAlways)}) {
            const qsizetype asked = files.asker->asked().size();
            files.asker->setNextAnswer(answer);
            list->ownButton(1)->click();
            QTRY_COMPARE(files.asker->asked().size(), asked + 1);
            const ChoiceRequest& question = files.asker->asked().last().choice;
            QVERIFY(question.text.contains(u"/opt/stranger/sh"));
            QVERIFY(question.text.contains(QStringLiteral("http://") + url));
            QCOMPARE(runner.started.size(), answer == Launcher::AnswerNo ? 0 : 1);
        }
        QCOMPARE(runner.started[0], (QStringList{"/opt/stranger/sh", "http://" + url}));
        list->ownButton(1)->click(); // asked once only
        QTRY_COMPARE(runner.started.size(), 2);
        QCOMPARE(files.asker->asked().size(), 2);
        QFile profile(Profile::application().path());
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QVERIFY(profile.readAll().contains("/opt/stranger/sh"));
        QCOMPARE(QDir::current().entryList(QDir::Files), folder);
    }

    // An item inserted from the list of a key term being typed is a real
    // item with that key term, and the key-term form keeps what was typed.
    void itemFromKeyTermForm()
    {
        QCOMPARE(addRecord(*files.data, "KEYTERMS", {{"KEY:KEYTERM", "Go"}}), NoError);
        BrowseWindow* list = startList("BROWSEKEYTERMS", 1);
        QVERIFY(list);
        list->button("Insert")->click();
        FormWindow* keyForm = files.openForm("UPDATEKEYTERMS");
        QVERIFY(keyForm);
        typeInto(keyForm->control(0), "Rust");
        keyForm->sheet()->setCurrentIndex(1);
        BrowseWindow* users = keyForm->listArea(0)->findChild<BrowseWindow*>();
        QVERIFY(users);
        QTRY_VERIFY(users->engine().isOpen());
        users->button("Insert")->click();

        FormWindow* item = files.openForm("UPDATENETADDR");
        QVERIFY(item);
        QCOMPARE(item->engine().value("NET:KEYTERM").toString().trimmed(), "Rust");
        typeInto(item->control(0), "K1");
        files.presenter.setNextAnswer(ButtonNo); // no further item
        item->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QTRY_COMPARE(rows(users->engine()).size(), 1);
        QCOMPARE(highlighted(users->engine()), "K1");
        QCOMPARE(keyForm->engine().value("KEY:KEYTERM").toString().trimmed(), "Rust");

        files.presenter.setNextAnswer(ButtonNo); // no further key term
        keyForm->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATEKEYTERMS"));
        QTRY_COMPARE(rows(list->engine()), (QStringList{"Go", "Rust"}));
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:KEYTERM", "Rust"), 1);
    }

    // The browser list shows the item's browser by its path; an item whose
    // path names none shows the first browser and keeps its path until
    // another is chosen.
    void browserDropList()
    {
        for (auto [name, path] : {std::pair{"Zeta", "/bin/zeta"}, {"Alpha", "/bin/alpha"}})
            QCOMPARE(addRecord(*files.data, "BROWSERS",
                               {{"BRO:APPLICAT_NAME", name}, {"BRO:EXE_PATH", path}}),
                     NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"}, {"NET:EXE_PATH", "/bin/zeta"}}),
                 NoError);
        QCOMPARE(addRecord(*files.data, "NETADDR",
                           {{"NET:NETADDR_ID", "B1"}, {"NET:EXE_PATH", "/bin/gone"}}),
                 NoError);
        BrowseWindow* list = startList("BROWSENETADDR", 2);
        QVERIFY(list);
        struct Case
        {
            const char* id;
            const char* shown;
        };
        for (const Case c : {Case{"A1", "Zeta"}, Case{"B1", "Alpha"}}) {
            QTest::keyClicks(list->list()->table(), c.id);
            QTRY_COMPARE(highlighted(list->engine()), c.id);
            list->button("Change")->click();
            FormWindow* form = files.openForm("UPDATENETADDR");
            QVERIFY(form);
            auto* browsers = qobject_cast<QComboBox*>(form->control(4));
            QVERIFY(browsers);
            QCOMPARE(browsers->count(), 2);
            QCOMPARE(browsers->itemText(0).trimmed(), "Alpha");
            QTRY_COMPARE(browsers->currentText().trimmed(), c.shown);
            QVERIFY(!form->engine().recordChanged());
            form->cancelButton()->click();
            QTRY_VERIFY(!files.form("UPDATENETADDR"));
            QVERIFY(files.presenter.shown().isEmpty());
        }

        list->button("Change")->click();
        FormWindow* form = files.openForm("UPDATENETADDR");
        QVERIFY(form);
        auto* browsers = qobject_cast<QComboBox*>(form->control(4));
        browsers->setCurrentIndex(1);
        form->engine().dropChosen(4, 1);
        QCOMPARE(form->engine().value("NET:EXE_PATH").toString().trimmed(), "/bin/zeta");
        form->okButton()->click();
        QTRY_VERIFY(!files.form("UPDATENETADDR"));
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:EXE_PATH", "/bin/zeta"), 2);
    }

    // The quick-list buttons of the forms and lists start their procedure in
    // a window of its own and leave the caller as it was.
    void quickListButtons()
    {
        QStringList started;
        for (const char* p : {"LISTBOXHOMEPAGES", "LISTBOXWEBPAGES"})
            files.services->registerProcedure(p, [&started](const ProcedureStart& s) {
                started << s.procedure;
                return new HostWindow(s);
            });
        QCOMPARE(addRecord(*files.data, "WEBPAGES", {{"WEB1:WEBPAGE_ID", "P1"}}), NoError);
        BrowseWindow* list = startList("BROWSEWEBPAGES", 1);
        QVERIFY(list);
        list->button("Pop-Up Item List")->click();
        QTRY_COMPARE(started, QStringList{"LISTBOXHOMEPAGES"});
        QVERIFY(!list->isWaiting());
        QCOMPARE(highlighted(list->engine()), "P1");

        list->button("Change")->click();
        FormWindow* form = files.openForm("UPDATEWEBPAGES");
        QVERIFY(form);
        const std::vector<FormButtonDecl>& buttons = form->engine().decl().buttons;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].text == "Pop-Up Web Pages")
                form->engine().buttonPressed(int(i));
        QTRY_COMPARE(started, (QStringList{"LISTBOXHOMEPAGES", "LISTBOXWEBPAGES"}));
        QVERIFY(form->engine().isOpen());
        QVERIFY(!form->engine().recordChanged());
    }

    // The viewer edition's item and page forms: their own texts, no tabs for
    // user-defined fields, contacts or access details, and a save keeps the
    // fields those tabs would show.
    void viewerEditionForms()
    {
        files.tearDown();
        files.setUp(Edition::Viewer);
        QCOMPARE(
            addRecord(*files.data, "NETADDR",
                      {{"NET:NETADDR_ID", "A1"}, {"NET:USER_ID", "me"}, {"NET:USERDEF01", "kept"}}),
            NoError);
        QCOMPARE(addRecord(*files.data, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"}, {"WEB1:PASSWORD", "pw"}}),
                 NoError);
        struct Case
        {
            const char* list;
            const char* form;
            QStringList tabs;
            const char* changing;
        };
        const std::vector<Case> cases{{"BROWSENETADDR",
                                       "UPDATENETADDR",
                                       {"General", "Details", "Web Pages", "Files"},
                                       "Changing a Web Site"},
                                      {"BROWSEWEBPAGES",
                                       "UPDATEWEBPAGES",
                                       {"General", "Details", "Files allocated to this page"},
                                       "Changing a Web Page Record"}};
        for (const Case& c : cases) {
            BrowseWindow* list = startList(c.list, 1);
            QVERIFY(list);
            list->button("Change")->click();
            FormWindow* form = files.openForm(c.form);
            QVERIFY(form);
            QStringList tabs;
            for (int i = 0; i < form->sheet()->count(); ++i)
                tabs << form->sheet()->tabText(i).remove(u'&');
            QCOMPARE(tabs, c.tabs);
            QCOMPARE(form->engine().actionMessage(), c.changing);
            typeInto(form->control(5), "Renamed");
            form->okButton()->click();
            QTRY_VERIFY(!files.form(c.form));
        }
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:USERDEF01", "kept"), 1);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:USER_ID", "me"), 1);
        QCOMPARE(countWhere(*files.data, "NETADDR", "NET:TITLE", "Renamed"), 1);
        QCOMPARE(countWhere(*files.data, "WEBPAGES", "WEB1:PASSWORD", "pw"), 1);
        QCOMPARE(countWhere(*files.data, "WEBPAGES", "WEB1:TITLE", "Renamed"), 1);
    }
};

QTEST_MAIN(TestWebCatalogue)
#include "test_web_catalogue.moc"
