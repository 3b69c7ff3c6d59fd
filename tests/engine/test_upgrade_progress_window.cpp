// The upgrade's process window, fed by a real conversion.
#include "../data/upgrade_fixture.h"

#include "engine/widgets/upgrade_progress_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace koral;

class TestUpgradeProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void followsConversion()
    {
        QTemporaryDir dir;
        const QString saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QVERIFY(test::makeNetFilesVersion1(500));

        ScriptedPresenter presenter;
        StandardMessages messages(presenter);
        CountedOpen opener(messages);
        Upgrade upgrade(opener);
        upgrade.install();
        UpgradeProgressWindow window;
        window.attach(upgrade);
        // What the window showed at each step, seen from inside the callback.
        QStringList seen;
        bool visibleWhileCopying = false;
        upgrade.setProgress([&](const UpgradeProgress& p) {
            window.show(p);
            if (p.stage == UpgradeProgress::Copying) {
                visibleWhileCopying = visibleWhileCopying || window.isVisible();
                QVERIFY(QGuiApplication::overrideCursor());
            }
            if (p.stage == UpgradeProgress::BuildingKeys)
                seen << window.fromText() + u'>' + window.toText() + u' ' + window.lineText();
        });
        KeyedFile f(*Dictionary::file(QStringLiteral("NETFILES")));
        opener.open(f);
        opener.close(f);
        QVERIFY(visibleWhileCopying);
        QCOMPARE(seen, QStringList{QStringLiteral("0001>0002 Building key(s)...")});
        QCOMPARE(window.percent(), 100);
        QVERIFY(!window.isVisible());
        QVERIFY(!QGuiApplication::overrideCursor());
        QDir::setCurrent(saved);
    }

    // While another station converts, the window says so without versions.
    void saysWhenWaiting()
    {
        UpgradeProgressWindow window;
        window.show({UpgradeProgress::Waiting, 0, 0, QStringLiteral("Waiting for it"), 0});
        QVERIFY(window.isVisible());
        QCOMPARE(window.lineText(), QStringLiteral("Waiting for it"));
        QCOMPARE(window.fromText(), QString());
        window.show({UpgradeProgress::Closed, 0, 0, {}, 0});
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestUpgradeProgressWindow)
#include "test_upgrade_progress_window.moc"
