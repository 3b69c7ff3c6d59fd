// The browse list engine over real keyed files, with a list control, a form
// and a window that answer in advance; its files go through the counted open
// and its messages through the standard messages.

#include "engine/browse_engine.h"

#include <coroutine>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;

namespace {

struct FakeList : ListControl
{
    int visible = 5;
    BrowseQueue rows;
    int selected = 0;
    int thumb = -1;
    bool scrollBar = true;
    int visibleRows() const override { return visible; }
    void showRows(const BrowseQueue& r) override { rows = r; }
    int selectedRow() const override { return selected; }
    void selectRow(int row) override { selected = row; }
    void setThumb(int t) override { thumb = t; }
    void setScrollBarVisible(bool v) override { scrollBar = v; }
};

// Holds a form open until the test lets it return.
struct Gate
{
    std::coroutine_handle<> waiting;
    void open() { std::exchange(waiting, {}).resume(); }
    struct Awaiter
    {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiting = h; }
        void await_resume() const noexcept {}
    };
};

struct FakeForm : FormCaller
{
    std::function<FormResult(int request)> onCall;
    QList<int> requests;
    Gate* gate = nullptr;
    QCoro::Task<FormResult> callForm(int request) override
    {
        requests << request;
        if (gate)
            co_await Gate::Awaiter{gate};
        co_return onCall ? onCall(request) : FormResult{};
    }
};

struct FakeHost : BrowseHost
{
    int popupAnswer = 0;
    QStringList popups;
    int closed = 0;
    int posted = 0;  // new-selection events posted
    int changes = 0; // state notices
    int popup(const QString& items) override
    {
        popups << items;
        return popupAnswer;
    }
    void requestClose() override { ++closed; }
    void postNewSelection() override { ++posted; }
    void stateChanged() override { ++changes; }
};

BrowseDecl categoriesDecl()
{
    BrowseDecl d;
    d.procedure = QStringLiteral("TESTWEBTYPES");
    d.file = QStringLiteral("WEBTYPES");
    d.format = QStringLiteral("80L|M*~Category~@s100@20C|M~Imp~@s1@");
    d.columnFields = {QStringLiteral("WEB:TYPE"), QStringLiteral("WEB:IMPORTANCE")};
    d.hotFields = {QStringLiteral("WEB:NOTE")};
    d.sorts = {{QStringLiteral("Category"), QStringLiteral("WEB:TypeKEY")}};
    d.colours = [](const RecordBuffer& r, std::vector<BrowseColours>& c) {
        if (r.value(QStringLiteral("WEB:IMPORTANCE")).toString() == QLatin1String("X"))
            c[0].text = 255;
    };
    return d;
}

// A browse with its fakes over the files of the current folder.
struct Browse
{
    BrowseDecl decl;
    DataContext context{Edition::Full};
    FakeList list;
    FakeForm form;
    FakeHost host;
    ScriptedPresenter presenter;
    StandardMessages messages{presenter};
    CountedOpen opener{messages};
    std::unique_ptr<BrowseEngine> owned;
    BrowseEngine& engine;
    explicit Browse(BrowseDecl d, int visible = 5)
        : decl(std::move(d)),
          owned(std::make_unique<BrowseEngine>(decl, context, opener, list, form, host)),
          engine(*owned)
    {
        list.visible = visible;
    }
    bool start(int request = 0)
    {
        engine.open(request);
        engine.windowOpened();
        return engine.isOpen();
    }
    // The read and view messages shown, in order.
    QList<Message> shownMessages() const
    {
        QList<Message> shown;
        for (const MessageRequest& m : presenter.shown())
            for (const StandardMessage& s : StandardMessages::table())
                if (m.caption == QLatin1String(s.caption) &&
                    (s.id == Message::RecordRetrievalError || s.id == Message::ViewOpenError))
                    shown << s.id;
        return shown;
    }
    QStringList shown(int column = 0) const
    {
        QStringList s;
        for (const BrowseRow& r : engine.queue())
            s << r.texts.value(column);
        return s;
    }
    QString highlighted() const
    {
        const int r = engine.currentRow();
        return r ? engine.queue()[size_t(r - 1)].texts.value(0) : QString();
    }
};

