#include "data/message_presenter.h"
#include "engine/clock.h"
#include "tools/popup_calendar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <QToolButton>

using namespace koral;

namespace {

const QString Before =
    QStringLiteral("You can not use the calendar for|dates before the year 1801");
const QString After = QStringLiteral("You can not use the calendar for|dates after the year 2099");

qint32 dmy(int d, int m, int y)
{
    return clock::dayNumber(d, m, y);
}

// The cell that shows `day` in the calendar's grid, or -1.
int cellOf(const PopupCalendar& calendar, int day)
{
    for (int cell = 0; cell < PopupCalendar::CellCount; ++cell) {
        if (calendar.cellText(cell) == QString::number(day)) {
            return cell;
        }
    }
    return -1;
}

QList<int> highlightedCells(const PopupCalendar& calendar)
{
    QList<int> cells;
    for (int cell = 0; cell < PopupCalendar::CellCount; ++cell) {
        if (calendar.isCellHighlighted(cell)) {
            cells.append(cell);
        }
    }
    return cells;
}

} // namespace

class TestPopupCalendar : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void closing_data();
    void closing();
    void emptyDateOpensOnToday();
    void grid_data();
    void grid();
    void entries_data();
    void entries();
    void enterTakesTheTypedValue_data();
    void enterTakesTheTypedValue();
    void pickingCells();
    void jumpToToday();
    void position_data();
    void position();
    void staysOnScreen_data();
    void staysOnScreen();
    void awaitedByCaller();
    void answeredInAdvance();

private:
    ScriptedPresenter m_messages;
};

void TestPopupCalendar::init()
{
    m_messages.clear();
    PopupCalendar::setMessagePresenter(&m_messages);
    clock::setFixedNow(QDateTime(QDate(2005, 12, 15), QTime(10, 0)));
}

void TestPopupCalendar::cleanup()
{
    PopupCalendar::setMessagePresenter(nullptr);
    clock::clearFixedNow();
    PopupCalendar::clearNextAnswer();
}

void TestPopupCalendar::keys_data()
{
    QTest::addColumn<qint32>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("target"); // which control has the focus
    QTest::addColumn<qint32>("date");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    using K = QList<int>;
    QTest::newRow("right within the month")
        << dmy(10, 3, 2005) << K{Qt::Key_Right} << "window" << dmy(11, 3, 2005) << "March 2005"
        << "";
    QTest::newRow("right from 31 March")
        << dmy(31, 3, 2005) << K{Qt::Key_Right} << "window" << dmy(1, 4, 2005) << "April 2005"
        << "";
    QTest::newRow("left from 1 January")
        << dmy(1, 1, 2006) << K{Qt::Key_Left} << "month" << dmy(31, 12, 2005) << "December 2005"
        << "";
    QTest::newRow("down from December")
        << dmy(15, 12, 2005) << K{Qt::Key_Down} << "window" << dmy(1, 1, 2006) << "January 2006"
        << "";
    QTest::newRow("up from January")
        << dmy(10, 1, 2006) << K{Qt::Key_Up} << "year" << dmy(1, 12, 2005) << "December 2005"
        << "";
    QTest::newRow("page down") << dmy(15, 3, 2005) << K{Qt::Key_PageDown} << "window"
                               << dmy(1, 3, 2006) << "March 2006"
                               << "";
    QTest::newRow("page up, page down") << dmy(29, 2, 2004) << K{Qt::Key_PageUp, Qt::Key_PageDown}
                                        << "month" << dmy(1, 2, 2004) << "February 2004"
                                        << "";
    QTest::newRow("page up in 1801") << dmy(20, 6, 1801) << K{Qt::Key_PageUp} << "window"
                                     << clock::FirstDay << "January 1801" << Before;
    QTest::newRow("left from the first day") << clock::FirstDay << K{Qt::Key_Left} << "window"
                                             << clock::FirstDay << "January 1801" << Before;
    QTest::newRow("up from January 1801") << dmy(9, 1, 1801) << K{Qt::Key_Up} << "window"
                                          << clock::FirstDay << "January 1801" << Before;
    QTest::newRow("right from the last day") << clock::LastDay << K{Qt::Key_Right} << "month"
                                             << clock::LastDay << "December 2099" << After;
    QTest::newRow("down from December 2099") << dmy(2, 12, 2099) << K{Qt::Key_Down} << "window"
                                             << clock::LastDay << "December 2099" << After;
    QTest::newRow("page down in 2099") << dmy(2, 5, 2099) << K{Qt::Key_PageDown} << "year"
                                       << clock::LastDay << "December 2099" << After;
}

