#include "engine/resizer.h"
#include "engine/widgets/dialog_units.h"
#include "engine/widgets/widget_resizer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace koral;

namespace {

// A window of plain rectangles that logs what the resizer does to it.
class FakeWindow : public ResizerWindow
{
public:
    struct Control
    {
        ControlKind kind;
        QRect box;
    };
    struct Move
    {
        int control;
        QRect box;
        bool naturalWidth;
    };

    QRect box;
    QMap<int, Control> controls; // by control number; gaps are kind None
    QList<Move> moves;
    int deferSetting = -1;
    QList<int> deferCalls;
    QList<int> deferWrites;

    QRect windowBox() const override { return box; }
    int firstControl() const override { return controls.isEmpty() ? 1 : controls.firstKey(); }
    int lastControl() const override { return controls.isEmpty() ? 0 : controls.lastKey(); }
    ControlKind controlKind(int c) const override
    {
        return controls.contains(c) ? controls[c].kind : ControlKind::None;
    }
    QRect controlBox(int c) const override { return controls.value(c).box; }
    void moveControl(int c, const QRect& r, bool natural) override
    {
        moves.append({c, r, natural});
        controls[c].box = r;
    }
    int deferMoves(int count) override
    {
        deferCalls.append(count);
        const int before = deferSetting;
        deferSetting = count;
        return before;
    }
    void setDeferredMoves(int setting) override
    {
        deferWrites.append(setting);
        deferSetting = setting;
    }
};

} // namespace

class TestResizer : public QObject
{
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void modes_data();
    void modes();
    void recordSkipsMenusAndSorts();
    void moveWithoutResizeMovesNothing();
    void backToOpeningSizeRestoresBoxes();
    void deferralSettingWrittenBackOnlyWhenNegative();
    void naturalWidthString();
    void freeDropsEntries();
    void widgetsFollowWindow();
    void controlsOnPagesAndInContainers();
    void textIsNeverCut();
    void dialogUnits();
};

