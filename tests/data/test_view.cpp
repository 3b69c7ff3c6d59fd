// Views: a key order restricted by a filter and by a seek on the key's first components.
#include "sample_files.h"

#include "data/view.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;
using namespace koral::test;

class TestView : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    KeyedFile* m_file = nullptr;

    QStringList ids(View& v, bool forward = true)
    {
        QStringList out;
        while ((forward ? v.next() : v.previous()) == NoError)
            out << m_file->buffer().text(0);
        return out;
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(m_dir.path());
        m_file = new KeyedFile(titlesFile());
        QCOMPARE(m_file->create(), NoError);
        QCOMPARE(m_file->open(), NoError);
        // Owners a, B, c with dates; IDs tell them apart.
        const struct
        {
            const char* id;
            const char* owner;
            int date;
        } rows[] = {
            {"1", "a", 30}, {"2", "B", 10}, {"3", "A", 20}, {"4", "c", 5},
            {"5", "b", 10}, {"6", "a", 10}, {"7", "b", 40},
        };
        for (const auto& r : rows) {
            m_file->buffer().clear();
            m_file->buffer().setText(0, QLatin1String(r.id));
            m_file->buffer().setText(1, QLatin1String(r.owner));
            m_file->buffer().setLong(3, r.date);
            QCOMPARE(m_file->add(), NoError);
        }
    }
    void cleanupTestCase() { delete m_file; }

    void seekKeepsToTheFirstComponents()
    {
        View v(*m_file, QStringLiteral("OWNERKEY"));
        v.setSeek({QStringLiteral("B")}); // compares as keys do: b and B alike
        QCOMPARE(v.set(), NoError);
        QCOMPARE(ids(v), (QStringList{"2", "5", "7"}));
        QCOMPARE(m_file->buffer().text(0), QStringLiteral("7")); // unchanged at the end
        QCOMPARE(v.set(), NoError);
        QCOMPARE(ids(v, false), (QStringList{"7", "5", "2"}));
        v.setSeek({QStringLiteral("zz")});
        QCOMPARE(v.set(), NoError);
        QCOMPARE(v.next(), RecordNotAvailable);
    }

    void filterPassesOverRejectedRecordsAndKeepsItsPlace()
    {
        View v(*m_file, QStringLiteral("OWNERKEY"));
        v.setFilter([this] { return m_file->buffer().longValue(3) >= 20; });
        QCOMPARE(v.set(), NoError);
        QCOMPARE(ids(v), (QStringList{"3", "1", "7"}));
        // After the end, previous reads the one before the last accepted.
        QCOMPARE(v.previous(), NoError);
        QCOMPARE(m_file->buffer().text(0), QStringLiteral("1"));
        // A filter nothing passes: 33 both ways, the buffer as it was.
        v.setFilter([] { return false; });
        m_file->buffer().setText(0, QStringLiteral("keep"));
        QCOMPARE(v.set(), NoError);
        QCOMPARE(v.next(), RecordNotAvailable);
        QCOMPARE(v.previous(), RecordNotAvailable);
        QCOMPARE(m_file->buffer().text(0), QStringLiteral("keep"));
    }

    void filterAsWritten_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<bool>("seeks");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("upper equality on the first component seeks")
            << "OWNERKEY"
            << "UPPER(TIT:OWNER) = UPPER(BRW1::Sort1:Reset:TIT:OWNER)"
            << "b" << true << QStringList{"2", "5", "7"};
        QTest::newRow("reversed sides") << "OWNERKEY"
                                        << "UPPER(BRW1::Sort1:Reset:TIT:OWNER) = UPPER(TIT:OWNER)"
                                        << "A" << true << QStringList{"6", "3", "1"};
        QTest::newRow("other key scans") << "IdKey"
                                         << "UPPER(TIT:OWNER) = UPPER(BRW1::Sort1:Reset:TIT:OWNER)"
                                         << "b" << false << QStringList{"2", "5", "7"};
        QTest::newRow("seek and a further term")
            << "OWNERKEY"
            << "UPPER(TIT:OWNER) = UPPER(BRW1::Sort1:Reset:TIT:OWNER) AND TIT:DATE > 10"
            << "b" << true << QStringList{"7"};
        QTest::newRow("no match") << "OWNERKEY"
                                  << "UPPER(TIT:OWNER) = UPPER(BRW1::Sort1:Reset:TIT:OWNER)"
                                  << "zz" << true << QStringList{};
        QTest::newRow("empty filter")
            << "OWNERKEY"
            << ""
            << "" << false << QStringList{"6", "3", "1", "2", "5", "7", "4"};
    }
    void filterAsWritten()
    {
        QFETCH(QString, key);
        QFETCH(QString, filter);
        QFETCH(QString, bound);
        QFETCH(bool, seeks);
        QFETCH(QStringList, expected);
        Bindings bindings;
        bindings.bind(QStringLiteral("BRW1::Sort1:Reset:TIT:OWNER"), bound);
        View v(*m_file, key);
        QString error;
        QVERIFY2(v.setFilter(filter, &bindings, &error), qPrintable(error));
        QCOMPARE(v.seeksByFilter(), seeks);
        QCOMPARE(v.set(), NoError);
        QCOMPARE(ids(v), expected);
    }

    // The seek in the key and the filter's UPPER must agree on every letter,
    // or the list drops records that the filter accepts.
    void seekFindsWhatTheUpperCasedFilterAccepts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("bound");
        QTest::newRow("seek, capital bound") << "OWNERKEY"
                                             << "STRASSE";
        QTest::newRow("seek, sharp s bound") << "OWNERKEY"
                                             << "straße";
        QTest::newRow("seek, capital sharp s") << "OWNERKEY"
                                               << "STRAẞE";
        QTest::newRow("scan") << "IdKey"
                              << "STRASSE";
    }
    void seekFindsWhatTheUpperCasedFilterAccepts()
    {
        QFETCH(QString, key);
        QFETCH(QString, bound);
        KeyedFile streets(titlesFile(), QStringLiteral("STREETS"));
        if (streets.open() != NoError) {
            QCOMPARE(streets.create(), NoError);
            QCOMPARE(streets.open(), NoError);
            int id = 0;
            for (const char* owner : {"Straße", "STRASSE", "Strase", "strasse", "Strassen"}) {
                streets.buffer().clear();
                streets.buffer().setText(0, QString::number(++id));
                streets.buffer().setText(1, QString::fromUtf8(owner));
                QCOMPARE(streets.add(), NoError);
            }
        }
        Bindings bindings;
        bindings.bind(QStringLiteral("X"), bound);
        View v(streets, key);
        QVERIFY(v.setFilter(QStringLiteral("UPPER(TIT:OWNER) = UPPER(X)"), &bindings));
        QCOMPARE(v.seeksByFilter(), key == u"OWNERKEY");
        QCOMPARE(v.set(), NoError);
        QStringList found;
        while (v.next() == NoError)
            found << streets.buffer().text(0);
        found.sort();
        QCOMPARE(found, (QStringList{"1", "2", "4"}));
    }

    void filterThatDoesNotParse()
    {
        View v(*m_file, QStringLiteral("OWNERKEY"));
        QString error;
        QVERIFY(!v.setFilter(QStringLiteral("UPPER(TIT:OWNER = "), nullptr, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(v.set(), NoError);
        QCOMPARE(ids(v).size(), 7); // no filter is left behind
    }

    void seekAndFilterTogetherWithReset()
    {
        View v(*m_file, QStringLiteral("OWNERKEY"));
        v.setSeek({QStringLiteral("a")});
        v.setFilter([this] { return m_file->buffer().longValue(3) != 20; });
        m_file->buffer().setText(1, QStringLiteral("a"));
        m_file->buffer().setLong(3, 15);
        QCOMPARE(v.setFromBuffer(), NoError);
        QCOMPARE(ids(v), (QStringList{"1"}));
        QCOMPARE(v.set(), NoError);
        QCOMPARE(v.next(), NoError);
        const Position p = v.position();
        QCOMPARE(m_file->buffer().text(0), QStringLiteral("6"));
        QCOMPARE(v.next(), NoError);
        QCOMPARE(v.reset(p), NoError);
        QCOMPARE(ids(v), (QStringList{"6", "1"}));
    }
};

QTEST_GUILESS_MAIN(TestView)
#include "test_view.moc"
