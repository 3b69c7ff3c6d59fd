// A record's form, from whichever window it is opened, saves over nothing
// another station wrote meanwhile: the other station, a process of its own,
// saves first; OK then shows Message::ChangedElsewhere and that station's text, and the
// window the form came from shows the record as finally saved. On the files
// of a folder and on a database server alike.

#include "app/main_frame.h"
#include "catalog/check_links_window.h"
#include "catalog/link_results.h"
#include "catalog/reference_fixture.h"
#include "catalog/search_window.h"
#include "data/catalog_fixture.h"
#include "data/server_fixture.h"
#include "engine/widgets/tree_window.h"

#include <QListView>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

using namespace koral;
using namespace koral::test;

namespace {

// Another station on the same catalogue: writes the title of an item or page.
int otherStationTitles(const QString& file, const QString& id, const QString& title)
{
    return QProcess::execute(QStringLiteral(KORAL_TEST_HELPER_DIR "/helper_other_station"),
                             {QDir::currentPath(), QStringLiteral("title"), file, id, title});
}

QPushButton* buttonOf(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text().remove(u'&') == text)
            return b;
    return nullptr;
}

// What a window shows of its records, one text per row.
using Shown = std::function<QStringList()>;

} // namespace

class TestChangeCheckInFrame : public QObject
{
    Q_OBJECT

    ReferenceFiles files;
    bool m_onServer = false;

