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
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace koral {

namespace {

// A widget that a layout of container places, at any depth of its layouts.
bool placedByLayout(const QLayout* layout, const QWidget* widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (item->layout() && placedByLayout(item->layout(), widget))
            return true;
    }
    return false;
}

int ceilDiv(qint64 value, qint64 divisor)
{
    return int((value + divisor - 1) / divisor);
}

} // namespace

WidgetResizer::WidgetResizer(QWidget* window, int mode)
    : QObject(window), m_window(window), m_resizer(*this), m_ownMinimum(window->minimumSize())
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
    for (const QPointer<QWidget>& c : std::as_const(m_containers)) {
        if (c && c != m_window) {
            c->removeEventFilter(this);
        }
    }
    m_containers.clear();
    if (m_window) {
        collect(m_window);
    }
    m_resizer.record(mode);
    updateMinimumSize();
}

void WidgetResizer::collect(QWidget* container)
{
    if (container != m_window) {
        container->installEventFilter(this);
    }
    m_containers.append(container);
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || placedByLayout(container->layout(), widget)) {
            continue;
        }
        m_controls.append(widget);
        collectInside(widget);
    }
}

void WidgetResizer::collectInside(QWidget* widget)
{
    // A window inside with a resizer of its own places its own controls.
    if (widget->findChild<WidgetResizer*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    if (auto* sheet = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < sheet->count(); ++i) {
            collect(sheet->widget(i));
        }
        return;
    }
    if (qobject_cast<QGroupBox*>(widget) || widget->metaObject() == &QWidget::staticMetaObject) {
        collect(widget);
    }
}

QSize WidgetResizer::neededSize(const QWidget* widget)
{
    if (!widget || widget->isHidden()) {
        return {0, 0};
    }
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (button && !qobject_cast<const QCheckBox*>(widget) &&
        !qobject_cast<const QRadioButton*>(widget)) {
        // The text and the button's margins; the style's least size for
        // buttons is a matter of looks, not of the text.
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        const QStyle* style = button->style();
        const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) +
                          style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        int width = text.width() + frame;
        if (!button->icon().isNull()) {
            width += button->iconSize().width() + 4;
        }
        return {width,
                std::max(text.height(), button->icon().isNull() ? 0 : button->iconSize().height()) +
                    frame};
    }
    if (button) {
        return widget->sizeHint(); // the box or circle and the text beside it
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A wrapping label takes the lines it needs within its width.
        if (label->wordWrap()) {
            return {0, 0};
        }
        return label->text().isEmpty() ? QSize(0, 0) : label->sizeHint();
    }
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTabBar*>(widget)) {
        return {0, widget->minimumSizeHint().height()};
    }
    return {0, 0};
}

QSize WidgetResizer::openingSize(int number) const
{
    const QList<ResizerEntry>& entries = m_resizer.entries();
    const auto it =
        std::lower_bound(entries.begin(), entries.end(), number,
                         [](const ResizerEntry& e, int control) { return e.control < control; });
    return it != entries.end() && it->control == number ? it->opening.size() : QSize();
}

QSize WidgetResizer::minimumWindowSize() const
{
    const QRect opening = m_resizer.openingBox();
    int width = 0;
    int height = 0;
    const QList<ResizerEntry>& entries = m_resizer.entries();
    for (const ResizerEntry& e : entries) {
        const QSize need = neededSize(control(e.control));
        // A control that sizes its own width needs no width of the window.
        if (e.opening.width() > 1 && !(e.flags & resize::KeepWidth)) {
            width =
                std::max(width, ceilDiv(qint64(opening.width()) * need.width(), e.opening.width()));
        }
        if (e.opening.height() > 0 && !(e.flags & resize::KeepHeight)) {
            height = std::max(
                height, ceilDiv(qint64(opening.height()) * need.height(), e.opening.height()));
        }
    }
    // Never more than the window opened with: what its design cuts, no
    // size of the window can show.
    return {std::min(width, opening.width()), std::min(height, opening.height())};
}

void WidgetResizer::updateMinimumSize()
{
    if (!m_window || m_resizer.entries().isEmpty()) {
        return;
    }
    const QSize minimum = minimumWindowSize().expandedTo(m_ownMinimum);
    if (minimum != m_window->minimumSize()) {
        m_window->setMinimumSize(minimum);
    }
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
    // A control's text has changed (a label or button placed without a
    // layout asks its parent to lay out anew): the window's minimum follows.
    if (event->type() == QEvent::LayoutRequest) {
        updateMinimumSize();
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
        // Never smaller than its text needs, nor than it was designed when
        // that is less.
        const QSize need = neededSize(widget).boundedTo(openingSize(number));
        target.setWidth(std::max(target.width(), need.width()));
        target.setHeight(std::max(target.height(), need.height()));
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