void TestPopupCalendar::keys()
{
    QFETCH(qint32, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, target);
    QFETCH(qint32, date);
    QFETCH(QString, message);

    PopupCalendar calendar(start, 0);
    calendar.show();
    QWidget* focus = target == u"month"  ? static_cast<QWidget*>(calendar.monthEntry())
                     : target == u"year" ? static_cast<QWidget*>(calendar.yearEntry())
                                         : static_cast<QWidget*>(&calendar);
    for (int key : keys) {
        QTest::keyClick(focus, Qt::Key(key));
    }
    QCOMPARE(calendar.date(), date);
    QTEST(calendar.windowTitle(), "title");
    QCOMPARE(calendar.shownMonth(), clock::month(date));
    QCOMPARE(calendar.shownYear(), clock::year(date));
    QCOMPARE(calendar.monthEntry()->text(), QString::number(clock::month(date)));
    QCOMPARE(calendar.yearEntry()->text(), QString::number(clock::year(date)));
    QCOMPARE(highlightedCells(calendar), QList<int>{cellOf(calendar, clock::day(date))});
    QCOMPARE(m_messages.shown().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(m_messages.shown()[0].caption, QStringLiteral("Ilegal date"));
        QCOMPARE(m_messages.shown()[0].text, message);
    }
    QVERIFY(calendar.isVisible());
}

void TestPopupCalendar::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("keeps"); // the moved date, else the starting one

    QTest::newRow("enter") << "enter" << true;
    QTest::newRow("enter in the year entry") << "enter-year" << true;
    QTest::newRow("esc") << "esc" << false;
    QTest::newRow("esc in the month entry") << "esc-month" << false;
    QTest::newRow("right button on a day") << "right-cell" << false;
    QTest::newRow("right button on the window") << "right-window" << false;
    QTest::newRow("closing the window") << "close" << false;
}

void TestPopupCalendar::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, keeps);
    const qint32 start = dmy(15, 12, 2005);
    auto* calendar = new PopupCalendar(start, 0);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PopupCalendar> alive(calendar);
    QSignalSpy finished(calendar, &PopupCalendar::finished);
    calendar->show();
    QTest::keyClick(calendar, Qt::Key_Down);
    QTest::keyClick(calendar, Qt::Key_Right); // 2 January 2006

    if (how == u"enter") {
        QTest::keyClick(calendar, Qt::Key_Return);
    } else if (how == u"enter-year") {
        QTest::keyClick(calendar->yearEntry(), Qt::Key_Enter);
    } else if (how == u"esc") {
        QTest::keyClick(calendar, Qt::Key_Escape);
    } else if (how == u"esc-month") {
        QTest::keyClick(calendar->monthEntry(), Qt::Key_Escape);
    } else if (how == u"right-cell") {
        QTest::mouseClick(calendar->cellButton(cellOf(*calendar, 20)), Qt::RightButton);
    } else if (how == u"right-window") {
        QTest::mouseClick(calendar, Qt::RightButton, {}, QPoint(2, 2));
    } else {
        calendar->close();
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<qint32>(), keeps ? dmy(2, 1, 2006) : start);
    QTRY_VERIFY(alive.isNull()); // closed and gone
    QCOMPARE(finished.size(), 1);
}

