#include "engine/list_format.h"

#include <QTest>

using namespace koral;

namespace {

// The report list's format is assembled from its heading texts.
QString reportListFormat(const QString& report, const QString& file, const QString& date,
                         const QString& time, const QString& size)
{
    return "160L|MIT~" + report + "~L(20)@s64@#6#" + "60L(1)|M~" + file + "~C(0)@s12@#1#" +
           "38C|M~" + date + "~@D17b@#2#" + "26C|M~" + time + "~@T1b@#3#" + "36R(1)|M~" + size +
           "~C(0)@N9b@#4#";
}

// One column written compactly for comparison: width, alignment and offset,
// flags, heading with its alignment and offset, picture, first row field.
QString describe(const ListColumn& c)
{
    const auto letter = [](ColumnAlignment a) {
        switch (a) {
        case ColumnAlignment::Left:
            return QStringLiteral("L");
        case ColumnAlignment::Right:
            return QStringLiteral("R");
        case ColumnAlignment::Centre:
            return QStringLiteral("C");
        case ColumnAlignment::Decimal:
            return QStringLiteral("D");
        }
        return QString();
    };
    QString flags;
    if (c.rightBorder)
        flags += '|';
    if (c.fixed)
        flags += 'F';
    if (c.resizable)
        flags += 'M';
    if (c.colours)
        flags += '*';
    if (c.icon)
        flags += 'I';
    if (c.tree)
        flags += 'T';
    if (c.locator)
        flags += '?';
    QString out =
        QString::number(c.width) + letter(c.alignment) + QString::number(c.offset) + " " + flags;
    if (c.hasHeading)
        out +=
            " [" + c.heading + "] " + letter(c.headingAlignment) + QString::number(c.headingOffset);
    return out + " " + c.picture + " f" + QString::number(c.firstField);
}

} // namespace