void TestResizer::place_data()
{
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QSize>("opening"); // window size at open
    QTest::addColumn<QSize>("now");
    QTest::addColumn<QRect>("control");
    QTest::addColumn<QRect>("expected");

    const QSize w0(200, 100);
    QTest::newRow("proportional") << 0 << 0 << 0 << w0 << QSize(400, 200) << QRect(10, 20, 50, 10)
                                  << QRect(20, 40, 100, 20);
    QTest::newRow("proportional, width only")
        << 0 << 0 << 0 << w0 << QSize(400, 100) << QRect(10, 20, 50, 10) << QRect(20, 20, 100, 10);
    QTest::newRow("shrink rounds to whole pixels")
        << 0 << 0 << 0 << QSize(300, 100) << QSize(100, 100) << QRect(100, 0, 50, 10)
        << QRect(33, 0, 17, 10);
    QTest::newRow("keep size flags")
        << 0 << 0 << 3 << w0 << QSize(400, 200) << QRect(10, 20, 50, 10) << QRect(20, 40, 50, 10);
    QTest::newRow("keep x") << 1 << 256 << 0 << w0 << QSize(400, 200) << QRect(10, 20, 50, 10)
                            << QRect(10, 20, 100, 20);
    QTest::newRow("distance from right, kept width")
        << 2 << 0 << 1 << w0 << QSize(300, 100) << QRect(150, 20, 40, 10) << QRect(250, 20, 40, 10);
    QTest::newRow("distance from right, scaled")
        << 2 << 0 << 0 << w0 << QSize(300, 100) << QRect(150, 20, 40, 10) << QRect(225, 20, 60, 10);
    QTest::newRow("scale x, kept width stays")
        << 4 << 0 << 1 << w0 << QSize(300, 100) << QRect(150, 20, 40, 10) << QRect(150, 20, 40, 10);
    QTest::newRow("centred, kept width")
        << 8 << 0 << 1 << w0 << QSize(400, 100) << QRect(80, 20, 40, 10) << QRect(180, 20, 40, 10);
    QTest::newRow("centred, scaled")
        << 8 << 0 << 0 << w0 << QSize(400, 100) << QRect(80, 20, 40, 10) << QRect(160, 20, 80, 10);
    QTest::newRow("centred, odd width") << 8 << 0 << 1 << QSize(201, 100) << QSize(300, 100)
                                        << QRect(80, 20, 40, 10) << QRect(130, 20, 40, 10);
    QTest::newRow("auto, button near bottom right keeps its distances")
        << 16 << 4096 << 3 << w0 << QSize(300, 150) << QRect(150, 80, 40, 15)
        << QRect(250, 130, 40, 15);
    QTest::newRow("auto, button near top left stays")
        << 16 << 4096 << 3 << w0 << QSize(300, 150) << QRect(10, 10, 40, 15)
        << QRect(10, 10, 40, 15);
    QTest::newRow("auto, equal gaps scale") << 16 << 4096 << 0 << w0 << QSize(400, 200)
                                            << QRect(80, 40, 40, 20) << QRect(160, 80, 80, 40);
    QTest::newRow("distance from bottom, kept height")
        << 0 << 512 << 2 << w0 << QSize(200, 160) << QRect(10, 80, 50, 15)
        << QRect(10, 140, 50, 15);
    QTest::newRow("centred vertically, kept height")
        << 0 << 2048 << 2 << w0 << QSize(200, 200) << QRect(10, 40, 50, 20)
        << QRect(10, 90, 50, 20);
    QTest::newRow("strategies skipped at scale 1")
        << 1 << 2048 << 3 << w0 << QSize(200, 100) << QRect(10, 40, 50, 20)
        << QRect(10, 40, 50, 20);
    QTest::newRow("scale rounds to exactly 1, strategies skipped")
        << 2 << 0 << 1 << QSize(30000, 100) << QSize(30001, 100) << QRect(29000, 20, 40, 10)
        << QRect(29000, 20, 40, 10);
    QTest::newRow("window opened without a size") << 0 << 0 << 0 << QSize(0, 0) << QSize(300, 150)
                                                  << QRect(10, 20, 50, 10) << QRect(10, 20, 50, 10);
}

void TestResizer::place()
{
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(int, flags);
    QFETCH(QSize, opening);
    QFETCH(QSize, now);
    QFETCH(QRect, control);
    QFETCH(QRect, expected);

    ResizerEntry entry;
    entry.kind = ControlKind::Button;
    entry.horizontal = quint16(horizontal);
    entry.vertical = quint16(vertical);
    entry.flags = quint16(flags);
    entry.opening = control;
    const QRect from(QPoint(5, 5), opening);
    const QRect to(QPoint(5, 5), now);
    QCOMPARE(Resizer::place(entry, from, to, Resizer::scale(now.width(), opening.width()),
                            Resizer::scale(now.height(), opening.height())),
             expected);
}

void TestResizer::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<ControlKind>("kind");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("flags");

    QTest::newRow("1 button") << 1 << ControlKind::Button << 0 << 0 << 0;
    QTest::newRow("1 entry") << 1 << ControlKind::Entry << 0 << 0 << 0;
    QTest::newRow("2 entry") << 2 << ControlKind::Entry << 0 << 0 << 2;
    QTest::newRow("2 combo") << 2 << ControlKind::Combo << 0 << 0 << 2;
    QTest::newRow("2 spin") << 2 << ControlKind::Spin << 0 << 0 << 2;
    QTest::newRow("2 drop combo") << 2 << ControlKind::DropCombo << 0 << 0 << 2;
    QTest::newRow("2 button") << 2 << ControlKind::Button << 16 << 4096 << 3;
    QTest::newRow("2 check") << 2 << ControlKind::Check << 0 << 0 << 3;
    QTest::newRow("2 radio") << 2 << ControlKind::Radio << 0 << 0 << 3;
    QTest::newRow("2 list") << 2 << ControlKind::List << 0 << 0 << 0;
    QTest::newRow("2 drop list") << 2 << ControlKind::DropList << 0 << 0 << 0;
    QTest::newRow("3 button") << 3 << ControlKind::Button << 0 << 0 << 0;
}

