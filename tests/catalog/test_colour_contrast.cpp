// The colours of the catalogue's lists read on the background they are drawn
// on: every colour rule's text against its row's background, selected or
// not, on a light and on a dark palette, keeps a contrast of 4.5:1 and the
// hue that gives it its meaning.

#include "catalog/colour_rules.h"
#include "data/dictionary.h"
#include "data/record_buffer.h"
#include "engine/clock.h"
#include "engine/widgets/readable_colour.h"

#include <QApplication>
#include <QStyle>
#include <QTest>

using namespace koral;

namespace {

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QColor ruleColour(qint32 bgr)
{
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

} // namespace

class TestColourContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { clock::setFixedNow(QDateTime(QDate(2026, 12, 24), QTime(12, 0))); }
    void cleanupTestCase() { clock::clearFixedNow(); }

    void everyRuleReads_data()
    {
        QTest::addColumn<QString>("rule");
        for (const char* rule : {"overdue", "today", "future", "important", "important and ticked",
                                 "ticked", "no colour"})
            for (const char* palette : {"light", "dark"})
                for (const char* state : {"", " selected"})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2%3").arg(rule, palette, state)))
                        << QString::fromLatin1(rule);
    }
    void everyRuleReads()
    {
        QFETCH(QString, rule);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const bool selected = tag.endsWith(u"selected");
        const QPalette palette =
            tag.contains(u"dark") ? darkPalette() : QApplication::style()->standardPalette();

        RecordBuffer item(*Dictionary::file(QStringLiteral("NETADDR")));
        item.clear();
        BrowseColours colours;
        const qint32 today = clock::today();
        if (rule == u"overdue")
            colours = followUpColours(today - 3);
        else if (rule == u"today")
            colours = followUpColours(today);
        else if (rule == u"future")
            colours = followUpColours(today + 3);
        else if (rule != u"no colour") {
            if (rule.startsWith(u"important"))
                item.setValue(QStringLiteral("NET:IMPORTANCE"), QStringLiteral("X"));
            if (rule.contains(u"ticked"))
                item.setValue(QStringLiteral("NET:TICK"), QStringLiteral("X"));
            colours = flagColours(item, QStringLiteral("NET:IMPORTANCE"),
                                  QStringLiteral("NET:TICK"), true, false);
        }

        const CellColours drawn = cellColours(colours, palette, selected);
        const double contrast = contrastRatio(drawn.text, drawn.background);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                 .arg(drawn.text.name(), drawn.background.name())
                                                 .arg(contrast, 0, 'f', 2)));
        // Darker or lighter, the rule's colour keeps its hue.
        const qint32 asked = selected ? colours.selectedText : colours.text;
        if (asked >= 0) {
            const int want = ruleColour(asked).hsvHue();
            const int got = drawn.text.hsvHue();
            QVERIFY2(got >= 0 && std::min(std::abs(got - want), 360 - std::abs(got - want)) <= 10,
                     qPrintable(drawn.text.name()));
        }
    }

    // A colour that reads already is left as it is.
    void readableColourKept()
    {
        QCOMPARE(readableOn(QColor(Qt::black), QColor(Qt::white)), QColor(Qt::black));
        QCOMPARE(readableOn(QColor(0, 0, 255), QColor(255, 255, 0)), QColor(0, 0, 255));
        QVERIFY(qAbs(contrastRatio(Qt::black, Qt::white) - 21.0) < 0.01);
    }
};

QTEST_MAIN(TestColourContrast)
#include "test_colour_contrast.moc"
