// The tree list engine over real keyed files (categories, items, pages and
// files), with a control that mirrors the queue only through the changes the
// engine reports, and a host whose forms answer in advance.

#include "engine/tree_engine.h"

#include "data/catalog_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using koral::test::addRecord;

namespace {

// Rebuilds its rows only from what the engine tells it, so that a missed or
// wrong notice shows as a difference from the engine's queue.
struct MirrorControl : TreeControl
{
    TreeEngine* engine = nullptr;
    QStringList rows; // "text|level"
    int selected = 0;
    int inserted = 0, removed = 0, changed = 0;
    QString look(int r) const
    {
        const TreeRow& row = engine->row(r);
        return row.text + u'|' + QString::number(row.level);
    }
    void rowsInserted(int first, int count) override
    {
        inserted += count;
        for (int i = 0; i < count; ++i)
            rows.insert(first - 1 + i, look(first + i));
        if (selected >= first)
            selected += count;
    }
    void rowsRemoved(int first, int count) override
    {
        removed += count;
        rows.remove(first - 1, count);
        if (selected >= first + count)
            selected -= count;
        else if (selected >= first)
            selected = first - 1;
    }
    void rowsChanged(int first, int last) override
    {
        changed += last - first + 1;
        for (int r = first; r <= last; ++r)
            rows[r - 1] = look(r);
    }
    int selectedRow() const override { return selected; }
    void selectRow(int row) override { selected = row; }
    void resetCounts() { inserted = removed = changed = 0; }
};

struct FakeHost : TreeHost
{
    // The form: given the procedure and request, does its work on the
    // context's buffers and answers.
    std::function<FormResult(const QString& procedure, int request)> form;
    QStringList calls; // "UPDATENETADDR 2"
    int popupAnswer = 0;
    QStringList popups;
    int closes = 0;
    int popup(const QString& items) override
    {
        popups << items;
        return popupAnswer;
    }
    void requestClose() override { ++closes; }
    void stateChanged() override {}
    QCoro::Task<FormResult> callForm(const QString& procedure, int request) override
    {
        calls << procedure + u' ' + QString::number(request);
        co_return form ? form(procedure, request) : FormResult{};
    }
};

BrowseColours fixed(qint32 text)
{
    return {text, -1, text, 65535};
}

TreeDecl catalogueTree()
{
    TreeDecl d;
    d.procedure = QStringLiteral("TESTTREE");
    d.rootText = QStringLiteral("All");
    d.levels = {
        {"WEBTYPES",
         "WEB:TypeKEY",
         {},
         {},
         "WEB:TYPE",
         [](const RecordBuffer& r) {
             return r.value("WEB:IMPORTANCE").toString().trimmed().isEmpty()
                        ? BrowseColours{32768, -1, 0, 65535}
                        : fixed(255);
         },
         2,
         {"WEB:NOTE"},
         "UPDATEWEBTYPES"},
        {"NETADDR",
         "NET:TYPEKEY",
         "NET:TYPE",
         "WEB:TYPE",
         "NET:TITLE",
         [](const RecordBuffer&) { return fixed(8388608); },
         2,
         {"NET:URL", "NET:NOTE"},
         "UPDATENETADDR"},
        {"WEBPAGES",
         "WEB1:NETADDRKEY",
         "WEB1:NETADDR_ID",
         "NET:NETADDR_ID",
         "WEB1:TITLE",
         [](const RecordBuffer&) { return fixed(8388608); },
         2,
         {"WEB1:URL"},
         "UPDATEWEBPAGES"},
        {"NETFILES",
         "NET1:WEBPAGEIDKEY",
         "NET1:WEBPAGE_ID",
         "WEB1:WEBPAGE_ID",
         "NET1:FILE_NAME",
         {},
         1,
         {"NET1:DESCRIPTION"},
         "UPDATENETFILES"},
    };
    return d;
}

struct Tree
{
    DataContext context{Edition::Full};
    MirrorControl control;
    FakeHost host;
    ScriptedPresenter presenter;
    StandardMessages messages{presenter};
    CountedOpen opener{messages};
    TreeEngine engine;
    explicit Tree(const TreeDecl& decl = catalogueTree())
        : engine(decl, context, opener, control, host)
    {
        control.engine = &engine;
        engine.open(0);
        engine.windowOpened();
    }
    // The queue as "text|level", every row final.
    QStringList rows()
    {
        engine.ensureRows(1 << 30);
        QStringList s;
        for (int r = 1; r <= engine.rowCount(); ++r)
            s << control.look(r);
        return s;
    }
    // The engine's queue and what the control was told agree.
    bool consistent()
    {
        QStringList s;
        for (int r = 1; r <= engine.rowCount(); ++r)
            s << control.look(r);
        if (s != control.rows)
            qWarning() << "engine" << s << "control" << control.rows;
        return s == control.rows && control.selected == engine.currentRow();
    }
    int find(const QString& text)
    {
        engine.ensureRows(1 << 30);
        for (int r = 1; r <= engine.rowCount(); ++r)
            if (engine.row(r).text == text)
                return r;
        return 0;
    }
    void highlight(const QString& text)
    {
        const int r = find(text);
        QVERIFY2(r, qPrintable(text));
        control.selected = r;
    }
    QString highlighted() { return engine.row(control.selected).text; }
    KeyedFile& file(const char* label) { return *context.file(QString::fromLatin1(label)); }
};

} // namespace

class TestTreeEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_previous;
    DataContext m_data{Edition::Full};

    void add(const char* label, test::Values values)
    {
        QCOMPARE(addRecord(m_data, label, values), NoError);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(m_previous); }

    void init()
    {
        for (const char* label : {"WEBTYPES", "NETADDR", "WEBPAGES", "NETFILES"}) {
            KeyedFile f(*Dictionary::file(QString::fromLatin1(label)));
            f.removeFile();
            QCOMPARE(f.create(), NoError);
        }
        for (const char* c : {"Art", "Empty", "News", "Tech"})
            add("WEBTYPES", {{"WEB:TYPE", c}});
        add("NETADDR", {{"NET:NETADDR_ID", "A1"}, {"NET:TYPE", "Art"}, {"NET:TITLE", "Gallery"}});
        add("NETADDR", {{"NET:NETADDR_ID", "A2"}, {"NET:TYPE", "Art"}, {"NET:TITLE", "Museum"}});
        add("NETADDR", {{"NET:NETADDR_ID", "N1"}, {"NET:TYPE", "News"}, {"NET:TITLE", "Daily"}});
        // Differs from its category only in case; and one naming no category.
        add("NETADDR", {{"NET:NETADDR_ID", "T1"}, {"NET:TYPE", "TECH"}, {"NET:TITLE", "Shouty"}});
        add("NETADDR", {{"NET:NETADDR_ID", "X1"}, {"NET:TYPE", "Nowhere"}, {"NET:TITLE", "Lost"}});
        add("WEBPAGES",
            {{"WEB1:WEBPAGE_ID", "P1"}, {"WEB1:NETADDR_ID", "A1"}, {"WEB1:TITLE", "Hall"}});
        add("WEBPAGES",
            {{"WEB1:WEBPAGE_ID", "P2"}, {"WEB1:NETADDR_ID", "A1"}, {"WEB1:TITLE", "Shop"}});
        add("WEBPAGES",
            {{"WEB1:WEBPAGE_ID", "P3"}, {"WEB1:NETADDR_ID", "A2"}, {"WEB1:TITLE", "Door"}});
        add("NETFILES",
            {{"NET1:NETFILE_ID", "F1"}, {"NET1:WEBPAGE_ID", "P1"}, {"NET1:FILE_NAME", "plan.pdf"}});
        add("NETFILES",
            {{"NET1:NETFILE_ID", "F2"}, {"NET1:WEBPAGE_ID", "P1"}, {"NET1:FILE_NAME", "map.png"}});
    }

    void buildsExpandsAndContracts()
    {
        Tree t;
        // Collapsed where a child is there (Tech's only by case), positive where none.
        QCOMPARE(t.rows(), (QStringList{"All|0", "Art|-1", "Empty|1", "News|-1", "Tech|-1"}));
        QCOMPARE(t.engine.row(2).colours, (BrowseColours{32768, -1, 0, 65535}));
        QCOMPARE(t.engine.row(1).colours, BrowseColours{});
        QVERIFY(t.consistent());

        // Expanding lists exact matches only; Tech shows none, and the site naming
        // no category is nowhere.
        t.engine.expandRow(t.find("Tech"));
        t.engine.expandRow(t.find("Art"));
        QCOMPARE(t.rows(), (QStringList{"All|0", "Art|1", "Gallery|-2", "Museum|-2", "Empty|1",
                                        "News|-1", "Tech|1"}));
        QVERIFY(t.engine.isExpanded(2 - 1, t.engine.row(2).position));
        t.engine.expandRow(t.find("Gallery"));
        t.engine.expandRow(t.find("Hall"));
        QCOMPARE(t.rows().mid(2, 5),
                 (QStringList{"Gallery|2", "Hall|3", "plan.pdf|4", "map.png|4", "Shop|3"}));
        QVERIFY(t.consistent());

        // A childless node, expanded and contracted, shows as collapsed.
        t.engine.expandRow(t.find("Empty"));
        QCOMPARE(t.engine.row(t.find("Empty")).level, 1);
        t.engine.contractRow(t.find("Empty"));
        QCOMPARE(t.engine.row(t.find("Empty")).level, -1);

        // Contracting drops the descendants and forgets the node; re-expanding
        // shows the grandchildren that are still recorded as expanded.
        t.highlight("map.png");
        t.engine.contractRow(t.find("Art"));
        QCOMPARE(t.rows().mid(0, 3), (QStringList{"All|0", "Art|-1", "Empty|-1"}));
        QCOMPARE(t.highlighted(), QStringLiteral("Art"));
        t.engine.expandRow(t.find("Art"));
        QCOMPARE(t.rows().mid(2, 3), (QStringList{"Gallery|2", "Hall|3", "plan.pdf|4"}));
        QVERIFY(t.consistent());

        // Expand All records every node; Contract All forgets them all.
        t.engine.expandAll();
        QCOMPARE(t.rows(), (QStringList{"All|0", "Art|1", "Gallery|2", "Hall|3", "plan.pdf|4",
                                        "map.png|4", "Shop|3", "Museum|2", "Door|3", "Empty|1",
                                        "News|1", "Daily|2", "Tech|1"}));
        QCOMPARE(t.engine.expandedCount(), 10); // files have no children to show
        QVERIFY(t.consistent());
        t.engine.contractAll();
        QCOMPARE(t.rows(), (QStringList{"All|0", "Art|-1", "Empty|1", "News|-1", "Tech|-1"}));
        QCOMPARE(t.engine.expandedCount(), 0);
        QVERIFY(t.consistent());
        QVERIFY(t.presenter.shown().isEmpty());
    }

    void rebuildKeepsShapeAndReselects()
    {
        Tree t;
        t.engine.expandRow(t.find("Art"));
        t.engine.expandRow(t.find("News"));
        t.highlight("Museum");
        t.control.resetCounts();
        // The form retitles the site it was given.
        t.host.form = [&](const QString&, int request) {
            KeyedFile& f = t.file("NETADDR");
            if (request != 2 || f.buffer().value("NET:NETADDR_ID").toString().trimmed() != "A2")
                return FormResult{};
            f.buffer().setValue("NET:TITLE", "Atelier");
            return FormResult{f.put() == NoError ? 1 : 2, 0};
        };
        t.engine.key(TreeKey::DoubleClick);
        QCOMPARE(t.host.calls, QStringList{"UPDATENETADDR 2"});
        QCOMPARE(t.rows(), (QStringList{"All|0", "Art|1", "Gallery|-2", "Atelier|-2", "Empty|1",
                                        "News|1", "Daily|2", "Tech|-1"}));
        QCOMPARE(t.highlighted(), QStringLiteral("Atelier"));
        // Told as a changed row, not as the tree anew.
        QCOMPARE(t.control.inserted, 0);
        QCOMPARE(t.control.removed, 0);
        QVERIFY(t.control.changed < 8);
        QVERIFY(t.consistent());

        // Regaining focus rebuilds around the highlighted row and shows what
        // another window wrote meanwhile.
        add("NETADDR", {{"NET:NETADDR_ID", "A0"}, {"NET:TYPE", "Art"}, {"NET:TITLE", "Annex"}});
        t.engine.gainFocus();
        QCOMPARE(t.rows().mid(2, 3), (QStringList{"Gallery|-2", "Atelier|-2", "Annex|2"}));
        QCOMPARE(t.highlighted(), QStringLiteral("Atelier"));
        QVERIFY(t.consistent());

        // Contract All, then an update: only the root and level 1 come back.
        t.engine.contractAll();
        t.highlight("News");
        t.host.form = [&](const QString&, int) {
            KeyedFile& f = t.file("WEBTYPES");
            f.buffer().setValue("WEB:IMPORTANCE", "X");
            return FormResult{f.put() == NoError ? 1 : 2, 0};
        };
        (void)t.engine.changeRecord();
        QCOMPARE(t.rows(), (QStringList{"All|0", "Art|-1", "Empty|1", "News|-1", "Tech|-1"}));
        QCOMPARE(t.engine.row(t.find("News")).colours, fixed(255));
        QVERIFY(t.consistent());
    }

    void navigates()
    {
        Tree t;
        struct Move
        {
            const char* from;
            void (TreeEngine::*move)();
            const char* to;
        };
        // Each from the tree as the move before left it.
        const Move moves[] = {
            {"Art", &TreeEngine::parent, "Art"},               // level 1: no parent
            {"Art", &TreeEngine::nextParent, "Art"},           // likewise
            {"Tech", &TreeEngine::nextSimilar, "Tech"},        // the last row: stays
            {"Art", &TreeEngine::nextSimilar, "Empty"},        //
            {"News", &TreeEngine::nextRecord, "Daily"},        // expands News
            {"Daily", &TreeEngine::previousSimilar, "Museum"}, // expands Art
            {"Museum", &TreeEngine::parent, "Art"},            //
            {"Gallery", &TreeEngine::nextParent, "Empty"},     //
            {"Gallery", &TreeEngine::nextSimilar, "Museum"},
            {"Museum", &TreeEngine::previousRecord, "Shop"},  // expands Gallery
            {"Shop", &TreeEngine::previousRecord, "map.png"}, // expands Hall
            {"map.png", &TreeEngine::parent, "Hall"},
        };
        for (const Move& m : moves) {
            t.highlight(m.from);
            (t.engine.*m.move)();
            QCOMPARE(t.highlighted(), QString::fromLatin1(m.to));
            QVERIFY(t.consistent());
        }
        // Next record on the last row of the tree stays there.
        t.engine.contractAll();
        t.highlight("Tech");
        t.engine.nextRecord();
        QCOMPARE(t.highlighted(), QStringLiteral("Tech"));
        // The frame toolbar moves the same way, with the tree's tooltips.
        t.highlight("Art");
        t.engine.toolbarPressed(2008);
        QCOMPARE(t.highlighted(), QStringLiteral("Gallery"));
        t.engine.toolbarPressed(2005);
        QCOMPARE(t.highlighted(), QStringLiteral("Art"));
        QCOMPARE(t.engine.toolbarMode(), 3);
        QStringList tips;
        for (const ToolbarButtonState& s : t.engine.toolbarStates())
            if (s.enabled && !s.tooltip.isEmpty())
                tips << QString::number(s.id) + u' ' + s.tooltip;
        QCOMPARE(tips, (QStringList{"2004 Go to next parent record", "2005 Go to parent record",
                                    "2006 Go to next similar record",
                                    "2007 Go to previous similar record", "2008 Go to next record",
                                    "2009 Go to previous record"}));
    }

    void insertsAtEveryLevel()
    {
        Tree t;
        QStringList primed;
        int n = 0;
        // The form adds the buffer as primed, named by the level, and asks for
        // another while it has names left.
        t.host.form = [&](const QString& procedure, int request) {
            if (request != 1)
                return FormResult{};
            const char* label = procedure == "UPDATEWEBTYPES"   ? "WEBTYPES"
                                : procedure == "UPDATENETADDR"  ? "NETADDR"
                                : procedure == "UPDATEWEBPAGES" ? "WEBPAGES"
                                                                : "NETFILES";
            KeyedFile& f = t.file(label);
            const QString name = QStringLiteral("new%1").arg(++n);
            if (procedure == "UPDATEWEBTYPES") {
                primed << "type:" + f.buffer().value("WEB:TYPE").toString().trimmed();
                f.buffer().setValue("WEB:TYPE", name);
            } else if (procedure == "UPDATENETFILES") {
                primed << "page:" + f.buffer().value("NET1:WEBPAGE_ID").toString().trimmed() +
                              " site:" + f.buffer().value("NET1:NETADDR_ID").toString().trimmed();
                f.buffer().setValue("NET1:NETFILE_ID", name);
                f.buffer().setValue("NET1:FILE_NAME", name);
            } else if (procedure == "UPDATEWEBPAGES") {
                primed << "site:" + f.buffer().value("WEB1:NETADDR_ID").toString().trimmed();
                f.buffer().setValue("WEB1:WEBPAGE_ID", name);
                f.buffer().setValue("WEB1:TITLE", name);
            }
            return FormResult{f.add() == NoError ? 1 : 2, n % 2 ? 2000 : 0};
        };
        // On the root, with save-and-add-another: two categories, the root stays.
        t.highlight("All");
        t.engine.toolbarPressed(2000);
        QCOMPARE(t.host.calls, (QStringList{"UPDATEWEBTYPES 1", "UPDATEWEBTYPES 1"}));
        QCOMPARE(primed, (QStringList{"type:", "type:"}));
        QCOMPARE(t.highlighted(), QStringLiteral("All"));
        QVERIFY(t.find("new1") && t.find("new2"));
        QVERIFY(t.consistent());

        // On a file row: a sibling under the file's page, primed with the page only;
        // then, from the new row's parent, another under the same page.
        t.engine.expandRow(t.find("Art"));
        t.engine.expandRow(t.find("Gallery"));
        t.engine.expandRow(t.find("Hall"));
        t.highlight("map.png");
        t.host.calls.clear();
        primed.clear();
        t.engine.toolbarPressed(2000);
        QCOMPARE(t.host.calls, (QStringList{"UPDATENETFILES 1", "UPDATENETFILES 1"}));
        QCOMPARE(primed, (QStringList{"page:P1 site:", "page:P1 site:"}));
        QCOMPARE(t.rows().mid(3, 5),
                 (QStringList{"Hall|3", "plan.pdf|4", "map.png|4", "new3|4", "new4|4"}));
        QCOMPARE(t.highlighted(), QStringLiteral("new4"));
        QVERIFY(t.consistent());

        // Under a collapsed node: the new row stays hidden until it is expanded.
        t.highlight("Museum");
        t.host.calls.clear();
        n = 5; // no further request
        (void)t.engine.insertRecord();
        QCOMPARE(t.host.calls, QStringList{"UPDATEWEBPAGES 1"});
        QCOMPARE(t.engine.row(t.find("Museum")).level, -2);
        QCOMPARE(t.highlighted(), QStringLiteral("Museum"));
        t.engine.expandRow(t.find("Museum"));
        QCOMPARE(t.rows().mid(t.find("Museum"), 2), (QStringList{"Door|3", "new6|3"}));
    }

    void changesAndDeletes()
    {
        Tree t;
        // Nothing on the root.
        t.highlight("All");
        (void)t.engine.changeRecord();
        (void)t.engine.deleteRecord();
        t.engine.key(TreeKey::DoubleClick);
        QVERIFY(t.host.calls.isEmpty());

        // Deleting a category through the tree: its form deletes (here the
        // record only), and the rebuild shows the tree without it.
        t.highlight("News");
        t.host.form = [&](const QString& procedure, int request) {
            KeyedFile& f = t.file("WEBTYPES");
            if (procedure != "UPDATEWEBTYPES" || request != 3 ||
                f.buffer().value("WEB:TYPE").toString().trimmed() != "News")
                return FormResult{};
            return FormResult{f.remove() == NoError ? 1 : 2, 0};
        };
        t.host.popupAnswer = 3;
        t.engine.rightClick();
        QCOMPARE(t.host.popups, QStringList{"&Insert|&Change|&Delete|-|&Expand All|Co&ntract All"});
        QCOMPARE(t.rows(), (QStringList{"All|0", "Art|-1", "Empty|1", "Tech|-1"}));
        QVERIFY(t.consistent());

        // After a delete the rebuild selects the row the last change left to reselect.
        t.engine.expandRow(t.find("Art"));
        t.highlight("Museum");
        t.host.form = [&](const QString&, int request) {
            KeyedFile& f = t.file("NETADDR");
            return FormResult{(request == 2 ? f.put() : f.remove()) == NoError ? 1 : 2, 0};
        };
        (void)t.engine.changeRecord();
        t.highlight("Gallery");
        (void)t.engine.deleteRecord();
        QCOMPARE(t.rows().mid(1, 3), (QStringList{"Art|1", "Museum|-2", "Empty|1"}));
        QCOMPARE(t.highlighted(), QStringLiteral("Museum"));
        t.engine.contractRow(t.find("Art"));

        // A cancelled form leaves the tree as it was, and its navigation still counts.
        t.highlight("Art");
        int calls = 0;
        t.host.form = [&](const QString&, int) { return FormResult{2, ++calls == 1 ? 2006 : 0}; };
        (void)t.engine.changeRecord();
        QCOMPARE(t.host.calls.mid(3), (QStringList{"UPDATEWEBTYPES 2", "UPDATEWEBTYPES 2"}));
        QCOMPARE(t.highlighted(), QStringLiteral("Empty"));
    }

    void readErrorsCloseTheWindow()
    {
        auto message35 = [](const Tree& t) {
            QStringList texts;
            for (const MessageRequest& m : t.presenter.shown())
                for (const StandardMessage& s : StandardMessages::table())
                    if (s.id == Message::RecordRetrievalError &&
                        m.caption == QLatin1String(s.caption))
                        texts << m.text;
            return texts;
        };
        {
            // Expanding a node whose child file cannot be read: told at once.
            Tree t;
            t.file("NETADDR").close();
            t.engine.expandRow(2);
            QCOMPARE(message35(t).size(), 1);
            QVERIFY(message35(t).first().contains("NETADDR"));
            QCOMPARE(t.host.closes, 1);
            QVERIFY(t.engine.closeRequested());
        }
        {
            // Met while a row is read for painting: told as the window closes,
            // never from inside the paint.
            Tree t;
            t.file("NETADDR").close();
            t.engine.gainFocus(); // the control repaints the rebuilt rows
            QCOMPARE(t.engine.row(2).text, QStringLiteral("Art"));
            QCOMPARE(t.host.closes, 1);
            QVERIFY(message35(t).isEmpty());
            t.engine.close();
            QCOMPARE(message35(t).size(), 1);
        }
    }

    void focusAndVanishedRecords()
    {
        Tree t;
        t.engine.expandRow(t.find("Art"));
        // The window regains the focus while a form runs (it closes, cancelled,
        // after another window added an item): the tree rebuilds afterwards.
        t.highlight("Gallery");
        t.host.form = [&](const QString&, int) {
            add("NETADDR", {{"NET:NETADDR_ID", "A3"}, {"NET:TYPE", "Art"}, {"NET:TITLE", "Zoo"}});
            t.engine.gainFocus();
            return FormResult{2, 0};
        };
        (void)t.engine.changeRecord();
        QCOMPARE(t.rows().mid(1, 4), (QStringList{"Art|1", "Gallery|-2", "Museum|-2", "Zoo|2"}));
        QCOMPARE(t.highlighted(), QStringLiteral("Gallery"));
        QVERIFY(t.consistent());

        // A record deleted by another window meanwhile: no form, the row goes.
        KeyedFile& f = t.file("NETADDR");
        QCOMPARE(test::getByPrimary(f, "NET:NETADDR_ID", "A3"), NoError);
        QCOMPARE(f.remove(), NoError);
        t.highlight("Zoo");
        t.host.calls.clear();
        t.engine.key(TreeKey::DoubleClick);
        QVERIFY(t.host.calls.isEmpty());
        QCOMPARE(t.find("Zoo"), 0);
        QVERIFY(t.consistent());
    }

    void largeNodeReadsAsUsed()
    {
        // More children than one read takes: the rows after the node come only
        // after all of them, in key order, whichever way the tree is walked.
        const int count = TreeEngine::ChunkRows * 2 + 10;
        KeyedFile f(*Dictionary::file("NETADDR"));
        QCOMPARE(f.open(), NoError);
        f.stream();
        for (int i = 0; i < count; ++i) {
            f.buffer().clear();
            f.buffer().setValue("NET:NETADDR_ID", QStringLiteral("B%1").arg(i));
            f.buffer().setValue("NET:TYPE", "Art");
            f.buffer().setValue("NET:TITLE", QStringLiteral("big%1").arg(i));
            QCOMPARE(f.add(), NoError);
        }
        f.flush();
        f.close();

        Tree t;
        t.engine.expandRow(2);
        QVERIFY(t.engine.rowCount() < count);
        // The control scrolls on: rows are read as they are needed.
        for (int r = 1; r < count + 6; r += 50) {
            t.engine.ensureRows(r);
            QVERIFY(t.consistent());
        }
        const QStringList rows = t.rows();
        QCOMPARE(rows.size(), count + 7);
        QCOMPARE(rows.mid(2, 2), (QStringList{"Gallery|-2", "Museum|-2"}));
        QCOMPARE(rows.mid(count + 3), (QStringList{"big" + QString::number(count - 1) + "|2",
                                                   "Empty|1", "News|-1", "Tech|-1"}));

        // Next similar from the first child walks through all of them; previous
        // similar from Empty ends on the last; contracting drops all.
        Tree u;
        u.engine.expandAll();
        u.highlight("Empty");
        u.engine.previousSimilar();
        QCOMPARE(u.highlighted(), QStringLiteral("Art"));
        u.highlight("Empty");
        u.engine.previousRecord();
        QCOMPARE(u.highlighted(), "big" + QString::number(count - 1));
        u.highlight("Museum");
        u.engine.nextSimilar();
        QCOMPARE(u.highlighted(), QStringLiteral("big0"));
        QVERIFY(u.consistent());
        u.engine.contractRow(2);
        QCOMPARE(u.rows(),
                 (QStringList{"All|0", "Art|-1", "Empty|1", "News|1", "Daily|2", "Tech|1"}));

        // Moves that step over rows not read yet read them on their way.
        Tree w;
        w.engine.expandAll();
        QVERIFY(w.engine.rowCount() < count);
        w.control.selected = 10;
        QCOMPARE(w.highlighted(), QStringLiteral("big0"));
        w.engine.nextParent();
        QCOMPARE(w.highlighted(), QStringLiteral("Empty"));
        QCOMPARE(w.control.selected, count + 10);
        QVERIFY(w.consistent());
        // A rebuild keeps every node expanded, those not read before it too.
        Tree v;
        v.engine.expandAll();
        v.engine.gainFocus();
        QCOMPARE(v.rows().mid(count + 9), (QStringList{"Empty|1", "News|1", "Daily|2", "Tech|1"}));
        QVERIFY(u.consistent());
    }
};

QTEST_GUILESS_MAIN(TestTreeEngine)
#include "test_tree_engine.moc"