void TestResizer::modes()
{
    QFETCH(int, mode);
    QFETCH(ControlKind, kind);
    FakeWindow window;
    window.box = QRect(0, 0, 200, 100);
    window.controls[1] = {kind, QRect(1, 2, 3, 4)};
    Resizer resizer(window);
    resizer.record(mode);
    QCOMPARE(resizer.entries().size(), 1);
    const ResizerEntry& e = resizer.entries().first();
    QTEST(int(e.horizontal), "horizontal");
    QTEST(int(e.vertical), "vertical");
    QTEST(int(e.flags), "flags");
    QCOMPARE(e.opening, QRect(1, 2, 3, 4));
}

void TestResizer::recordSkipsMenusAndSorts()
{
    FakeWindow window;
    window.box = QRect(10, 10, 200, 100);
    window.controls[3] = {ControlKind::Entry, QRect(0, 0, 1, 1)};
    window.controls[4] = {ControlKind::Menu, QRect()};
    window.controls[5] = {ControlKind::MenuItem, QRect()};
    window.controls[7] = {ControlKind::Button, QRect(0, 0, 1, 1)};
    Resizer resizer(window);
    resizer.record(1);
    QList<int> numbers;
    for (const ResizerEntry& e : resizer.entries()) {
        numbers.append(e.control);
    }
    QCOMPARE(numbers, (QList<int>{3, 7}));
    QCOMPARE(resizer.openingBox(), QRect(10, 10, 200, 100));
    QCOMPARE(resizer.lastBox(), resizer.openingBox());
}

void TestResizer::moveWithoutResizeMovesNothing()
{
    FakeWindow window;
    window.box = QRect(0, 0, 200, 100);
    window.controls[1] = {ControlKind::Entry, QRect(10, 10, 50, 10)};
    Resizer resizer(window);
    resizer.record(1);
    window.box = QRect(0, 0, 400, 100);
    resizer.resize();
    QCOMPARE(window.moves.size(), 1);
    window.box = QRect(70, 30, 400, 100); // moved, same size
    resizer.resize();
    QCOMPARE(window.moves.size(), 1);
    QCOMPARE(window.deferCalls, (QList<int>{1}));
}

void TestResizer::backToOpeningSizeRestoresBoxes()
{
    FakeWindow window;
    window.box = QRect(0, 0, 210, 130);
    window.controls[1] = {ControlKind::Entry, QRect(13, 17, 51, 11)};
    window.controls[2] = {ControlKind::Button, QRect(160, 110, 40, 15)};
    window.controls[3] = {ControlKind::List, QRect(7, 33, 190, 70)};
    const auto opening = window.controls;
    Resizer resizer(window);
    resizer.record(2);
    for (const QSize& size : {QSize(333, 97), QSize(101, 257), QSize(210, 130)}) {
        window.box.setSize(size);
        resizer.resize();
    }
    for (auto it = opening.begin(); it != opening.end(); ++it) {
        QCOMPARE(window.controls[it.key()].box, it->box);
    }
}

void TestResizer::deferralSettingWrittenBackOnlyWhenNegative()
{
    FakeWindow window;
    window.box = QRect(0, 0, 200, 100);
    window.controls[1] = {ControlKind::Entry, QRect(10, 10, 50, 10)};
    window.controls[2] = {ControlKind::Entry, QRect(10, 30, 50, 10)};
    Resizer resizer(window);
    resizer.record(1);
    window.deferSetting = -1;
    window.box.setWidth(300);
    resizer.resize();
    QCOMPARE(window.deferCalls, (QList<int>{2}));
    QCOMPARE(window.deferWrites, (QList<int>{-1}));
    window.deferSetting = 0;
    window.box.setWidth(350);
    resizer.resize();
    QCOMPARE(window.deferWrites, (QList<int>{-1}));
}

