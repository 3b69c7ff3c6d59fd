// Every form of the catalogue on a 1920x1080 screen with a font DPI of 144
// (a frame of 1280x720 at the 1.5 scale that DPI gives): its window lies
// inside the frame's area, the form scrolls inside it where it must, and OK,
// Cancel and Help can be reached; its multi-line boxes keep their borders.

#include "app/main_frame.h"
#include "catalog/reference_fixture.h"
#include "data/catalog_fixture.h"
#include "engine/widgets/memo_edit.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

using namespace koral;
using namespace koral::test;

class TestFormsFitInFrame : public QObject
{
    Q_OBJECT

    ReferenceFiles files;

private slots:
    void init()
    {
        files.setUp();
        QCOMPARE(addRecord(*files.data, "NETADDR", {{"NET:NETADDR_ID", "A1"}}), NoError);
    }
    void cleanup() { files.tearDown(); }

    void formFitsTheFrame_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("form");
        QTest::newRow("item") << "BROWSENETADDR"
                              << "UPDATENETADDR";
        QTest::newRow("web page") << "BROWSEWEBPAGES"
                                  << "UPDATEWEBPAGES";
        QTest::newRow("file") << "BROWSENETFILES"
                              << "UPDATENETFILES";
        QTest::newRow("category") << "BROWSEWEBTYPES"
                                  << "UPDATEWEBTYPES";
        QTest::newRow("key term") << "BROWSEKEYTERMS"
                                  << "UPDATEKEYTERMS";
        QTest::newRow("browser") << "BROWSEBROWSERS"
                                 << "UPDATEBROWSERS";
        QTest::newRow("viewer") << "BROWSEVIEWERS"
                                << "UPDATEVIEWERS";
    }
    void formFitsTheFrame()
    {
        QFETCH(QString, list);
        QFETCH(QString, form);
        QVERIFY2(qFuzzyCompare(qApp->devicePixelRatio(), 1.5),
                 qPrintable(QString::number(qApp->devicePixelRatio())));
        MainFrame frame;
        // The windows close before the frame that holds them goes.
        const auto closeAll = qScopeGuard([this] {
            files.services->closeAll();
            QCoreApplication::processEvents();
        });
        frame.useWindowServices(*files.services);
        frame.resize(1280, 720);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        files.services->start(list);
        BrowseWindow* w = files.list(qPrintable(list));
        QVERIFY(w);
        QTRY_VERIFY(w->engine().isOpen() && w->engine().sortOrder() > 0);
        w->button(QStringLiteral("Insert"))->click();
        FormWindow* shown = files.openForm(qPrintable(form));
        QVERIFY(shown);
        QMdiSubWindow* sub = files.form(qPrintable(form))->subWindow();
        QVERIFY(sub);
        const QRect room = frame.mdiArea()->viewport()->rect();
        QTRY_VERIFY2(room.contains(sub->geometry()),
                     qPrintable(QStringLiteral("%1 in %2x%3")
                                    .arg(QString::number(sub->width()) + u'x' +
                                         QString::number(sub->height()))
                                    .arg(room.width())
                                    .arg(room.height())));
        // OK, Cancel and Help in sight: the form's own, or those below it
        // while it scrolls.
        auto* scroller = sub->findChild<QScrollArea*>();
        QVERIFY(scroller);
        QWidget* strip = files.form(qPrintable(form))->buttonStrip();
        const bool scrolls = scroller->verticalScrollBar()->maximum() > 0;
        QCOMPARE(strip->isVisible(), scrolls);
        QWidget* buttons = scrolls ? strip : static_cast<QWidget*>(shown);
        auto inSight = [&] {
            QStringList seen;
            for (QPushButton* b : buttons->findChildren<QPushButton*>()) {
                const QRect r(b->mapTo(sub, QPoint()), b->size());
                if (QStringList{"OK", "Cancel", "Help"}.contains(b->text().remove(u'&')) &&
                    b->isVisible() && sub->rect().contains(r) &&
                    (scrolls || scroller->viewport()->rect().contains(
                                    QRect(b->mapTo(scroller->viewport(), QPoint()), b->size()))))
                    seen << b->text().remove(u'&');
            }
            seen.sort();
            return seen;
        };
        QTRY_COMPARE(inSight(), (QStringList{"Cancel", "Help", "OK"}));
        // The strip's Cancel is the form's.
        if (scrolls) {
            for (QPushButton* b : strip->findChildren<QPushButton*>())
                if (b->text() == shown->cancelButton()->text())
                    b->click();
            QTRY_VERIFY(!files.form(qPrintable(form)));
            return;
        }
        // Multi-line boxes keep a pixel between their text and their frame.
        for (MemoEdit* m : shown->findChildren<MemoEdit*>())
            QVERIFY(m->viewport()->geometry().right() < m->width() - 1 - m->frameWidth());
    }
};

int main(int argc, char** argv)
{
    // The font DPI of the desktop: Qt scales by 1.5 for it.
    qputenv("QT_FONT_DPI", "144");
    QApplication app(argc, argv);
    TestFormsFitInFrame test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_forms_fit_in_frame.moc"
