// Decimal fields in a real file: a filter that equates a decimal key field
// finds every record it accepts, whatever form its number takes.
#include "data/view.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;

class TestDecimalFields : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    KeyedFile* m_file = nullptr;

private slots:
    void initTestCase()
    {
        QDir::setCurrent(m_dir.path());
        m_file = new KeyedFile(*Dictionary::file(QStringLiteral("INCOME")));
        QCOMPARE(m_file->create(), NoError);
        QCOMPARE(m_file->open(), NoError);
        const char* amounts[] = {"1000000", "0", "5.5", "1000000.00", "-0.25"};
        int id = 0;
        for (const char* amount : amounts) {
            RecordBuffer& b = m_file->buffer();
            b.clear();
            QVERIFY(b.setValue(QStringLiteral("INC:INCOME_ID"), QString::number(++id)));
            QVERIFY(b.setValue(QStringLiteral("INC:AMOUNT"), QString::fromLatin1(amount)));
            QCOMPARE(m_file->add(), NoError);
        }
    }
    void cleanupTestCase() { delete m_file; }

    void filterOnADecimalKey_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariant>("bound"); // the value of the name X, when bound
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("whole constant")
            << "INC:AMOUNT = 1000000" << QVariant() << QStringList{"1", "4"};
        // A double of a million reads "1e+06" as text.
        QTest::newRow("real constant")
            << "INC:AMOUNT = 1000000.0" << QVariant() << QStringList{"1", "4"};
        QTest::newRow("bound double") << "INC:AMOUNT = X" << QVariant(1e6) << QStringList{"1", "4"};
        QTest::newRow("bound text")
            << "INC:AMOUNT = X" << QVariant(QStringLiteral("5.50")) << QStringList{"3"};
        QTest::newRow("negative") << "INC:AMOUNT = X" << QVariant(-0.25) << QStringList{"5"};
        // Beyond DECIMAL(11,2): no record holds it, and none with 0 may stand in.
        QTest::newRow("out of range") << "INC:AMOUNT = X" << QVariant(1e15) << QStringList{};
        QTest::newRow("not a number")
            << "INC:AMOUNT = X" << QVariant(QStringLiteral("0x")) << QStringList{};
    }
    void filterOnADecimalKey()
    {
        QFETCH(QString, filter);
        QFETCH(QVariant, bound);
        QFETCH(QStringList, ids);
        Bindings bindings;
        if (bound.isValid())
            bindings.bind(QStringLiteral("X"), bound);
        View v(*m_file, QStringLiteral("AMOUNTKEY"));
        QString error;
        QVERIFY2(v.setFilter(filter, &bindings, &error), qPrintable(error));
        QVERIFY(v.seeksByFilter());
        QCOMPARE(v.set(), NoError);
        QStringList found;
        while (v.next() == NoError)
            found << m_file->buffer().text(0);
        found.sort();
        QCOMPARE(found, ids);
    }
};

QTEST_GUILESS_MAIN(TestDecimalFields)
#include "test_decimal_fields.moc"