void TestPopupCalendar::emptyDateOpensOnToday()
{
    PopupCalendar calendar(0, 0);
    QSignalSpy finished(&calendar, &PopupCalendar::finished);
    calendar.show();
    QCOMPARE(calendar.date(), dmy(15, 12, 2005));
    QCOMPARE(calendar.startingDate(), dmy(15, 12, 2005));
    QCOMPARE(calendar.windowTitle(), QStringLiteral("December 2005"));
    QCOMPARE(highlightedCells(calendar), QList<int>{cellOf(calendar, 15)});
    QTest::keyClick(&calendar, Qt::Key_PageUp);
    QTest::keyClick(&calendar, Qt::Key_Escape);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<qint32>(), dmy(15, 12, 2005));
}

void TestPopupCalendar::grid_data()
{
    QTest::addColumn<qint32>("date");
    QTest::addColumn<int>("firstCell"); // where "1" stands
    QTest::addColumn<int>("days");

    QTest::newRow("May 2006 starts on a Monday") << dmy(9, 5, 2006) << 0 << 31;
    QTest::newRow("January 2006 starts on a Sunday") << dmy(31, 1, 2006) << 6 << 31;
    QTest::newRow("October 2005 starts on a Saturday") << dmy(1, 10, 2005) << 5 << 31;
    QTest::newRow("February 2010, four full rows") << dmy(28, 2, 2010) << 0 << 28;
    QTest::newRow("February 2000, leap year") << dmy(29, 2, 2000) << 1 << 29;
    QTest::newRow("February 1900, not a leap year") << dmy(3, 2, 1900) << 3 << 28;
    QTest::newRow("January 1801") << clock::FirstDay << 3 << 31;
    QTest::newRow("December 2099") << clock::LastDay << 1 << 31;
    QTest::newRow("April 2005") << dmy(30, 4, 2005) << 4 << 30;
}

void TestPopupCalendar::grid()
{
    QFETCH(qint32, date);
    QFETCH(int, firstCell);
    QFETCH(int, days);

    PopupCalendar calendar(date, 0);
    const QStringList headings{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    QStringList shownHeadings;
    for (QLabel* label : calendar.findChildren<QLabel*>()) {
        if (label->text().size() == 2) {
            shownHeadings.append(label->text());
        }
    }
    QCOMPARE(shownHeadings, headings);
    for (int cell = 0; cell < PopupCalendar::CellCount; ++cell) {
        const int day = cell - firstCell + 1;
        const QString expected = day >= 1 && day <= days ? QString::number(day) : QString();
        QCOMPARE(calendar.cellText(cell), expected);
    }
    // The chosen day bold and blue; the rest normal and black.
    const int chosen = firstCell + clock::day(date) - 1;
    for (int cell = 0; cell < PopupCalendar::CellCount; ++cell) {
        const QToolButton* button = calendar.cellButton(cell);
        const bool isChosen = cell == chosen;
        QCOMPARE(button->font().weight(), isChosen ? 700 : 400);
        QCOMPARE(button->palette().color(QPalette::ButtonText),
                 isChosen ? QColor(0, 0, 255) : QColor(Qt::black));
    }
}

void TestPopupCalendar::entries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint32>("date");
    QTest::addColumn<QString>("message");

    // The calendar opens on 15 December 2005.
    QTest::newRow("month 5") << "month"
                             << "5" << dmy(1, 5, 2005) << "";
    QTest::newRow("month 13 wraps forward") << "month"
                                            << "13" << dmy(1, 1, 2006) << "";
    QTest::newRow("month 0 wraps back") << "month"
                                        << "0" << dmy(1, 12, 2004) << "";
    QTest::newRow("month -7 wraps back once") << "month"
                                              << "-7" << dmy(1, 12, 2004) << "";
    QTest::newRow("year 2010") << "year"
                               << "2010" << dmy(1, 12, 2010) << "";
    QTest::newRow("year 1800") << "year"
                               << "1800" << clock::FirstDay << Before;
    QTest::newRow("year 2100") << "year"
                               << "2100" << clock::LastDay << After;
    QTest::newRow("a year beyond 16 bits is not wrapped round")
        << "year"
        << "67536" << clock::LastDay << After;
    QTest::newRow("letters are refused") << "year"
                                         << "abc" << dmy(15, 12, 2005) << "";
}

