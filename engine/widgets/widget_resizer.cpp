#include "engine/widgets/widget_resizer.h"

#include "engine/widgets/dialog_units.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace koral {

WidgetResizer::WidgetResizer(QWidget* window, int mode)
    : QObject(window), m_window(window), m_resizer(*this)
{
    record(mode);
    window->installEventFilter(this);
}

WidgetResizer::~WidgetResizer()
{
    endDeferral();
}

ControlKind WidgetResizer::kindOf(const QWidget* widget)
{
    if (!widget) {
        return ControlKind::None;
    }
    if (qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget)) {
        return ControlKind::Menu;
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->buddy() ? ControlKind::Prompt : ControlKind::String;
    }
    if (qobject_cast<const QLineEdit*>(widget)) {
        return ControlKind::Entry;
    }
    if (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) {
        return ControlKind::Text;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable() ? ControlKind::DropCombo : ControlKind::DropList;
    }
    if (qobject_cast<const QAbstractSpinBox*>(widget)) {
        return ControlKind::Spin;
    }
    if (qobject_cast<const QCheckBox*>(widget)) {
        return ControlKind::Check;
    }
    if (qobject_cast<const QRadioButton*>(widget)) {
        return ControlKind::Radio;
    }
    if (qobject_cast<const QAbstractButton*>(widget)) {
        return ControlKind::Button;
    }
    if (qobject_cast<const QAbstractItemView*>(widget)) {
        return ControlKind::List;
    }
    if (qobject_cast<const QGroupBox*>(widget)) {
        return ControlKind::Group;
    }
    if (qobject_cast<const QTabWidget*>(widget)) {
        return ControlKind::Sheet;
    }
    if (qobject_cast<const QProgressBar*>(widget)) {
        return ControlKind::Progress;
    }
    return ControlKind::Other;
}

void WidgetResizer::record(int mode)
{
    m_controls.clear();
    if (m_window) {
        for (QObject* child : m_window->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isWindow()) {
                m_controls.append(widget);
            }
        }
    }
    m_resizer.record(mode);
}

void WidgetResizer::resize()
{
    if (m_window) {
        m_resizer.resize();
    }
}

void WidgetResizer::free()
{
    m_resizer.free();
    m_controls.clear();
}

QWidget* WidgetResizer::control(int number) const
{
    if (number < 1 || number > m_controls.size()) {
        return nullptr;
    }
    return m_controls.at(number - 1);
}

bool WidgetResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        resize();
    }
    return QObject::eventFilter(watched, event);
}

QRect WidgetResizer::windowBox() const
{
    return m_window ? QRect(m_window->pos(), m_window->size()) : QRect();
}

int WidgetResizer::firstControl() const
{
    return 1;
}

int WidgetResizer::lastControl() const
{
    return int(m_controls.size());
}

ControlKind WidgetResizer::controlKind(int number) const
{
    return kindOf(control(number));
}

QRect WidgetResizer::controlBox(int number) const
{
    const QWidget* widget = control(number);
    if (!widget) {
        return {};
    }
    QRect box = widget->geometry();
    if (widget->property(DialogUnits::NaturalWidthProperty).toBool()) {
        box.setWidth(1); // placed without a width: it sizes itself
    }
    return box;
}

void WidgetResizer::moveControl(int number, const QRect& box, bool keepNaturalWidth)
{
    if (QWidget* widget = control(number)) {
        QRect target = box;
        if (keepNaturalWidth) {
            target.setWidth(widget->sizeHint().width());
        }
        widget->setGeometry(target);
    }
    if (m_deferred > 0 && --m_deferred == 0) {
        endDeferral();
    }
}

int WidgetResizer::deferMoves(int count)
{
    const int before = m_deferred;
    m_deferred = count;
    if (count > 0 && m_window && m_window->updatesEnabled()) {
        // Repainting waits until the whole batch has moved.
        m_window->setUpdatesEnabled(false);
        m_frozeUpdates = true;
    }
    return before;
}

void WidgetResizer::setDeferredMoves(int setting)
{
    m_deferred = setting;
    if (setting <= 0) {
        endDeferral();
    }
}

void WidgetResizer::endDeferral()
{
    if (m_frozeUpdates && m_window) {
        m_window->setUpdatesEnabled(true);
    }
    m_frozeUpdates = false;
}

} // namespace koral