void TestResizer::naturalWidthString()
{
    FakeWindow window;
    window.box = QRect(0, 0, 200, 100);
    window.controls[1] = {ControlKind::String, QRect(10, 10, 1, 10)};
    window.controls[2] = {ControlKind::String, QRect(10, 30, 2, 10)};
    window.controls[3] = {ControlKind::Prompt, QRect(10, 50, 1, 10)};
    Resizer resizer(window);
    resizer.record(1);
    window.box.setSize(QSize(400, 200));
    resizer.resize();
    QCOMPARE(window.moves.size(), 3);
    QVERIFY(window.moves[0].naturalWidth);
    QCOMPARE(window.moves[0].box.topLeft(), QPoint(20, 20));
    QVERIFY(!window.moves[1].naturalWidth);
    QVERIFY(!window.moves[2].naturalWidth);
}

void TestResizer::freeDropsEntries()
{
    FakeWindow window;
    window.box = QRect(0, 0, 200, 100);
    window.controls[1] = {ControlKind::Entry, QRect(10, 10, 50, 10)};
    Resizer resizer(window);
    resizer.record(1);
    resizer.free();
    QVERIFY(resizer.entries().isEmpty());
    window.box.setWidth(300);
    resizer.resize();
    QVERIFY(window.moves.isEmpty());
}