void TestPopupCalendar::entries()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(qint32, date);
    QFETCH(QString, message);

    PopupCalendar calendar(dmy(15, 12, 2005), 0);
    calendar.show();
    calendar.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&calendar));
    QLineEdit* edit = entry == u"month" ? calendar.monthEntry() : calendar.yearEntry();
    QLineEdit* other = entry == u"month" ? calendar.yearEntry() : calendar.monthEntry();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    other->setFocus(); // leaving the entry completes it
    QCOMPARE(calendar.date(), date);
    QCOMPARE(calendar.shownMonth(), clock::month(date));
    QCOMPARE(calendar.shownYear(), clock::year(date));
    QCOMPARE(edit->text(), entry == u"month" ? QString::number(clock::month(date))
                                             : QString::number(clock::year(date)));
    QCOMPARE(highlightedCells(calendar), QList<int>{cellOf(calendar, clock::day(date))});
    QCOMPARE(m_messages.shown().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(m_messages.shown()[0].text, message);
    }
}

void TestPopupCalendar::enterTakesTheTypedValue_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint32>("date"); // after Enter
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("message");

    // The calendar opens on 15 December 2005.
    QTest::newRow("year 2010") << "year"
                               << "2010" << dmy(1, 12, 2010) << true << "";
    QTest::newRow("month 5") << "month"
                             << "5" << dmy(1, 5, 2005) << true << "";
    QTest::newRow("year untouched") << "year"
                                    << "" << dmy(15, 12, 2005) << true << "";
    QTest::newRow("year 2100 refused, stays open") << "year"
                                                   << "2100" << clock::LastDay << false << After;
    QTest::newRow("letters refused, stays open") << "year"
                                                 << "abc" << dmy(15, 12, 2005) << false << "";
}

void TestPopupCalendar::enterTakesTheTypedValue()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(qint32, date);
    QFETCH(bool, closes);
    QFETCH(QString, message);

    PopupCalendar calendar(dmy(15, 12, 2005), 0);
    QSignalSpy finished(&calendar, &PopupCalendar::finished);
    calendar.show();
    calendar.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&calendar));
    QLineEdit* edit = entry == u"month" ? calendar.monthEntry() : calendar.yearEntry();
    edit->setFocus();
    if (!typed.isEmpty()) {
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(calendar.date(), date);
    QCOMPARE(finished.size(), closes ? 1 : 0);
    if (closes)
        QCOMPARE(finished[0][0].value<qint32>(), date);
    QCOMPARE(calendar.isVisible(), !closes);
    QCOMPARE(m_messages.shown().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(m_messages.shown()[0].text, message);
}

void TestPopupCalendar::pickingCells()
{
    PopupCalendar calendar(dmy(15, 10, 2005), 0);
    QSignalSpy finished(&calendar, &PopupCalendar::finished);
    calendar.show();
    QTest::mouseClick(calendar.cellButton(0), Qt::LeftButton);  // blank: before 1 October
    QTest::mouseClick(calendar.cellButton(36), Qt::LeftButton); // blank: after the 31st
    QVERIFY(finished.isEmpty());
    QVERIFY(calendar.isVisible());
    QTest::mouseClick(calendar.cellButton(cellOf(calendar, 20)), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<qint32>(), dmy(20, 10, 2005));
    QCOMPARE(calendar.date(), dmy(20, 10, 2005));
    QVERIFY(!calendar.isVisible());
}

void TestPopupCalendar::jumpToToday()
{
    PopupCalendar calendar(dmy(3, 7, 1850), 0);
    calendar.show();
    QCOMPARE(calendar.todayButton()->toolTip(), QStringLiteral("Jump to today"));
    QTest::mouseClick(calendar.todayButton(), Qt::LeftButton);
    QCOMPARE(calendar.date(), dmy(15, 12, 2005));
    QCOMPARE(calendar.windowTitle(), QStringLiteral("December 2005"));
    QCOMPARE(highlightedCells(calendar), QList<int>{cellOf(calendar, 15)});
    QCOMPARE(calendar.startingDate(), dmy(3, 7, 1850));
}

void TestPopupCalendar::position_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("edge");
    QTest::addColumn<int>("expected");

    QTest::newRow("below") << 200 << "top" << 230;
    QTest::newRow("above") << -400 << "bottom" << 395;
    QTest::newRow("where it opens") << 0 << "top" << 60;
}