QString cat(int n)
{
    return QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

class TestBrowseEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_previous;

    void makeCategories(const QStringList& names)
    {
        KeyedFile f(*Dictionary::file(QStringLiteral("WEBTYPES")));
        f.removeFile();
        QCOMPARE(f.create(), NoError);
        QCOMPARE(f.open(), NoError);
        for (const QString& n : names) {
            f.buffer().clear();
            f.buffer().setValue(QStringLiteral("WEB:TYPE"), n);
            f.buffer().setValue(QStringLiteral("WEB:NOTE"), QStringLiteral("note of ") + n);
            QCOMPARE(f.add(), NoError);
        }
        f.close();
    }
    void makeNumbered(int count)
    {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << cat(i);
        makeCategories(names);
    }
    // A form that adds the record in the buffer under the given name.
    static FormResult addAs(KeyedFile& f, const QString& name)
    {
        f.buffer().setValue(QStringLiteral("WEB:TYPE"), name);
        return {f.add() == NoError ? 1 : 2, 0};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(m_previous); }

    void emptyFileStillInserts()
    {
        makeCategories({});
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        QVERIFY(b.engine.queue().empty());
        QCOMPARE(b.engine.currentRow(), 0);
        QVERIFY(!b.engine.changeEnabled());
        QVERIFY(!b.engine.deleteEnabled());
        QVERIFY(b.engine.insertEnabled());
        b.engine.rightClick();
        QCOMPARE(b.host.popups.value(0), QStringLiteral("&Insert|~&Change|~&Delete|-|~&Select"));
        for (const ToolbarButtonState& s : b.engine.toolbarStates())
            if (s.id == 2001 || s.id == 2002 || s.id == 2011)
                QVERIFY(!s.enabled);

        // Insert from the popup, the Insert key and the toolbar.
        int n = 0;
        b.form.onCall = [&](int) { return addAs(b.engine.file(), cat(++n)); };
        b.host.popupAnswer = 1;
        b.engine.rightClick();
        b.engine.key(ListKey::Insert);
        b.engine.toolbarPressed(2000);
        QCOMPARE(b.form.requests, (QList<int>{1, 1, 1}));
        QCOMPARE(b.shown(), (QStringList{cat(1), cat(2), cat(3)}));
        QCOMPARE(b.highlighted(), cat(3));
        QVERIFY(b.engine.changeEnabled());
        QVERIFY(!b.engine.scrollBarVisible());
    }

    void fewerRowsThanThePage()
    {
        makeNumbered(3);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        QCOMPARE(b.shown(), (QStringList{cat(1), cat(2), cat(3)}));
        QVERIFY(!b.engine.scrollBarVisible());
        QVERIFY(!b.list.scrollBar);
        for (int i = 0; i < 5; ++i)
            b.engine.scroll(ListEvent::ScrollDown);
        b.engine.scroll(ListEvent::PageDown);
        QCOMPARE(b.shown(), (QStringList{cat(1), cat(2), cat(3)}));
        QCOMPARE(b.highlighted(), cat(3));
        QCOMPARE(b.engine.thumb(), 0);
    }

    void endsOfTheFileAndTheThumb()
    {
        makeNumbered(20);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        QVERIFY(b.engine.scrollBarVisible());
        QCOMPARE(b.shown(), (QStringList{cat(1), cat(2), cat(3), cat(4), cat(5)}));
        // The row queue holds the page and nothing more.
        QCOMPARE(b.list.rows.size(), size_t(5));

        b.engine.scroll(ListEvent::ScrollUp);
        QCOMPARE(b.highlighted(), cat(1));
        QCOMPARE(b.engine.thumb(), 0);

        b.engine.scroll(ListEvent::PageDown);
        QCOMPARE(b.shown().front(), cat(6));
        QCOMPARE(b.engine.thumb(), 50);

        b.engine.scroll(ListEvent::ToBottom);
        QCOMPARE(b.shown(), (QStringList{cat(16), cat(17), cat(18), cat(19), cat(20)}));
        QCOMPARE(b.highlighted(), cat(20));
        QCOMPARE(b.engine.thumb(), 100);
        b.engine.scroll(ListEvent::ScrollDown);
        QCOMPARE(b.shown().front(), cat(16));
        QCOMPARE(b.highlighted(), cat(20));
        QCOMPARE(b.engine.thumb(), 100);

        // A page up near the top moves the highlight by what was short.
        b.engine.scroll(ListEvent::ToTop);
        QCOMPARE(b.engine.thumb(), 0);
        b.engine.scroll(ListEvent::ScrollDown);
        b.engine.scroll(ListEvent::ScrollDown);
        b.engine.scroll(ListEvent::PageUp);
        QCOMPARE(b.shown().front(), cat(1));
        QCOMPARE(b.highlighted(), cat(1));

        // The one-row slide at the bottom of a page.
        for (int i = 0; i < 5; ++i)
            b.engine.scroll(ListEvent::ScrollDown);
        QCOMPARE(b.shown(), (QStringList{cat(2), cat(3), cat(4), cat(5), cat(6)}));
        QCOMPARE(b.highlighted(), cat(6));

        // The thumb dragged to either end goes to the first or last page.
        b.engine.thumbDragged(100);
        QCOMPARE(b.highlighted(), cat(20));
        b.engine.thumbDragged(1);
        QCOMPARE(b.highlighted(), cat(1));
    }

    void theHighlightLoadsTheRowWithoutARead()
    {
        makeNumbered(8);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        b.engine.newSelection(3);
        const RecordBuffer& r = b.engine.file().buffer();
        QCOMPARE(r.value(QStringLiteral("WEB:TYPE")).toString(), cat(3));
        QCOMPARE(r.value(QStringLiteral("WEB:NOTE")).toString(),
                 QStringLiteral("note of ") + cat(3));
    }

    void locatorTypingAndBackspace()
    {
        makeCategories({QStringLiteral("Aa"), QStringLiteral("Abacus"), QStringLiteral("Abbey"),
                        QStringLiteral("b1"), QStringLiteral("B2"), QStringLiteral("c"),
                        QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")});
        Browse b(categoriesDecl(), 3);
        QVERIFY(b.start());
        b.engine.key(ListKey::Character, u'b');
        QCOMPARE(b.highlighted(), QStringLiteral("b1"));
        b.engine.key(ListKey::Backspace);
        QCOMPARE(b.engine.locatorValue(), QString());
        b.engine.key(ListKey::Character, u'a');
        b.engine.key(ListKey::Character, u'b');
        QCOMPARE(b.engine.locatorValue(), QStringLiteral("ab"));
        QCOMPARE(b.highlighted(), QStringLiteral("Abacus"));
        b.engine.key(ListKey::Backspace);
        QCOMPARE(b.engine.locatorValue(), QStringLiteral("a"));
        QCOMPARE(b.shown().front(), QStringLiteral("Aa"));
        QCOMPARE(b.highlighted(), QStringLiteral("Aa"));
        // Beyond the last key: the last page with its last row highlighted.
        b.engine.key(ListKey::Backspace);
        b.engine.key(ListKey::Character, u'z');
        QCOMPARE(b.shown(),
                 (QStringList{QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}));
        QCOMPARE(b.highlighted(), QStringLiteral("f"));
        // A scroll clears the locator.
        b.engine.scroll(ListEvent::ScrollUp);
        QCOMPARE(b.engine.locatorValue(), QString());
    }

    void insertHighlightsTheNewRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("page");
        QTest::newRow("middle") << QStringLiteral("T005a")
                                << QStringList{QStringLiteral("T005a"), cat(6), cat(7), cat(8),
                                               cat(9)};
        QTest::newRow("near the end")
            << QStringLiteral("T019a")
            << QStringList{cat(17), cat(18), cat(19), QStringLiteral("T019a"), cat(20)};
        QTest::newRow("last") << QStringLiteral("Z")
                              << QStringList{cat(17), cat(18), cat(19), cat(20),
                                             QStringLiteral("Z")};
    }
    void insertHighlightsTheNewRecord()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, page);
        makeNumbered(20);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        qint64 currentInForm = -1;
        b.form.onCall = [&](int) {
            // An insert starts from no current record and a cleared buffer.
            currentInForm = b.engine.file().currentRow();
            return addAs(b.engine.file(), name);
        };
        QCoro::waitFor(b.engine.insertRecord());
        QCOMPARE(currentInForm, 0);
        QCOMPARE(b.shown(), page);
        QCOMPARE(b.highlighted(), name);
        QCOMPARE(b.engine.localRequest(), 0);
        QCOMPARE(b.engine.localResponse(), 2);
    }

    void deleteMovesTheHighlight_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("scrollDowns");
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QString>("highlight");
        QTest::newRow("middle row")
            << 20 << 2 << QStringList{cat(1), cat(2), cat(4), cat(5), cat(6)} << cat(4);
        QTest::newRow("last row of a page")
            << 20 << 4 << QStringList{cat(1), cat(2), cat(3), cat(4), cat(6)} << cat(6);
        QTest::newRow("last record") << 4 << 3 << QStringList{cat(1), cat(2), cat(3)} << cat(3);
        QTest::newRow("only record") << 1 << 0 << QStringList{} << QString();
    }
    void deleteMovesTheHighlight()
    {
        QFETCH(int, records);
        QFETCH(int, scrollDowns);
        QFETCH(QStringList, page);
        QFETCH(QString, highlight);
        makeNumbered(records);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        for (int i = 0; i < scrollDowns; ++i)
            b.engine.scroll(ListEvent::ScrollDown);
        QString deleted;
        b.form.onCall = [&](int request) {
            deleted = b.engine.file().buffer().value(QStringLiteral("WEB:TYPE")).toString();
            return FormResult{request == 3 && b.engine.file().remove() == NoError ? 1 : 2, 0};
        };
        QCoro::waitFor(b.engine.deleteRecord());
        QCOMPARE(deleted, cat(scrollDowns + 1));
        QCOMPARE(b.shown(), page);
        QCOMPARE(b.highlighted(), highlight);
        QCOMPARE(b.engine.changeEnabled(), !page.isEmpty());
    }

    void cancelledFormKeepsThePage()
    {
        makeNumbered(20);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        b.engine.scroll(ListEvent::PageDown);
        b.engine.scroll(ListEvent::ScrollDown);
        const QStringList before = b.shown();
        b.form.onCall = [](int) { return FormResult{2, 0}; };
        QCoro::waitFor(b.engine.changeRecord());
        QCOMPARE(b.form.requests, QList<int>{2});
        QCOMPARE(b.shown(), before);
        QCOMPARE(b.highlighted(), cat(7));
    }

    void formNavigationLoop()
    {
        makeNumbered(20);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        b.engine.scroll(ListEvent::ScrollDown); // T002
        // Save and go to next, next, then last, then add another twice, then stop.
        QList<int> codes{2008, 2008, 2004, 2000, 2000, 0};
        QStringList seen;
        int added = 0;
        b.form.onCall = [&](int request) {
            KeyedFile& f = b.engine.file();
            seen << QString::number(request) + u':' +
                        f.buffer().value(QStringLiteral("WEB:TYPE")).toString();
            if (request == 1)
                addAs(f, QStringLiteral("N%1").arg(++added));
            else
                f.put();
            return FormResult{1, codes.takeFirst()};
        };
        QCoro::waitFor(b.engine.changeRecord());
        QCOMPARE(seen, (QStringList{QStringLiteral("2:T002"), QStringLiteral("2:T003"),
                                    QStringLiteral("2:T004"), QStringLiteral("2:T020"),
                                    QStringLiteral("1:"), QStringLiteral("1:")}));
        // The last record added heads the page and is highlighted.
        QCOMPARE(b.highlighted(), QStringLiteral("N2"));
        QCOMPARE(b.shown().front(), QStringLiteral("N2"));
    }

    void selectModeOpensAtTheCallersRecord()
    {
        makeNumbered(20);
        Browse b(categoriesDecl());
        b.context.file(QStringLiteral("WEBTYPES"))
            ->buffer()
            .setValue(QStringLiteral("WEB:TYPE"), cat(9));
        QVERIFY(b.start(4));
        QVERIFY(b.engine.selectVisible());
        QCOMPARE(b.highlighted(), cat(9));
        b.engine.rightClick();
        QCOMPARE(b.host.popups.value(0), QStringLiteral("&Insert|&Change|&Delete|-|&Select"));
        b.engine.scroll(ListEvent::ScrollDown);
        b.engine.key(ListKey::DoubleClick);
        QCOMPARE(b.host.closed, 1);
        QCOMPARE(b.engine.close(), 1);
        QCOMPARE(b.context.file(QStringLiteral("WEBTYPES"))
                     ->buffer()
                     .value(QStringLiteral("WEB:TYPE"))
                     .toString(),
                 cat(10));
    }

    void rowColours()
    {
        makeNumbered(2);
        {
            KeyedFile f(*Dictionary::file(QStringLiteral("WEBTYPES")));
            QCOMPARE(f.open(), NoError);
            f.buffer().setValue(QStringLiteral("WEB:TYPE"), cat(2));
            QCOMPARE(f.get(QStringLiteral("WEB:TypeKEY")), NoError);
            f.buffer().setValue(QStringLiteral("WEB:IMPORTANCE"), QStringLiteral("X"));
            QCOMPARE(f.put(), NoError);
        }
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        QCOMPARE(b.engine.queue()[0].colours[0].text, -1);
        QCOMPARE(b.engine.queue()[1].colours[0].text, 255);
        QCOMPARE(b.engine.queue()[1].colours[1].text, -1); // column without "*"
    }

    void rangeRefillsFromItsStart()
    {
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")));
        items.removeFile();
        QCOMPARE(items.create(), NoError);
        QCOMPARE(items.open(), NoError);
        const QStringList types{QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                QStringLiteral("Gamma")};
        for (int i = 0; i < 30; ++i) {
            items.buffer().clear();
            items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"),
                                    QStringLiteral("ID%1").arg(i, 3, 10, QLatin1Char('0')));
            items.buffer().setValue(QStringLiteral("NET:TYPE"), types[i % 3]);
            items.buffer().setValue(QStringLiteral("NET:TITLE"),
                                    QStringLiteral("Title %1").arg(i, 2, 10, QLatin1Char('0')));
            QCOMPARE(items.add(), NoError);
        }
        items.close();
        BrowseDecl d;
        d.procedure = QStringLiteral("TESTITEMS");
        d.file = QStringLiteral("NETADDR");
        d.format = QStringLiteral("53L|M~ID~@s10@100L|M~Category~@s100@");
        d.columnFields = {QStringLiteral("NET:NETADDR_ID"), QStringLiteral("NET:TYPE")};
        d.sorts = {{QStringLiteral("ID"), QStringLiteral("NET:NetAddrIDKey")},
                   {QStringLiteral("Category"),
                    QStringLiteral("NET:TYPEKEY"),
                    QStringLiteral("UPPER(NET:TYPE) = UPPER(BRW1::Sort2:Reset:WEB:TYPE)"),
                    LocatorKind::None,
                    {},
                    ThumbMode::Fixed,
                    BrowseRange{QStringLiteral("NET:TYPE"), QStringLiteral("WEB:TYPE"),
                                QStringLiteral("BRW1::Sort2:Reset:WEB:TYPE")}}};
        Browse b(d, 4);
        KeyedFile* web = b.context.file(QStringLiteral("WEBTYPES"));
        web->buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("Beta"));
        QVERIFY(b.start());
        QCOMPARE(b.shown().front(), QStringLiteral("ID000"));
        b.engine.tabSelected(1);
        QCOMPARE(b.shown(1), QStringList(4, QStringLiteral("Beta")));
        QCOMPARE(b.engine.boundValue(QStringLiteral("BRW1::Sort2:Reset:WEB:TYPE")).toString(),
                 QStringLiteral("Beta"));
        b.engine.scroll(ListEvent::ToBottom);
        QCOMPARE(b.highlighted(), QStringLiteral("ID028"));
        // Another category chosen: the list refills from the start of the range.
        web->buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("gamma"));
        b.engine.tabSelected(1);
        QCOMPARE(b.shown(), (QStringList{QStringLiteral("ID002"), QStringLiteral("ID005"),
                                         QStringLiteral("ID008"), QStringLiteral("ID011")}));
        QCOMPARE(b.highlighted(), QStringLiteral("ID002"));
        // An insert on the range tab primes the category shown.
        QString primed;
        b.form.onCall = [&](int) {
            primed = b.engine.file().buffer().value(QStringLiteral("NET:TYPE")).toString();
            return FormResult{2, 0};
        };
        QCoro::waitFor(b.engine.insertRecord());
        QCOMPARE(primed, QStringLiteral("gamma"));
        // An empty range: empty list, Change and Delete disabled.
        web->buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("Delta"));
        b.engine.tabSelected(1);
        QVERIFY(b.engine.queue().empty());
        QVERIFY(!b.engine.changeEnabled());
        QVERIFY(b.shownMessages().isEmpty());
    }

    void numericLocatorOnADateKey()
    {
        KeyedFile items(*Dictionary::file(QStringLiteral("NETADDR")));
        items.removeFile();
        QCOMPARE(items.create(), NoError);
        QCOMPARE(items.open(), NoError);
        for (int i = 0; i < 10; ++i) {
            items.buffer().clear();
            items.buffer().setValue(QStringLiteral("NET:NETADDR_ID"), QString::number(i));
            items.buffer().setValue(QStringLiteral("NET:FOLLOW_UP_DATE"), 70000 + i * 100);
            QCOMPARE(items.add(), NoError);
        }
        items.close();
        BrowseDecl d;
        d.file = QStringLiteral("NETADDR");
        d.format = QStringLiteral("53L|M~ID~@s10@61L|M~Follow-Up Date~@d6@");
        d.columnFields = {QStringLiteral("NET:NETADDR_ID"), QStringLiteral("NET:FOLLOW_UP_DATE")};
        d.sorts = {{QStringLiteral("Follow-Up"), QStringLiteral("NET:FOLLOWUPDATEKEY")}};
        Browse b(d, 3);
        QVERIFY(b.start());
        for (QChar c : QStringLiteral("70450"))
            b.engine.key(ListKey::Character, c);
        QCOMPARE(b.highlighted(), QStringLiteral("5"));
    }

    void stepTable()
    {
        const QStringList e =
            buildStepEntries(QStringLiteral("Aardvark"), QStringLiteral("Zebra"), 10);
        QCOMPARE(e.size(), 100);
        QCOMPARE(e.front(), QStringLiteral("AARD"));
        QCOMPARE(e.back(), QStringLiteral("ZEBR"));
        for (int i = 1; i < e.size(); ++i)
            QVERIFY2(e[i - 1] <= e[i], qPrintable(e[i - 1] + u'/' + e[i]));
        // A common prefix is kept; a short high bound is padded with the last letter.
        const QStringList p = buildStepEntries(QStringLiteral("HOME A"), QStringLiteral("HOME"), 8);
        QVERIFY(p.front().startsWith(QStringLiteral("HOME")));
        QCOMPARE(p.back(), QStringLiteral("HOME") + QString(4, stepAlphabet().back()));
        QVERIFY(stepAlphabet().startsWith(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")));
        QVERIFY(!stepAlphabet().contains(u'1'));

        // The proportional thumb follows the highlighted key and a drag locates.
        QStringList names;
        for (char c = 'A'; c <= 'Z'; ++c)
            names << QString(QChar(c)) + QStringLiteral("name");
        makeCategories(names);
        BrowseDecl d = categoriesDecl();
        d.sorts[0].thumb = ThumbMode::Proportional;
        Browse b(d, 4);
        QVERIFY(b.start());
        QCOMPARE(b.engine.stepTable(1).size(), 100);
        QVERIFY(b.engine.thumb() <= 2);
        b.engine.thumbDragged(50);
        QVERIFY2(b.highlighted() >= QStringLiteral("L") && b.highlighted() < QStringLiteral("O"),
                 qPrintable(b.highlighted()));
        QVERIFY(b.engine.thumb() > 40 && b.engine.thumb() < 60);
        b.engine.thumbDragged(100);
        QCOMPARE(b.highlighted(), QStringLiteral("Zname"));
        const QStringList steps = b.engine.stepTable(1);
        b.engine.close();

        // Another browse of the unchanged file has the same table; after a
        // record is added beyond the last key (by anyone) the table follows.
        {
            Browse again(d, 4);
            QVERIFY(again.start());
            QCOMPARE(again.engine.stepTable(1), steps);
        }
        {
            KeyedFile f(*Dictionary::file(QStringLiteral("WEBTYPES")));
            QCOMPARE(f.open(), NoError);
            f.buffer().clear();
            f.buffer().setValue(QStringLiteral("WEB:TYPE"), QStringLiteral("ZZZZ"));
            QCOMPARE(f.add(), NoError);
        }
        Browse later(d, 4);
        QVERIFY(later.start());
        QCOMPARE(later.engine.stepTable(1).size(), 100);
        QCOMPARE(later.engine.stepTable(1).back(), QStringLiteral("ZZZZ"));
        QVERIFY(later.engine.stepTable(1) != steps);
    }

    void filtersAsWrittenAndMessage36()
    {
        makeNumbered(3);
        BrowseDecl d = categoriesDecl();
        d.sorts[0].filter = QStringLiteral("UPPER(WEB:TYPE = ");
        {
            Browse b(d);
            QVERIFY(b.start());
            QCOMPARE(b.shownMessages(), QList<Message>{Message::ViewOpenError});
            QCOMPARE(b.presenter.shown().value(0).caption, QStringLiteral("View Open Error"));
            QCOMPARE(b.shown().size(), 3);
        }
        d.sorts[0].filter = QStringLiteral("UPPER(WEB:TYPE) <> 'T002'");
        Browse b(d);
        QVERIFY(b.start());
        QVERIFY(b.shownMessages().isEmpty());
        QCOMPARE(b.shown(), (QStringList{cat(1), cat(3)}));
    }

    void statusBarAndToolbar()
    {
        makeNumbered(3);
        QCOMPARE(browseWeekdayName(4), QStringLiteral("Thursday")); // 1 January 1801
        QCOMPARE(browseWeekdayName(3), QStringLiteral("Wednesday"));
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        QVERIFY(b.engine.statusText(1).contains(QStringLiteral(", ")));
        QVERIFY(!b.engine.statusText(2).isEmpty());
        QCOMPARE(b.engine.timerInterval(), 100);
        QCOMPARE(b.engine.toolbarMode(), 2);
        for (const ToolbarButtonState& s : b.engine.toolbarStates()) {
            if (s.id == 2000)
                QCOMPARE(s.tooltip, QStringLiteral("Insert a new Record"));
            if (s.id >= 2004 && s.id <= 2010)
                QVERIFY(s.enabled);
            if (s.id == 2003 || s.id == 2011)
                QVERIFY(!s.enabled);
        }
        b.engine.toolbarPressed(2004);
        QCOMPARE(b.highlighted(), cat(3));
        b.engine.toolbarPressed(2009);
        QCOMPARE(b.highlighted(), cat(2));
    }

    void filesGoThroughTheCountedOpen()
    {
        makeNumbered(3);
        BrowseDecl d;
        d.file = QStringLiteral("NETADDR");
        d.format = QStringLiteral("53L|M~ID~@s10@");
        d.columnFields = {QStringLiteral("NET:NETADDR_ID")};
        d.sorts = {{QStringLiteral("Category"),
                    QStringLiteral("NET:TYPEKEY"),
                    {},
                    LocatorKind::None,
                    {},
                    ThumbMode::Fixed,
                    BrowseRange{QStringLiteral("NET:TYPE"), QStringLiteral("WEB:TYPE"),
                                QStringLiteral("BRW1::Sort1:Reset:WEB:TYPE")}}};
        QFile::remove(KeyedFile::pathFor(QStringLiteral("NETADDR")));
        QFile::remove(KeyedFile::pathFor(QStringLiteral("WEBTYPES")));
        Browse b(d);
        // A missing file is made empty on the way. The range's file is left
        // to its lookup: the list reads only its buffer, and opens (or makes)
        // nothing of it.
        QVERIFY(b.start());
        QCOMPARE(b.opener.usage(QStringLiteral("NETADDR")), 1);
        QCOMPARE(b.opener.usage(QStringLiteral("WEBTYPES")), 0);
        QVERIFY(QFile::exists(KeyedFile::pathFor(QStringLiteral("NETADDR"))));
        QVERIFY(!QFile::exists(KeyedFile::pathFor(QStringLiteral("WEBTYPES"))));
        QVERIFY(b.presenter.shown().isEmpty());
        b.engine.close();
        QCOMPARE(b.opener.usage(QStringLiteral("NETADDR")), 0);
        QCOMPARE(b.opener.usage(QStringLiteral("WEBTYPES")), 0);
        QVERIFY(!b.engine.file().isOpen());
    }

    void newSelectionsArePosted()
    {
        makeNumbered(20);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        // Typing posts one new selection, however many keys come before it arrives.
        b.engine.key(ListKey::Character, u't');
        b.engine.key(ListKey::Character, u'0');
        QCOMPARE(b.host.posted, 1);
        QVERIFY(b.engine.selectionPosted());
        // When it arrives it takes the row the list highlights.
        b.list.selected = 3;
        b.engine.selectionEvent();
        QVERIFY(!b.engine.selectionPosted());
        QCOMPARE(b.engine.currentRow(), 3);
        QCOMPARE(b.engine.file().buffer().value(QStringLiteral("WEB:TYPE")).toString(), cat(3));
        // A cancelled form posts one too.
        b.form.onCall = [](int) { return FormResult{2, 0}; };
        QCoro::waitFor(b.engine.changeRecord());
        QCOMPARE(b.host.posted, 2);
    }

    void destroyedWhileItsFormRuns()
    {
        makeNumbered(5);
        Browse b(categoriesDecl());
        QVERIFY(b.start());
        Gate gate;
        b.form.gate = &gate;
        b.form.onCall = [](int) { return FormResult{1, 2008}; };
        auto task = b.engine.changeRecord();
        QVERIFY(gate.waiting);
        // The window goes away while the form is open; the form returns later.
        b.owned.reset();
        const int changes = b.host.changes;
        const BrowseQueue shownBefore = b.list.rows;
        gate.open();
        QVERIFY(task.isReady());
        QCOMPARE(b.form.requests.size(), 1); // no further call on a next record
        QCOMPARE(b.host.changes, changes);
        QCOMPARE(b.host.posted, 0);
        QCOMPARE(b.list.rows.size(), shownBefore.size());
    }
};

QTEST_GUILESS_MAIN(TestBrowseEngine)
#include "test_browse_engine.moc"