    // Opens the window of the row's kind on the frame's services and the
    // form of the record from it; returns what the window shows.
    Shown openFrom(const QString& kind)
    {
        if (kind == u"items list") {
            BrowseWindow* list = files.startList("BROWSENETADDR", 2);
            if (!list)
                return {};
            list->button(QStringLiteral("Change"))->click();
            return [list] { return rows(list->engine()); };
        }
        if (kind == u"tree") {
            files.services->start(QStringLiteral("TREEBYCATEGORYTITLE"));
            TreeWindow* w = files.window<TreeWindow>("TREEBYCATEGORYTITLE");
            if (!w || !QTest::qWaitFor([&] { return w->tree()->rowCount() == 2; }))
                return {};
            w->button(QStringLiteral("Expand All"))->click();
            if (!QTest::qWaitFor([&] { return w->tree()->rowCount() > 3; }))
                return {};
            QListView* view = w->tree()->view();
            view->setCurrentIndex(view->model()->index(2, 0)); // the first item
            QTest::keyClick(view, Qt::Key_Return);
            return [w] {
                QStringList s;
                for (int r = 1; r <= w->tree()->rowCount(); ++r)
                    s << w->engine().row(r).text.trimmed();
                return s;
            };
        }
        if (kind == u"search") {
            auto* w = qobject_cast<SearchWindow*>(
                files.services->start(QStringLiteral("SEARCHCATALOGUE")));
            if (!w)
                return {};
            w->entry()->setText(QStringLiteral("Gallery"));
            w->searchNow();
            int at = -1;
            for (int i = 0; i < int(w->hits().size()); ++i)
                if (w->hits()[size_t(i)].id.trimmed() == u"A1")
                    at = i;
            if (at < 0)
                return {};
            w->results()->selectRow(at);
            QTest::keyClick(w->results(), Qt::Key_Return);
            return [w] {
                QStringList s;
                for (const SearchHit& h : w->hits())
                    s << h.title.trimmed();
                return s;
            };
        }
        if (kind == u"link results") {
            LinkResult dead;
            dead.url = QStringLiteral("http://gallery.example/");
            dead.state = LinkResult::Dead;
            dead.error = QStringLiteral("no answer");
            if (link_results::save({dead}, 1000) != NoError)
                return {};
            auto* w = qobject_cast<CheckLinksWindow*>(
                files.services->start(QStringLiteral("CHECKLINKS")));
            if (!w || w->table()->rowCount() != 1)
                return {};
            buttonOf(w, QStringLiteral("Open Record"))->click();
            return [w] {
                QStringList s;
                for (int r = 0; r < w->table()->rowCount(); ++r)
                    s << w->table()->item(r, 2)->text();
                return s;
            };
        }
        if (kind == u"duplicates") {
            ProcedureWindow* w = files.services->start(QStringLiteral("FINDDUPLICATEURLS"));
            auto* groups = w ? w->findChild<QTreeWidget*>() : nullptr;
            if (!groups || groups->topLevelItemCount() != 1)
                return {};
            groups->setCurrentItem(groups->topLevelItem(0)->child(0)); // item A1
            buttonOf(w, QStringLiteral("Open Record"))->click();
            return [groups] {
                QStringList s;
                for (int c = 0;
                     groups->topLevelItemCount() && c < groups->topLevelItem(0)->childCount(); ++c)
                    s << groups->topLevelItem(0)->child(c)->text(0);
                return s;
            };
        }
        // A lookup: the pages list called to choose a page, its Change
        // button on the highlighted page.
        ProcedureWindow* host = files.services->start(QStringLiteral("HOST"));
        if (!host)
            return {};
        (void)host->call(QStringLiteral("BROWSEWEBPAGES"), GlobalCodes::SelectRecord);
        BrowseWindow* lookup = nullptr;
        const bool filled = QTest::qWaitFor([&] {
            for (ProcedureWindow* p : files.services->windows())
                if (auto* b = qobject_cast<BrowseWindow*>(p);
                    b && b->procedure() == u"BROWSEWEBPAGES" && b->engine().queue().size() == 1)
                    lookup = b;
            return lookup != nullptr;
        });
        if (!filled || !lookup->engine().selectMode())
            return {};
        lookup->button(QStringLiteral("Change"))->click();
        return [lookup] { return rows(lookup->engine()); };
    }

private slots:
    void init()
    {
        // The store is chosen before any file opens, as at start-up.
        m_onServer = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"server");
        if (m_onServer) {
            QString why;
            QVERIFY2(TestCluster::shared().start(&why), qPrintable(why));
            static int round = 0;
            const QString connection = TestCluster::shared().connection(
                QStringLiteral("check%1_%2").arg(::getpid()).arg(++round));
            QVERIFY(ServerStore::useServer(connection));
            qputenv("KORAL_TEST_SERVER", connection.toUtf8());
        }
        files.setUp();
        DataContext& d = *files.data;
        QCOMPARE(addRecord(d, "WEBTYPES", {{"WEB:TYPE", "Art"}}), NoError);
        // Two items share a URL, so that the duplicates window lists them.
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "A1"},
                            {"NET:TYPE", "Art"},
                            {"NET:TITLE", "Gallery"},
                            {"NET:URL", "http://gallery.example/"}}),
                 NoError);
        QCOMPARE(addRecord(d, "NETADDR",
                           {{"NET:NETADDR_ID", "A2"},
                            {"NET:TYPE", "Art"},
                            {"NET:TITLE", "Museum"},
                            {"NET:URL", "http://GALLERY.example"}}),
                 NoError);
        QCOMPARE(addRecord(d, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "A1"},
                            {"WEB1:TITLE", "Hall"},
                            {"WEB1:URL", "http://gallery.example/hall"}}),
                 NoError);
    }
    void cleanup()
    {
        files.tearDown();
        if (m_onServer) {
            ServerStore::useFiles();
            ServerStore::drain();
            qunsetenv("KORAL_TEST_SERVER");
        }
    }

    void anotherStationSavedFirst_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"items list", "tree", "search", "link results", "duplicates", "lookup"})
            for (const char* store : {"folder", "server"})
                QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(kind, store)))
                    << QString::fromLatin1(kind);
    }
    void anotherStationSavedFirst()
    {
        QFETCH(QString, kind);
        const bool page = kind == u"lookup";
        const QString file = page ? QStringLiteral("WEBPAGES") : QStringLiteral("NETADDR");
        const QString id = page ? QStringLiteral("P1") : QStringLiteral("A1");
        const QString field = page ? QStringLiteral("WEB1:TITLE") : QStringLiteral("NET:TITLE");
        const char* procedure = page ? "UPDATEWEBPAGES" : "UPDATENETADDR";

        const Shown shown = openFrom(kind);
        QVERIFY2(shown, "the window did not open the form");
        FormWindow* form = files.openForm(procedure);
        QVERIFY(form);
        auto* title = qobject_cast<QLineEdit*>(controlFor(*form, field));
        QVERIFY(title);
        typeInto(title, "Mine");
        QCOMPARE(otherStationTitles(file, id, "Theirs"), 0);

        files.presenter.clear();
        form->okButton()->click();
        QTRY_VERIFY(files.captions().contains("Record Was Not Updated"));
        QVERIFY(form->engine().isOpen());
        QCOMPARE(title->text(), "Theirs");

        // Saved now, over the version it has shown; the window it came from
        // shows the saved title.
        typeInto(title, "Mine after all");
        form->okButton()->click();
        QTRY_VERIFY(!files.form(procedure));
        QCOMPARE(files.captions().count("Record Was Not Updated"), 1);
        QCOMPARE(countWhere(*files.data, qPrintable(file), qPrintable(field), "Mine after all"), 1);
        QTRY_VERIFY2(shown().join(u'\n').contains("Mine after all"),
                     qPrintable(shown().join(u'\n')));
    }
};

QTEST_MAIN(TestChangeCheckInFrame)
#include "test_change_check_in_frame.moc"