void TestPopupCalendar::position()
{
    QFETCH(int, position);
    QFETCH(QString, edge);
    QFETCH(int, expected);
    PopupCalendar calendar(dmy(1, 1, 2005), position);
    calendar.move(50, 60);
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    const QRect frame = calendar.frameGeometry();
    QCOMPARE(edge == u"top" ? frame.top() : frame.top() + frame.height(), expected);
    QCOMPARE(frame.left(), 50);
}

// Opened from a button at an edge of the screen, the calendar lies wholly on it.
void TestPopupCalendar::staysOnScreen_data()
{
    QTest::addColumn<Qt::Alignment>("corner");
    QTest::newRow("right edge") << Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("bottom edge") << Qt::Alignment(Qt::AlignHCenter | Qt::AlignBottom);
    QTest::newRow("bottom right") << Qt::Alignment(Qt::AlignRight | Qt::AlignBottom);
}

void TestPopupCalendar::staysOnScreen()
{
    QFETCH(Qt::Alignment, corner);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    auto* button = new QPushButton(QStringLiteral("Select date"), &form);
    button->resize(80, 24);
    form.resize(80, 24);
    form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, corner, form.size(), screen));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    std::optional<qint32> result;
    popupCalendar(button, dmy(7, 7, 2007)).then([&](qint32 date) { result = date; });
    PopupCalendar* calendar = form.findChild<PopupCalendar*>();
    QVERIFY(calendar);
    QVERIFY(QTest::qWaitForWindowExposed(calendar));
    QVERIFY2(screen.contains(calendar->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(calendar->frameGeometry().x())
                            .arg(calendar->frameGeometry().y())
                            .arg(calendar->frameGeometry().width())
                            .arg(calendar->frameGeometry().height())));
    QTest::keyClick(calendar, Qt::Key_Escape);
    QTRY_VERIFY(result.has_value());
}

void TestPopupCalendar::awaitedByCaller()
{
    QMdiArea frame;
    auto* form = new QWidget;
    auto* button = new QPushButton(QStringLiteral("Select date"), form);
    QMdiSubWindow* child = frame.addSubWindow(form);
    auto* other = frame.addSubWindow(new QLabel(QStringLiteral("another list")));
    frame.resize(600, 400);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    std::optional<qint32> result;
    popupCalendar(button, dmy(7, 7, 2007)).then([&](qint32 date) { result = date; });
    PopupCalendar* calendar = frame.findChild<PopupCalendar*>();
    QVERIFY(calendar);
    QVERIFY(!child->isEnabled());
    QVERIFY(other->isEnabled());
    QVERIFY(calendar->isEnabled());
    QCOMPARE(calendar->frameGeometry().top(), button->mapToGlobal(QPoint(0, 0)).y() + 30);
    QTest::keyClick(calendar, Qt::Key_PageDown);
    QTest::keyClick(calendar, Qt::Key_Return);
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, dmy(1, 7, 2008));
    QVERIFY(child->isEnabled());
    QTRY_VERIFY(!frame.findChild<PopupCalendar*>());
}

void TestPopupCalendar::answeredInAdvance()
{
    PopupCalendar::setNextAnswer(dmy(24, 12, 2026));
    std::optional<qint32> result;
    popupCalendar(0, 0, nullptr).then([&](qint32 date) { result = date; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, dmy(24, 12, 2026));
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget* w) { return qobject_cast<PopupCalendar*>(w); }));
}

QTEST_MAIN(TestPopupCalendar)
#include "test_popup_calendar.moc"
