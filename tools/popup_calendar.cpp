#include "tools/popup_calendar.h"

#include "engine/clock.h"
#include "engine/picture.h"
#include "engine/widgets/dialog_units.h"
#include "engine/widgets/message_box_presenter.h"
#include "engine/widgets/widget_resizer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

namespace koral {

namespace {

const QString MonthPicture = QStringLiteral("n-6");
const QString DatePicture = QStringLiteral("D6");
const QString IllegalCaption = QStringLiteral("Ilegal date");

constexpr int FontNormal = 400;
constexpr int FontBold = 700;
const QColor ChosenColour(0, 0, 255); // red-green-blue value 16711680

MessagePresenter* installedPresenter = nullptr;
std::optional<qint32> nextAnswer;

// Month and year of any day number; numbers outside the calendar fall just
// before its first or just after its last year, where the limits refuse them.
void monthAndYear(qint32 date, int& month, int& year)
{
    if (date < clock::FirstDay) {
        month = 12;
        year = clock::FirstYear - 1;
    } else if (date > clock::LastDay) {
        month = 1;
        year = clock::LastYear + 1;
    } else {
        month = clock::month(date);
        year = clock::year(date);
    }
}

// Entries hold 16-bit values: anything typed beyond that range stays at its end
// rather than wrapping round into a plausible year.
int toShort(qint32 value)
{
    return qBound(-32768, int(value), 32767);
}

// A day of the shown month, read as the user would type it in the date picture.
qint32 readDate(const QString& day, int month, int year)
{
    const PictureParse parsed = Picture::parse(DatePicture, day + u'/' + QString::number(month) +
                                                                u'/' + QString::number(year));
    return parsed.ok ? parsed.value.toInt() : 0;
}

// Lets a coroutine wait for the calendar without depending on the window's lifetime.
class CalendarWaiter : public QObject
{
    Q_OBJECT
signals:
    void closed(qint32 date);
};

} // namespace

void PopupCalendar::setMessagePresenter(MessagePresenter* presenter)
{
    installedPresenter = presenter;
}

void PopupCalendar::setNextAnswer(qint32 date)
{
    nextAnswer = date;
}

void PopupCalendar::clearNextAnswer()
{
    nextAnswer.reset();
}

std::optional<qint32> PopupCalendar::takeNextAnswer()
{
    std::optional<qint32> answer = nextAnswer;
    nextAnswer.reset();
    return answer;
}

PopupCalendar::PopupCalendar(qint32 date, int verticalPosition, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_verticalPosition(verticalPosition)
{
    buildWindow();
    m_date = date == 0 ? clock::today() : date;
    m_starting = m_date;
    monthAndYear(m_date, m_month, m_year);
    m_monthChanged = true;
    refresh();
}

PopupCalendar::~PopupCalendar()
{
    // Destroyed with its parent before the user answered: that is a cancel.
    if (!m_done) {
        m_done = true;
        emit finished(m_starting);
    }
}

void PopupCalendar::buildWindow()
{
    setObjectName(QStringLiteral("PopupCalendar"));
    setFocusPolicy(Qt::StrongFocus);

    // Control boxes in dialog units.
    m_today = new QToolButton(this);
    m_today->setText(QStringLiteral("Today"));
    m_today->setIcon(QIcon::fromTheme(QStringLiteral("go-jump-today")));
    m_today->setToolTip(QStringLiteral("Jump to today"));
    m_today->setAccessibleName(QStringLiteral("Jump to today"));
    m_today->setFocusPolicy(Qt::NoFocus);
    DialogUnits::place(m_today, 4, 4, 24, 12);
    connect(m_today, &QToolButton::clicked, this, &PopupCalendar::jumpToToday);

    auto* monthLabel = new QLabel(QStringLiteral("Month"), this);
    DialogUnits::place(monthLabel, 32, 6, 22, 8);
    m_monthEntry = new QLineEdit(this);
    m_monthEntry->setToolTip(QStringLiteral("Change month"));
    m_monthEntry->setMaxLength(Picture::width(MonthPicture));
    m_monthEntry->setAlignment(Qt::AlignRight);
    monthLabel->setBuddy(m_monthEntry);
    DialogUnits::place(m_monthEntry, 56, 4, 16, 12);
    connect(m_monthEntry, &QLineEdit::editingFinished, this, [this] { monthEntered(); });

    auto* yearLabel = new QLabel(QStringLiteral("Year"), this);
    DialogUnits::place(yearLabel, 76, 6, 18, 8);
    m_yearEntry = new QLineEdit(this);
    m_yearEntry->setToolTip(QStringLiteral("Change year"));
    m_yearEntry->setMaxLength(Picture::width(MonthPicture));
    m_yearEntry->setAlignment(Qt::AlignRight);
    yearLabel->setBuddy(m_yearEntry);
    DialogUnits::place(m_yearEntry, 96, 4, 24, 12);
    connect(m_yearEntry, &QLineEdit::editingFinished, this, [this] { yearEntered(); });

    constexpr int Left = 4, ColumnWidth = 17, HeadingTop = 20, GridTop = 31, RowHeight = 12;
    static const char* const headings[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    for (int column = 0; column < 7; ++column) {
        auto* heading = new QLabel(QString::fromLatin1(headings[column]), this);
        heading->setAlignment(Qt::AlignCenter);
        DialogUnits::place(heading, Left + column * ColumnWidth, HeadingTop, ColumnWidth, 10);
    }
    for (int cell = 0; cell < CellCount; ++cell) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        DialogUnits::place(button, Left + (cell % 7) * ColumnWidth,
                           GridTop + (cell / 7) * RowHeight, ColumnWidth, RowHeight);
        connect(button, &QToolButton::clicked, this, [this, cell] { pickCell(cell); });
        m_cells.append(button);
    }
    const DialogUnits units(font());
    resize(units.toPixelsX(2 * Left + 7 * ColumnWidth),
           units.toPixelsY(GridTop + 6 * RowHeight + 4));
    m_resizer = new WidgetResizer(this, 1);

    // The window's keys and the right mouse button work wherever the focus is.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

QString PopupCalendar::cellText(int cell) const
{
    return cell >= 0 && cell < m_cells.size() ? m_cells[cell]->text() : QString();
}

bool PopupCalendar::isCellHighlighted(int cell) const
{
    return cell >= 0 && cell < m_cells.size() && m_cells[cell]->font().weight() == FontBold;
}

void PopupCalendar::setCellHighlight(QToolButton* cell, bool on)
{
    QFont font = cell->font();
    font.setWeight(QFont::Weight(on ? FontBold : FontNormal));
    cell->setFont(font);
    QPalette palette = cell->palette();
    palette.setColor(QPalette::ButtonText, on ? ChosenColour : QColor(Qt::black));
    cell->setPalette(palette);
}

bool PopupCalendar::refresh()
{
    const bool inRange = m_year > clock::FirstYear - 1 && m_year < clock::LastYear + 1;
    if (m_year <= clock::FirstYear - 1 || m_year >= clock::LastYear + 1) {
        const bool before = m_year <= clock::FirstYear - 1;
        m_date = before ? clock::FirstDay : clock::LastDay;
        monthAndYear(m_date, m_month, m_year);
        m_monthChanged = true;
        QApplication::beep();
        const MessageRequest request{
            IllegalCaption,
            before ? QStringLiteral("You can not use the calendar for|dates before the year 1801")
                   : QStringLiteral("You can not use the calendar for|dates after the year 2099"),
            MessageIcon::Warning, ButtonOk, ButtonOk};
        if (installedPresenter) {
            installedPresenter->present(request);
        } else {
            MessageBoxPresenter(this).present(request);
        }
    }
    if (m_monthChanged) {
        setWindowTitle(clock::monthName(m_month) + u' ' + QString::number(m_year));
    }
    for (QToolButton* cell : m_cells) {
        setCellHighlight(cell, false);
    }
    if (m_monthChanged) {
        rebuildGrid();
    }
    int month = 0, year = 0;
    monthAndYear(m_date, month, year);
    if (month == m_month && year == m_year) {
        const QString day = QString::number(clock::day(m_date));
        for (QToolButton* cell : m_cells) {
            if (cell->text() == day) {
                setCellHighlight(cell, true);
            }
        }
    }
    m_monthChanged = false;
    showMonthInEntries();
    return inRange;
}

void PopupCalendar::rebuildGrid()
{
    const int days = clock::daysInMonth(m_month, m_year);
    // Monday is the first cell of a row, Sunday the seventh.
    const int first = (clock::weekday(clock::dayNumber(1, m_month, m_year)) + 6) % 7;
    for (int cell = 0; cell < CellCount; ++cell) {
        const int day = cell - first + 1;
        const bool used = day >= 1 && day <= days;
        m_cells[cell]->setText(used ? QString::number(day) : QString());
        m_cells[cell]->setAccessibleName(used ? QString::number(day) : QStringLiteral("No day"));
    }
}

void PopupCalendar::showMonthInEntries()
{
    m_monthEntry->setText(Picture::format(MonthPicture, m_month));
    m_yearEntry->setText(Picture::format(MonthPicture, m_year));
}

void PopupCalendar::wrapMonth()
{
    if (m_month > 12) {
        m_month = 1;
        m_year = toShort(m_year + 1);
    } else if (m_month < 1) {
        m_month = 12;
        m_year = toShort(m_year - 1);
    }
}

void PopupCalendar::toFirstOfShownMonth()
{
    m_date = readDate(QStringLiteral("1"), m_month, m_year);
    m_monthChanged = true;
}

void PopupCalendar::stepMonths(int months)
{
    m_month += months % 12;
    m_year = toShort(m_year + months / 12);
    wrapMonth();
    toFirstOfShownMonth();
    refresh();
}

void PopupCalendar::stepDays(int days)
{
    m_date += days;
    int month = 0, year = 0;
    monthAndYear(m_date, month, year);
    if (month != m_month || year != m_year) {
        m_month = month;
        m_year = year;
        m_monthChanged = true;
    }
    refresh();
}

void PopupCalendar::jumpToToday()
{
    m_date = clock::today();
    monthAndYear(m_date, m_month, m_year);
    m_monthChanged = true;
    refresh();
}

std::optional<int> PopupCalendar::enteredValue(QLineEdit* entry, bool* refused)
{
    if (m_done || !entry->isModified()) {
        return std::nullopt;
    }
    const PictureParse parsed = Picture::parse(MonthPicture, entry->text());
    if (!parsed.ok) {
        QApplication::beep();
        showMonthInEntries();
        if (refused)
            *refused = true;
        return std::nullopt;
    }
    return toShort(parsed.value.toInt());
}

bool PopupCalendar::monthEntered()
{
    bool refused = false;
    if (const std::optional<int> month = enteredValue(m_monthEntry, &refused)) {
        m_month = *month;
        wrapMonth();
        toFirstOfShownMonth();
        return refresh();
    }
    return !refused;
}

bool PopupCalendar::yearEntered()
{
    bool refused = false;
    if (const std::optional<int> year = enteredValue(m_yearEntry, &refused)) {
        m_year = *year;
        toFirstOfShownMonth();
        return refresh();
    }
    return !refused;
}

bool PopupCalendar::takeTypedValue(QObject* watched)
{
    if (watched == m_monthEntry)
        return monthEntered();
    if (watched == m_yearEntry)
        return yearEntered();
    return true;
}

void PopupCalendar::pickCell(int cell)
{
    const QString day = cellText(cell);
    if (m_done || day.isEmpty()) {
        return;
    }
    m_date = readDate(day, m_month, m_year);
    finish(false);
}

void PopupCalendar::finish(bool cancelled)
{
    if (m_done) {
        return;
    }
    if (cancelled) {
        m_date = m_starting;
    }
    m_done = true;
    emit finished(m_date);
    close();
}

bool PopupCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (m_done) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A month or year typed and not yet taken counts first; one that is
            // refused keeps the window open on what the refusal left.
            if (takeTypedValue(watched))
                finish(false);
            return true;
        case Qt::Key_Escape:
            finish(true);
            return true;
        case Qt::Key_Left:
            stepDays(-1);
            return true;
        case Qt::Key_Right:
            stepDays(1);
            return true;
        case Qt::Key_Up:
            stepMonths(-1);
            return true;
        case Qt::Key_Down:
            stepMonths(1);
            return true;
        case Qt::Key_PageUp:
            stepMonths(-12);
            return true;
        case Qt::Key_PageDown:
            stepMonths(12);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        finish(true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PopupCalendar::closeEvent(QCloseEvent* event)
{
    // Closing the window by its title bar is a cancel.
    finish(true);
    QWidget::closeEvent(event);
}

void PopupCalendar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed) {
        return;
    }
    m_placed = true;
    // pos() is where the window's frame goes; the frame's height counts its title bar.
    if (m_verticalPosition > 0) {
        move(pos().x(), m_verticalPosition + 30);
    } else if (m_verticalPosition < 0) {
        move(pos().x(), -m_verticalPosition - frameGeometry().height() - 5);
    }
    // Wholly on the screen it opens on, however near its edges the caller is.
    if (QScreen* on = screen()) {
        const QRect room = on->availableGeometry();
        const QRect placed = frameGeometry();
        const int x =
            std::max(room.left(), std::min(placed.x(), room.right() + 1 - placed.width()));
        const int y =
            std::max(room.top(), std::min(placed.y(), room.bottom() + 1 - placed.height()));
        if (x != placed.x() || y != placed.y())
            move(x, y);
    }
    setFocus();
}

PopupCalendar* openPopupCalendar(qint32 date, int verticalPosition, QWidget* caller,
                                 std::function<void(qint32)> done)
{
    QWidget* parent = caller ? caller->window() : nullptr;
    QWidget* waiting = nullptr;
    for (QWidget* w = caller; w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w)) {
            waiting = w;
            break;
        }
    }
    auto* calendar = new PopupCalendar(date, verticalPosition, parent);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    if (caller) {
        calendar->move(caller->mapToGlobal(QPoint(0, 0)));
    }
    // The calling child window waits; the frame's other windows stay usable.
    // Without a child window the calendar is modal to its top-level window.
    const bool wasEnabled = waiting && waiting->isEnabled();
    if (waiting) {
        waiting->setEnabled(false);
    } else if (parent) {
        calendar->setWindowModality(Qt::WindowModal);
    }
    QObject::connect(calendar, &PopupCalendar::finished, calendar,
                     [done = std::move(done), waitingWindow = QPointer<QWidget>(waiting),
                      wasEnabled](qint32 result) {
                         if (waitingWindow) {
                             waitingWindow->setEnabled(wasEnabled);
                         }
                         if (done) {
                             done(result);
                         }
                     });
    calendar->show();
    return calendar;
}

QCoro::Task<qint32> popupCalendar(qint32 date, int verticalPosition, QWidget* caller)
{
    if (const std::optional<qint32> answer = PopupCalendar::takeNextAnswer()) {
        co_return *answer;
    }
    CalendarWaiter waiter;
    openPopupCalendar(date, verticalPosition, caller,
                      [&waiter](qint32 result) { emit waiter.closed(result); });
    const std::optional<qint32> result = co_await qCoro(&waiter, &CalendarWaiter::closed);
    co_return result.value_or(date);
}

QCoro::Task<qint32> popupCalendar(QWidget* anchor, qint32 date)
{
    return popupCalendar(date, anchor ? anchor->mapToGlobal(QPoint(0, 0)).y() : 0, anchor);
}

} // namespace koral

#include "popup_calendar.moc"
