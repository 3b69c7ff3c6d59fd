// What a report reads: the joined view of categories, sites, pages and
// downloaded files over a small catalogue, its order and filter, the stack of
// saved buffers, the bound names and the access details behind asterisks.
#include "../data/catalog_fixture.h"

#include "data/counted_open.h"
#include "data/field_cipher.h"
#include "data/message_presenter.h"
#include "data/standard_messages.h"
#include "report/report_bindings.h"
#include "report/report_dictionary.h"
#include "report/report_view.h"
#include "report_view_fixture.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

namespace {

QString valueOf(const ExpressionScope& scope, const char* name)
{
    return scope.lookup(QLatin1String(name)).value_or(QVariant()).toString();
}

// The current record as category/site/page title/file.
QString record(const ExpressionScope& scope)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(valueOf(scope, "WEB:TYPE"), valueOf(scope, "NET:NETADDR_ID"),
             valueOf(scope, "WEB1:TITLE"), valueOf(scope, "NET1:NETFILE_ID"));
}

QStringList readAll(ReportView& view)
{
    QStringList out;
    ErrorCode rc;
    while ((rc = view.nextRecord()) == NoError)
        out << record(view.scope());
    if (rc != RecordNotAvailable)
        out << QStringLiteral("error %1: %2").arg(codeNumber(rc)).arg(view.errorText());
    return out;
}

} // namespace

class TestReportView : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_saved;
    ReportViewFiles m_files;
    QByteArray m_key; // the access details' key the fixture is written with

    // The catalogue in the order the view reads it.
    const QStringList m_joined = {
        "Alpha/S1/Page one/F1", "Alpha/S1/Page one/F2",
        "Alpha/S1/Page two/",   "Alpha/S2/Page three/F3",
        "Alpha/S2/No id/",      "Beta///",
        "Gamma/S3//",           "(No category)/S5//",
        "(No category)/S4//",
    };

