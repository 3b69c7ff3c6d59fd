#include "engine/widgets/message_box_presenter.h"

#include <cstdlib>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

namespace koral {

namespace {

struct ButtonMap
{
    int ours;
    QMessageBox::StandardButton qt;
};

constexpr ButtonMap buttonMap[] = {
    {ButtonOk, QMessageBox::Ok},
    {ButtonYes, QMessageBox::Yes},
    {ButtonNo, QMessageBox::No},
    {ButtonCancel, QMessageBox::Cancel},
};

// A message box that opens centred on the window that asks, rather than on
// the top-level window or the screen.
class CentredMessageBox final : public QMessageBox
{
public:
    explicit CentredMessageBox(QWidget* asking)
        : QMessageBox(asking ? asking->window() : nullptr), m_asking(asking)
    {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // lays the box out at its final size
        if (!m_asking)
            return;
        const QPoint centre = m_asking->mapToGlobal(m_asking->rect().center());
        QRect placed(QPoint(0, 0), frameGeometry().size());
        placed.moveCenter(centre);
        if (QScreen* screen = m_asking->screen()) {
            const QRect available = screen->availableGeometry();
            placed.moveLeft(qBound(available.left(), placed.left(),
                                   qMax(available.left(), available.right() - placed.width())));
            placed.moveTop(qBound(available.top(), placed.top(),
                                  qMax(available.top(), available.bottom() - placed.height())));
        }
        move(placed.topLeft());
    }

private:
    QPointer<QWidget> m_asking;
};

} // namespace

QWidget* MessageBoxPresenter::askingWindow()
{
    QWidget* start = QApplication::focusWidget();
    if (!start)
        start = QApplication::activeWindow();
    QWidget* top = nullptr;
    for (QWidget* w = start; w && !top; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w))
            return w;
        if (w->isWindow())
            top = w;
    }
    // No control has the focus for a moment (a box has just closed): the
    // frame's current child window, else the first window on screen.
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (!top && w->isVisible() && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip)
            top = w;
    if (!top)
        return nullptr;
    QList<QMdiArea*> areas = top->findChildren<QMdiArea*>();
    if (auto* area = qobject_cast<QMdiArea*>(top))
        areas.prepend(area);
    for (QMdiArea* area : areas)
        if (QMdiSubWindow* current = area->currentSubWindow())
            return current;
    return top;
}

std::unique_ptr<QMessageBox> MessageBoxPresenter::makeBox(const MessageRequest& request,
                                                          QWidget* asking)
{
    std::unique_ptr<QMessageBox> box = std::make_unique<CentredMessageBox>(asking);
    box->setWindowTitle(request.caption);
    box->setText(QString(request.text).replace(u'|', u'\n'));
    box->setIcon(request.icon == MessageIcon::Warning    ? QMessageBox::Warning
                 : request.icon == MessageIcon::Question ? QMessageBox::Question
                                                         : QMessageBox::Information);
    QMessageBox::StandardButtons buttons;
    for (const ButtonMap& b : buttonMap)
        if (request.buttons & b.ours)
            buttons |= b.qt;
    box->setStandardButtons(buttons);
    for (const ButtonMap& b : buttonMap)
        if (request.defaultButton == b.ours)
            box->setDefaultButton(b.qt);
    box->setAccessibleName(request.caption);
    return box;
}

int MessageBoxPresenter::answerOf(int standardButton)
{
    for (const ButtonMap& b : buttonMap)
        if (standardButton == b.qt)
            return b.ours;
    return ButtonCancel;
}

int MessageBoxPresenter::present(const MessageRequest& request)
{
    auto box = makeBox(request, m_parent ? m_parent.data() : askingWindow());
    const int pressed = box->exec();
    // Closing the box without a button counts as Cancel where there is one,
    // else as the only button.
    if (pressed == QMessageBox::NoButton || pressed == QMessageBox::Escape) {
        if (request.buttons & ButtonCancel)
            return ButtonCancel;
        return request.buttons == ButtonOk ? ButtonOk : request.defaultButton;
    }
    return answerOf(pressed);
}

void MessageBoxPresenter::halt(const QString& text)
{
    MessageRequest request;
    request.caption = QApplication::applicationDisplayName();
    request.text = text;
    makeBox(request, m_parent ? m_parent.data() : askingWindow())->exec();
    std::exit(EXIT_FAILURE);
}

} // namespace koral
