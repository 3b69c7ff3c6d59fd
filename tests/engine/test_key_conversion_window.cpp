// The upgrade's process window follows the conversion of a file of the
// earlier key layout on its first open.
#include "../data/earlier_layout_fixture.h"
#include "../data/sample_files.h"

#include "data/upgrade.h"
#include "engine/widgets/upgrade_progress_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace koral;

class TestKeyConversionWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsTheConversionAndClosesAfterIt()
    {
        QTemporaryDir dir;
        const QString saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QVERIFY(test::makeEarlierTerms(12000));

        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        Upgrade upgrade(opener);
        bool seenWhileConverting = false;
        {
            UpgradeProgressWindow window;
            window.attach(upgrade);
            // What the window shows, looked at while the conversion lets it paint.
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (window.isVisible() && window.lineText() == u"terms" && window.percent() > 0 &&
                    QGuiApplication::overrideCursor())
                    seenWhileConverting = true;
            });
            look.start(0);
            KeyedFile f(test::termsFile());
            QCOMPARE(f.open(), NoError);
            look.stop();
            QVERIFY(seenWhileConverting);
            QVERIFY(!window.isVisible());
            QVERIFY(!QGuiApplication::overrideCursor());
            QCOMPARE(f.records(), 12000);
        }
        // A window that is gone follows nothing: the next conversion runs
        // without it.
        QVERIFY(QFile::remove(KeyedFile::pathFor(QStringLiteral("TERMS"))));
        QVERIFY(test::makeEarlierTerms(100));
        KeyedFile again(test::termsFile());
        QCOMPARE(again.open(), NoError);
        QCOMPARE(again.records(), 100);
        QDir::setCurrent(saved);
    }
};

QTEST_MAIN(TestKeyConversionWindow)
#include "test_key_conversion_window.moc"