private slots:
    void initTestCase()
    {
        m_saved = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_key = FieldCipher::newKey();
        FieldCipher::setKey(m_key);
        DataContext ctx(Edition::Full);
        for (const char* label : {"WEBTYPES", "NETADDR", "WEBPAGES", "NETFILES"})
            QCOMPARE(ctx.file(QLatin1String(label))->create(), NoError);
        // Categories come in key order whatever their order of adding.
        for (const char* type : {"Gamma", "Alpha", "Beta"})
            QCOMPARE(addRecord(ctx, "WEBTYPES", {{"WEB:TYPE", type}}), NoError);
        QCOMPARE(addRecord(ctx, "NETADDR",
                           {{"NET:NETADDR_ID", "S1"},
                            {"NET:TYPE", "Alpha"},
                            {"NET:TITLE", "Zeta site"},
                            {"NET:USER_ID", "someone"},
                            {"NET:PASSWORD", "secret1"},
                            {"NET:USERDEF07", "10.25"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETADDR",
                           {{"NET:NETADDR_ID", "S2"},
                            {"NET:TYPE", "alpha"}, // keys compare without letter case
                            {"NET:TITLE", "Able site"},
                            {"NET:USERDEF07", "9.5"}}),
                 NoError);
        QCOMPARE(
            addRecord(
                ctx, "NETADDR",
                {{"NET:NETADDR_ID", "S3"}, {"NET:TYPE", "Gamma"}, {"NET:TITLE", "Gamma site"}}),
            NoError);
        // A site of a category that does not exist, and one of none: both
        // follow every category, under "(No category)".
        QCOMPARE(addRecord(ctx, "NETADDR", {{"NET:NETADDR_ID", "S4"}, {"NET:TYPE", "Nowhere"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETADDR", {{"NET:NETADDR_ID", "S5"}}), NoError);
        QCOMPARE(addRecord(ctx, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P1"},
                            {"WEB1:NETADDR_ID", "S1"},
                            {"WEB1:TITLE", "Page one"},
                            {"WEB1:NOTE", "A long note"}}),
                 NoError);
        QCOMPARE(
            addRecord(
                ctx, "WEBPAGES",
                {{"WEB1:WEBPAGE_ID", "P2"}, {"WEB1:NETADDR_ID", "S1"}, {"WEB1:TITLE", "Page two"}}),
            NoError);
        QCOMPARE(addRecord(ctx, "WEBPAGES",
                           {{"WEB1:WEBPAGE_ID", "P3"},
                            {"WEB1:NETADDR_ID", "S2"},
                            {"WEB1:TITLE", "Page three"},
                            {"WEB1:PASSWORD", "pw"}}),
                 NoError);
        // A page without an identifier: the files of no page are not its files.
        QCOMPARE(addRecord(ctx, "WEBPAGES", {{"WEB1:NETADDR_ID", "S2"}, {"WEB1:TITLE", "No id"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F2"}, {"NET1:WEBPAGE_ID", "p1"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F1"}, {"NET1:WEBPAGE_ID", "P1"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F3"}, {"NET1:WEBPAGE_ID", "P3"}}),
                 NoError);
        QCOMPARE(addRecord(ctx, "NETFILES", {{"NET1:NETFILE_ID", "F4"}, {"NET1:NETADDR_ID", "S2"}}),
                 NoError);
    }

    void init() { m_files.setUp(); }

    void cleanup()
    {
        m_files.view.reset();
        QCOMPARE(m_files.opener->usage(QStringLiteral("NETFILES")), 0);
        m_files.tearDown();
    }

    void cleanupTestCase() { QDir::setCurrent(m_saved); }

    // Within a level records come in their key's order (equal keys as added):
    // F2 was added before F1 under the same page.
    void joinGivesEveryLevelEvenWhenEmpty()
    {
        QCOMPARE(m_files.opener->usage(QStringLiteral("WEBTYPES")), 1);
        QCOMPARE(m_files.view->recordsToProcess(), 4);
        QString error;
        QCOMPARE(m_files.view->openView({}, {}, &error), NoError);
        QStringList expected = m_joined;
        expected.swapItemsAt(0, 1);
        QCOMPARE(readAll(*m_files.view), expected);
        // Past the end it stays at the end; opened again it starts again.
        QCOMPARE(m_files.view->nextRecord(), RecordNotAvailable);
        QCOMPARE(m_files.view->openView({}, {}, &error), NoError);
        QCOMPARE(readAll(*m_files.view).size(), expected.size());
        m_files.view->closeView();
        QCOMPARE(m_files.view->nextRecord(), RecordNotAvailable);
    }

    void sortAndFilter_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("filter only") << ""
                                     << "NET1:NETFILE_ID <> ''"
                                     << QStringList{"Alpha/S1/Page one/F2", "Alpha/S1/Page one/F1",
                                                    "Alpha/S2/Page three/F3"};
        QTest::newRow("descending, then ascending, ties in view order")
            << "UPPER(NET:TITLE), -NET1:NETFILE_ID"
            << "" << QStringList{"Beta///",
                                 "(No category)/S5//",
                                 "(No category)/S4//",
                                 "Alpha/S2/Page three/F3",
                                 "Alpha/S2/No id/",
                                 "Gamma/S3//",
                                 "Alpha/S1/Page one/F2",
                                 "Alpha/S1/Page one/F1",
                                 "Alpha/S1/Page two/"};
        QTest::newRow("sort and filter")
            << "-NET1:NETFILE_ID"
            << "NET1:NETFILE_ID <> '' AND WEB:TYPE = 'Alpha'"
            << QStringList{"Alpha/S2/Page three/F3", "Alpha/S1/Page one/F2",
                           "Alpha/S1/Page one/F1"};
        QTest::newRow("amounts sort as numbers")
            << "NET:USERDEF07, NET1:NETFILE_ID"
            << "NET:USERDEF07 > 0 AND WEB1:TITLE <> 'No id'"
            << QStringList{"Alpha/S2/Page three/F3", "Alpha/S1/Page two/", "Alpha/S1/Page one/F1",
                           "Alpha/S1/Page one/F2"};
        QTest::newRow("commas inside calls and texts")
            << "SUB(WEB1:TITLE, 1, 4) , '+,-'"
            << "WEB1:TITLE <> ''"
            << QStringList{"Alpha/S2/No id/", "Alpha/S1/Page one/F2", "Alpha/S1/Page one/F1",
                           "Alpha/S1/Page two/", "Alpha/S2/Page three/F3"};
        QTest::newRow("nothing passes") << "NET:TITLE"
                                        << "1 = 0" << QStringList{};
    }

    void sortAndFilter()
    {
        QFETCH(QString, sort);
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        QString error;
        QCOMPARE(m_files.view->openView(sort, filter, &error), NoError);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readAll(*m_files.view), expected);
    }

    void badExpressionsAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("reason");
        QTest::newRow("filter does not parse") << ""
                                               << "NET:TITLE = "
                                               << "Filter: ";
        QTest::newRow("filter names another file") << ""
                                                   << "EMA:EMAIL_ID = ''"
                                                   << "EMA:EMAIL_ID";
        QTest::newRow("filter names nothing") << ""
                                              << "NOTHING > 1"
                                              << "NOTHING";
        QTest::newRow("sort does not parse") << "UPPER(NET:TITLE"
                                             << ""
                                             << "Sort term 1";
        QTest::newRow("empty sort term") << "NET:TITLE,,WEB:TYPE"
                                         << ""
                                         << "Sort term 2 is empty";
        QTest::newRow("lone minus") << "NET:TITLE, -"
                                    << ""
                                    << "Sort term 2 is empty";
        QTest::newRow("sort names nothing") << "NET:TITEL"
                                            << ""
                                            << "NET:TITEL";
    }

    void badExpressionsAreRefusedWithTheirReason()
    {
        QFETCH(QString, sort);
        QFETCH(QString, filter);
        QFETCH(QString, reason);
        QString error;
        QCOMPARE(m_files.view->openView(sort, filter, &error), ReportExpressionError);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(m_files.view->nextRecord(), RecordNotAvailable);
    }

    void valuesThatCannotBeEvaluatedStopTheRead()
    {
        QString error;
        QCOMPARE(m_files.view->openView({}, QStringLiteral("NET:USERDEF07 / 0 > 1"), &error),
                 NoError);
        QCOMPARE(m_files.view->nextRecord(), ReportExpressionError);
        QVERIFY2(m_files.view->errorText().contains(QLatin1String("zero")),
                 qPrintable(m_files.view->errorText()));
        QCOMPARE(m_files.view->openView(QStringLiteral("1 / NET:USERDEF07"), {}, &error),
                 ReportExpressionError);
        QVERIFY2(error.contains(QLatin1String("zero")), qPrintable(error));
    }

    // Whatever the stack put into the buffers, the view reads on from the
    // record it read last; sorted or not.
    void stackKeepsTwoCopies_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::newRow("view order") << "";
        QTest::newRow("sorted") << "-WEB:TYPE, NET1:NETFILE_ID";
    }

    void stackKeepsTwoCopies()
    {
        QFETCH(QString, sort);
        QString error;
        QCOMPARE(m_files.view->openView(sort, {}, &error), NoError);
        const QStringList plain = readAll(*m_files.view);
        QCOMPARE(m_files.view->openView(sort, {}, &error), NoError);
        const ExpressionScope& s = m_files.view->scope();
        // After each record: save, check both copies, and leave the older one
        // in the buffers when reading on.
        QStringList read;
        while (m_files.view->nextRecord() == NoError) {
            read << record(s);
            m_files.view->saveBuffers();
            if (read.size() < 2)
                continue;
            m_files.view->restoreSecond();
            QCOMPARE(record(s), read[read.size() - 2]);
            m_files.view->restoreFirst();
            QCOMPARE(record(s), read.last());
            m_files.view->restoreSecond();
        }
        QCOMPARE(read, plain);
        QCOMPARE(read.size(), m_joined.size());
    }

    void accessDetailsReadAsAsterisks()
    {
        QString error;
        // A filter sees what the report sees.
        QCOMPARE(m_files.view->openView({}, QStringLiteral("NET:PASSWORD = 'secret1'"), &error),
                 NoError);
        QCOMPARE(m_files.view->nextRecord(), RecordNotAvailable);
        QCOMPARE(m_files.view->openView({}, {}, &error), NoError);
        QStringList seen;
        while (m_files.view->nextRecord() == NoError)
            seen << QStringLiteral("%1:%2:%3:%4")
                        .arg(valueOf(m_files.view->scope(), "NET:NETADDR_ID"),
                             valueOf(m_files.view->scope(), "NET:USER_ID"),
                             valueOf(m_files.view->scope(), "NET:PASSWORD"),
                             valueOf(m_files.view->scope(), "WEB1:PASSWORD"));
        QCOMPARE(seen, (QStringList{"S1:someone:********:", "S1:someone:********:",
                                    "S1:someone:********:", "S2:::********",
                                    "S2:::", ":::", "S3:::", "S5:::", "S4:::"}));
        // A value that cannot be opened (no key, another key) is still held:
        // asterisks.
        for (bool otherKey : {false, true}) {
            if (otherKey)
                FieldCipher::setKey(FieldCipher::newKey());
            else
                FieldCipher::clearKey();
            QCOMPARE(m_files.view->openView({}, QStringLiteral("NET:NETADDR_ID = 'S1'"), &error),
                     NoError);
            QCOMPARE(m_files.view->nextRecord(), NoError);
            QCOMPARE(valueOf(m_files.view->scope(), "NET:PASSWORD"), QStringLiteral("********"));
            QCOMPARE(valueOf(m_files.view->scope(), "NET:USER_ID"), QStringLiteral("someone"));
        }
        FieldCipher::setKey(m_key);
    }

    // Every field and memo of the four files, as the dictionary names them,
    // with its type and size; the bindings' frame goes when they end.
    void everyFieldIsBoundWithItsTypeAndSize()
    {
        QSet<QString> bound;
        for (const ReportBoundName& n : ReportBindings::names())
            bound << n.name;
        QSet<QString> offered;
        DictionaryTree tree;
        QVERIFY(parseDictionary(internetDictionary(), &tree));
        for (const DictionaryFile& f : tree.groups[0].files)
            for (const DictionaryField& d : f.fields)
                offered << d.name;
        QCOMPARE(bound, offered);
        QCOMPARE(bound.size(), int(ReportBindings::names().size()));

        using T = ReportBoundName::Type;
        const struct
        {
            const char* name;
            T type;
            int size;
            int places;
            bool memo;
        } cases[] = {
            {"NET:TITLE", T::String, 200, 0, false},
            {"net1:file_name", T::String, 200, 0, false},
            {"NET:NOTE", T::String, 60000, 0, true},
            {"WEB:NOTE", T::String, 10000, 0, true},
            {"NET:URL", T::String, 1000, 0, true},
            {"WEB1:DATE_ENTERED", T::Long, 4, 0, false},
            {"NET:USERDEF05", T::Long, 4, 0, false},
            {"NET:USERDEF07", T::Decimal, 6, 4, false},
            {"NET:USERDEF08", T::Decimal, 6, 4, false},
        };
        for (const auto& c : cases) {
            const ReportBoundName* n = ReportBindings::find(QLatin1String(c.name));
            QVERIFY2(n, c.name);
            QCOMPARE(n->type, c.type);
            QCOMPARE(n->size, c.size);
            QCOMPARE(n->places, c.places);
            QCOMPARE(n->memo, c.memo);
        }
        QVERIFY(!ReportBindings::find(QStringLiteral("EMA:EMAIL_ID")));

        // Bound onto a scope of the caller's: values follow the buffers.
        Bindings bindings;
        bindings.bind(QStringLiteral("NET:TITLE"), QStringLiteral("outer"));
        {
            ReportBindings names(bindings, ReportBindings::buffersOf(*m_files.context));
            QCOMPARE(bindings.depth(), 2);
            KeyedFile* net = m_files.context->file(QStringLiteral("NETADDR"));
            net->buffer().setValue(QStringLiteral("NET:TITLE"), QStringLiteral("Inner"));
            net->buffer().setValue(QStringLiteral("NET:USERDEF07"), QStringLiteral("1.5"));
            QCOMPARE(valueOf(bindings, "net:title"), QStringLiteral("Inner"));
            QCOMPARE(bindings.lookup(QStringLiteral("NET:USERDEF07"))->toDouble(), 1.5);
            QCOMPARE(bindings.lookup(QStringLiteral("NET:DATE_ENTERED"))->toInt(), 0);
        }
        QCOMPARE(bindings.depth(), 1);
        QCOMPARE(valueOf(bindings, "NET:TITLE"), QStringLiteral("outer"));
    }
};

QTEST_GUILESS_MAIN(TestReportView)
#include "test_report_view.moc"