void TestResizer::widgetsFollowWindow()
{
    QWidget window;
    window.resize(200, 100);
    auto* menu = new QMenuBar(&window);
    menu->setGeometry(0, 0, 200, 10);
    auto* label = new QLabel(QStringLiteral("Title:"), &window);
    label->setGeometry(10, 10, 40, 12);
    auto* entry = new QLineEdit(&window);
    entry->setGeometry(60, 10, 80, 20);
    auto* check = new QCheckBox(QStringLiteral("Important"), &window);
    check->setGeometry(10, 40, 80, 16);
    auto* list = new QListWidget(&window);
    list->setGeometry(100, 40, 90, 30);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setGeometry(150, 75, 40, 20);
    auto* popup = new QWidget(&window, Qt::Window); // a window of its own, not a control
    popup->setGeometry(0, 0, 10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    WidgetResizer resizer(&window, 2);
    QCOMPARE(resizer.resizer().entries().size(), 5); // the menu bar and the popup are left out
    window.resize(400, 200);
    QCOMPARE(menu->geometry(), QRect(0, 0, 200, 10));
    QCOMPARE(label->geometry(), QRect(20, 20, 80, 24));
    QCOMPARE(entry->geometry(), QRect(120, 20, 160, 20));
    QCOMPARE(check->geometry(), QRect(20, 80, 80, 16));
    QCOMPARE(list->geometry(), QRect(200, 80, 180, 60));
    QCOMPARE(ok->geometry(), QRect(350, 175, 40, 20));
    QVERIFY(window.updatesEnabled());

    window.move(window.pos() + QPoint(30, 30));
    window.resize(200, 100);
    QCOMPARE(entry->geometry(), QRect(60, 10, 80, 20));
    QCOMPARE(ok->geometry(), QRect(150, 75, 40, 20));
}

// Controls on tab pages and in plain containers are recorded and follow
// the window; what a layout places, and what a window with a resizer of its
// own places, are left to them.
void TestResizer::controlsOnPagesAndInContainers()
{
    QWidget window;
    window.resize(200, 100);
    auto* sheet = new QTabWidget(&window);
    sheet->setGeometry(0, 0, 200, 80);
    auto* page = new QWidget;
    sheet->addTab(page, QStringLiteral("First"));
    auto* onPage = new QLineEdit(page);
    onPage->setGeometry(10, 10, 50, 20);
    auto* area = new QWidget(&window);
    area->setGeometry(100, 80, 100, 20);
    auto* laidOut = new QLineEdit(area);
    (new QVBoxLayout(area))->addWidget(laidOut);
    auto* inner = new QWidget(&window);
    inner->setGeometry(0, 80, 100, 20);
    auto* innerControl = new QLineEdit(inner);
    innerControl->setGeometry(5, 0, 40, 20);
    WidgetResizer innerResizer(inner, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    WidgetResizer resizer(&window, 1);
    QList<QWidget*> recorded;
    for (const ResizerEntry& e : resizer.resizer().entries())
        recorded << resizer.control(e.control);
    QCOMPARE(recorded, (QList<QWidget*>{sheet, onPage, area, inner}));
    window.resize(400, 200);
    QCOMPARE(onPage->geometry(), QRect(20, 20, 100, 40));
    QCOMPARE(area->geometry(), QRect(200, 160, 200, 40));
    QCOMPARE(innerControl->geometry(), QRect(10, 0, 80, 40));
}

// A control never gets smaller than its text needs (or than it was made,
// when that is less), and the window's minimum keeps every text whole.
void TestResizer::textIsNeverCut()
{
    QWidget window;
    window.resize(400, 200);
    auto* button = new QPushButton(QStringLiteral("&Save changes"), &window);
    button->setGeometry(10, 150, 160, 30);
    auto* status = new QLabel(&window);
    status->setGeometry(200, 180, 190, 18);
    auto* entry = new QLineEdit(&window);
    entry->setGeometry(10, 10, 300, 16); // made lower than its text needs
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetResizer resizer(&window, 1);
    const QSize need = WidgetResizer::neededSize(button);
    QVERIFY(need.width() > button->fontMetrics().horizontalAdvance(QStringLiteral("Save changes")));
    QVERIFY(need.width() < 160);
    // The window may shrink as far as the button's text allows.
    QCOMPARE(window.minimumWidth(), (400 * need.width() + 159) / 160);
    QVERIFY(window.minimumHeight() <= 200);

    // Below that, the text keeps its size: only the window stops.
    window.resize(100, 50);
    QCOMPARE(window.width(), window.minimumWidth());
    QVERIFY(button->width() >= need.width());
    QVERIFY(button->height() >= need.height());
    QCOMPARE(entry->height(), 16);

    // A text shown later raises the minimum, never beyond the opening size.
    const int before = window.minimumWidth();
    status->setText(QStringLiteral("Wednesday, September 30"));
    const int wanted = std::min(400, (400 * status->sizeHint().width() + 189) / 190);
    QVERIFY(wanted > before);
    QTRY_COMPARE(window.minimumWidth(), wanted);
    QTRY_COMPARE(window.width(), wanted);
    QVERIFY(status->width() >= status->sizeHint().width());
    status->setText(QStringLiteral("Wednesday, September 30, 2099, and a good deal more"));
    QTRY_COMPARE(window.minimumWidth(), 400);
}

void TestResizer::dialogUnits()
{
    QWidget window;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    window.setFont(font);
    const DialogUnits units(font);
    QVERIFY(units.baseWidth() > 0);
    QCOMPARE(units.toPixelsX(4), units.baseWidth());
    QCOMPARE(units.toPixelsY(8), units.baseHeight());
    QCOMPARE(units.toPixelsX(0), 0);

    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    DialogUnits::place(button, 8, 16, 40, 14);
    QCOMPARE(button->geometry(), units.toPixels(QRect(8, 16, 40, 14)));

    // A label placed without a width sizes itself and keeps doing so on resize.
    auto* label = new QLabel(QStringLiteral("Follow-up date"), &window);
    DialogUnits::place(label, 4, 4, 0, 10);
    QCOMPARE(label->width(), label->sizeHint().width());
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WidgetResizer resizer(&window, 1);
    window.resize(600, 400);
    QCOMPARE(label->width(), label->sizeHint().width());
    QCOMPARE(label->pos(), units.toPixels(QRect(4, 4, 0, 0)).topLeft() * 2);
    QCOMPARE(button->width(), units.toPixelsX(40) * 2);
}

QTEST_MAIN(TestResizer)
#include "test_resizer.moc"
