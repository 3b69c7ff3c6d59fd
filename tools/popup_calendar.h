#pragma once
// The popup calendar: a small window with a month grid from which the user
// picks a date. It works on day numbers (day 4 is 1 January 1801) and covers
// 1 January 1801 to 31 December 2099.
//
// Callers await popupCalendar(); it returns the chosen date, or the date the
// calendar opened on when the user cancels (Esc, right mouse button, closing
// the window). Tests of callers answer it in advance with setNextAnswer().

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace koral {

class MessagePresenter;
class WidgetResizer;

class PopupCalendar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CellCount = 37;

    // verticalPosition > 0: the window's top goes to the position plus 30;
    // < 0: its bottom goes 5 above the position's absolute value; 0: it stays
    // where it opens. Positions are screen coordinates.
    PopupCalendar(qint32 date, int verticalPosition, QWidget* parent = nullptr);
    ~PopupCalendar() override;

    qint32 date() const { return m_date; }
    qint32 startingDate() const { return m_starting; }
    int shownMonth() const { return m_month; }
    int shownYear() const { return m_year; }

    QString cellText(int cell) const; // cell 0..36
    bool isCellHighlighted(int cell) const;
    QToolButton* cellButton(int cell) const { return m_cells.value(cell); }
    QLineEdit* monthEntry() const { return m_monthEntry; }
    QLineEdit* yearEntry() const { return m_yearEntry; }
    QToolButton* todayButton() const { return m_today; }

    // The next popupCalendar() call returns `date` at once, without a window.
    static void setNextAnswer(qint32 date);
    static void clearNextAnswer();
    static std::optional<qint32> takeNextAnswer();

    // Where the calendar's messages go (the refused dates); nullptr, the
    // default, shows them in a standard message box.
    static void setMessagePresenter(MessagePresenter* presenter);

signals:
    // Once, when the window closes: the chosen date or, on cancel, the starting date.
    void finished(qint32 date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    // False when the shown year was out of range and has been refused.
    bool refresh();
    void rebuildGrid();
    void showMonthInEntries();
    void wrapMonth();
    void toFirstOfShownMonth();
    void stepMonths(int months);
    void stepDays(int days);
    void jumpToToday();
    // The value typed in a Month or Year entry; nothing when unchanged or refused.
    // `refused` is set when the text could not be read.
    std::optional<int> enteredValue(QLineEdit* entry, bool* refused = nullptr);
    // Take what was typed; false when it was refused.
    bool monthEntered();
    bool yearEntered();
    bool takeTypedValue(QObject* entry);
    void pickCell(int cell);
    void finish(bool cancelled);
    static void setCellHighlight(QToolButton* cell, bool on);

    qint32 m_date = 0;
    qint32 m_starting = 0;
    int m_month = 1;
    int m_year = 1801;
    bool m_monthChanged = false;
    bool m_done = false;
    int m_verticalPosition = 0;
    bool m_placed = false;
    QList<QToolButton*> m_cells;
    QToolButton* m_today = nullptr;
    QLineEdit* m_monthEntry = nullptr;
    QLineEdit* m_yearEntry = nullptr;
    WidgetResizer* m_resizer = nullptr;
};

// Opens the calendar for the window that holds `caller` (which waits, disabled,
// while it is open) and calls `done` with the resulting date when it closes.
PopupCalendar* openPopupCalendar(qint32 date, int verticalPosition, QWidget* caller,
                                 std::function<void(qint32)> done);

// The calendar as a call that the caller awaits.
QCoro::Task<qint32> popupCalendar(qint32 date, int verticalPosition, QWidget* caller = nullptr);
// Opens just below `anchor` (a "Select date" button).
QCoro::Task<qint32> popupCalendar(QWidget* anchor, qint32 date);

} // namespace koral