class TestListFormat : public QObject
{
    Q_OBJECT

private slots:
    // Every list format the procedures declare parses, with its number of columns.
    void declaredFormatsParse_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("columns");
        const auto add = [](int columns, const char* format) {
            QTest::newRow(format) << QString::fromUtf8(format) << columns;
        };
        add(4, "53L|FM*~ID~C@s10@?61L|M*~Follow-Up Date~C@d6@128L|M*~Title / "
               "Name~C@s200@100L|M*~Category~C@s100@");
        add(1, "800L*IT@s200@");
        add(1, "109L|M~Application Name~C@s40@");
        add(1, "200L|FM~Category~C@s100@?");
        add(1, "200LFM~Keywords~C@s200@?");
        add(3, "60L|FM*~Webpage ID~C@s10@60L|M*~Follow-Up Date~C@d6@200L|M*~Title~C@s200@");
        add(5, "50L|FM*~ID~C@s10@100L|M*~Title~C@s100@?100L|M*~File Path~C@s200@60L|M*~Item (URL "
               "etc.)~C@s10@60L|M*~Webpage~C@s10@");
        add(3,
            "60L(2)|FM*~ID~C@s10@?100L(2)|M*~Title / Name~C@s200@80L(2)|M*~Category / Type~C@s40@");
        add(5, "60L(2)|FM*~Web Page ID~C(0)@s10@?60L(2)|M*~Follow-Up Date~C(0)@d6@100L(2)|M*~Title "
               "/ Name of page~C(0)@s200@65L(2)|M*~Item ID~C(0)@s10@200L(2)|M*~Browser / Editor "
               "Path~C(0)@s200@");
        add(3, "46L|FM~ID~C@s10@?59L|M~Follow-Up-Date~C@d6@200L|M~Title~C@s200@");
        add(1, "200L|FM~Key Term~C@s200@?");
        add(1, "113L|M~Application Name~C@s40@");
        add(3, "50L|FM*~ID~C@s10@?100L|M*~Item Name / Title~C@s100@100L|M*~File Name~C@s200@");
        add(4, "60L(2)|FM*~Web Page ID~C@s10@?60L(2)|M*~Home Page ID~C@s10@60L(2)|M*~Follow-Up "
               "Date~C@d6@100L(2)|M*~Title / Name of Page~C@s200@");
        add(6, "50L(2)|FM*~ID~C@s10@?100L(2)|M*~Title / Name~C@s100@60L(2)|M*~Item "
               "ID~C@s10@60L(2)|M*~Web Page ID~C@s10@100L(2)|M*~File "
               "Path~C(0)@s200@100L(2)|M*~Viewer Application~C@s200@");
        add(1, "40L|FM~Home Page ID~@s10@?");
        add(1, "40L|M~Web Page (allocated)~@s10@?");
        add(1, "80L|M~Viewer Name~C@s40@");
        add(1, "80L(2)|FM*~Category~C@s100@?");
        add(1, "100L(2)|FM*~Category~C@s100@?");
        add(3, "100L(2)|FM*~Application Name~C@s40@?60L(2)|M~Version~C@s20@100L(2)|M~Application "
               "Path~C@s200@");
        add(1, "200L(2)|FM*~Key term, word, expression~C@s200@?");
        add(2, "60L(2)|FM*~Note ID~C@s10@?70L(2)|FM*~Follow Up Date~C@d6@");
        add(3, "100L(2)|FM~Viewer Name~C@s40@?80L(2)|M~Version~C@s20@70L(2)|M~Viewer Path~@s200@");
        add(2, "60L(2)|FM~ID~C@s10@?80R(2)|M*~Follow Up Date~C(0)@d6@");
        add(2, "60L(2)|FM*~Web Page ID~C@s10@?60L(2)|M~Main Web Site ID~C@s10@");
        add(1, "400L(2)|M~Category~C@s100@?");
        add(5, "60L(2)|FM*~Web Page ID~C@s10@?120L(2)|M*~Title / "
               "Name~C@s200@200L(2)|M*~URL~C@s255@200L(2)|M*~File name / "
               "path~C@s200@60L(2)|M*~Item ID~C@s10@");
        add(4, "60L(2)|FM~Item ID~C@s10@?120L(2)|M~Title / "
               "Name~C@s200@200L(2)|M~URL~C@s255@100L(2)|M~Category~C@s100@");
        add(4, "60L(2)|FM~File ID~C@s10@?100L(2)|M~Title / Name~C@s100@60L(2)|M~Item "
               "ID~C@s10@60L(2)|M~Web Page ID~C@s10@");
        add(4, "60L(2)|M*~E-Mail ID~C@s10@?80L(2)|M*~Contact Person~C@s40@100L(2)|M*~Name / "
               "Company~C@s60@160L(2)|M*~E-Mail Category~C@s40@");
        add(1, "100L(2)|FM*~E-Mail Category~C@s40@?");
        add(4, "60L(2)|FM~E-Mail ID~C@s10@?80L(2)|M~E-Mail Category~C@s40@80L(2)|M~Contact "
               "Person~@s40@80L(2)|M~Name Company~@s60@");
        add(1, "160L|FM*~E-Mail Category~C@s40@?");
        add(2, "160L|M~Mail Application Name~C@s40@?200L|M~Path~C@s200@");
        add(3, "100L(2)|FM~Application Name~C@s40@?60L(2)|M~Version~C@s20@100L(2)|M~Application "
               "Path~C@s200@");
        QTest::newRow("report list, English")
            << reportListFormat("Report", "File", "Date", "Time", "Size") << 5;
        QTest::newRow("report list, Russian")
            << reportListFormat("Отчет", "Файл", "Дата", "Время", "Размер") << 5;
    }
    void declaredFormatsParse()
    {
        QFETCH(QString, format);
        QFETCH(int, columns);
        const ListFormat f = ListFormatParser::parse(format);
        QVERIFY2(f.ok, qPrintable(f.error + " at " + QString::number(f.errorAt)));
        QCOMPARE(f.columns.size(), columns);
    }

    // The columns taken apart, for formats that between them use every element.
    void columns_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("browse items")
            << "53L|FM*~ID~C@s10@?61L|M*~Follow-Up Date~C@d6@128L|M*~Title / Name~C@s200@"
               "100L|M*~Category~C@s100@"
            << QStringList{"53L0 |FM*? [ID] C0 @s10 f1", "61L0 |M* [Follow-Up Date] C0 @d6 f6",
                           "128L0 |M* [Title / Name] C0 @s200 f11",
                           "100L0 |M* [Category] C0 @s100 f16"};
        QTest::newRow("tree: colours, icon, tree lines, no heading")
            << "800L*IT@s200@" << QStringList{"800L0 *IT @s200 f1"};
        QTest::newRow("no border, locator on a later column")
            << "200LFM~Keywords~C@s200@?" << QStringList{"200L0 FM? [Keywords] C0 @s200 f1"};
        QTest::newRow("offsets; heading without its own alignment takes the column's")
            << "60L(2)|FM~ID~C@s10@?80R(2)|M*~Follow Up Date~C(0)@d6@70L(2)|M~Viewer Path~@s200@"
            << QStringList{"60L2 |FM? [ID] C0 @s10 f1", "80R2 |M* [Follow Up Date] C0 @d6 f2",
                           "70L2 |M [Viewer Path] L2 @s200 f7"};
        QTest::newRow("field numbers and heading offsets")
            << reportListFormat("Report", "File", "Date", "Time", "Size")
            << QStringList{"160L0 |MIT [Report] L20 @s64 f6", "60L1 |M [File] C0 @s12 f1",
                           "38C0 |M [Date] C0 @D17b f2", "26C0 |M [Time] C0 @T1b f3",
                           "36R1 |M [Size] C0 @N9b f4"};
        QTest::newRow("decimal alignment, heading right")
            << "40D(3)|M~Amount~R(1)@n-13.4@" << QStringList{"40D3 |M [Amount] R1 @n-13.4 f1"};
        QTest::newRow("empty heading") << "20L~~@s1@" << QStringList{"20L0  [] L0 @s1 f1"};
    }
    void columns()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, expected);
        const ListFormat f = ListFormatParser::parse(format);
        QVERIFY2(f.ok, qPrintable(f.error));
        QStringList got;
        for (const ListColumn& c : f.columns)
            got << describe(c);
        QCOMPARE(got, expected);
    }

    void rowLayout()
    {
        // Coloured columns carry four colours after the value; the tree column
        // also an icon and a level.
        const ListFormat browse =
            ListFormatParser::parse("60L(2)|FM*~Note ID~C@s10@?70L(2)|FM*~Follow Up Date~C@d6@");
        QCOMPARE(browse.rowFields(), 10);
        QCOMPARE(browse.locatorColumn(), 0);
        QCOMPARE(browse.totalWidth(), 130);
        QCOMPARE(ListFormatParser::parse("800L*IT@s200@").rowFields(), 7);
        QCOMPARE(ListFormatParser::parse("109L|M~Application Name~C@s40@").locatorColumn(), -1);
    }

    // Faulty texts are refused with the place of the fault, never half-read.
    void refused_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("errorAt");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("no width") << "L|M~ID~@s10@" << 0;
        QTest::newRow("no alignment") << "60|M~ID~@s10@" << 2;
        QTest::newRow("unknown flag") << "60LQ~ID~@s10@" << 3;
        QTest::newRow("unterminated heading") << "60L|M~ID@s10@" << 5;
        QTest::newRow("no picture") << "60L|M~ID~C" << 10;
        QTest::newRow("unterminated picture") << "60L|M~ID~C@s10" << 10;
        QTest::newRow("unknown picture") << "60L|M~ID~C@x10@" << 10;
        QTest::newRow("bad offset") << "60L(2|M~ID~@s10@" << 3;
        QTest::newRow("bad heading offset") << "60L~ID~C()@s10@" << 8;
        QTest::newRow("bad field number") << "60L~ID~@s10@#0#" << 12;
        QTest::newRow("second column faulty") << "60L~ID~@s10@?70X~T~@s5@" << 15;
        QTest::newRow("widths past the total") << "999999L@s1@1R@s1@60L@s1@" << 17;
    }
    void refused()
    {
        QFETCH(QString, format);
        QFETCH(int, errorAt);
        const ListFormat f = ListFormatParser::parse(format);
        QVERIFY(!f.ok);
        QVERIFY(!f.error.isEmpty());
        QCOMPARE(f.errorAt, errorAt);
        QVERIFY(f.columns.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestListFormat)
#include "test_list_format.moc"
