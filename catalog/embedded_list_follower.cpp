#include "catalog/embedded_list_follower.h"

#include "engine/widgets/browse_window.h"
#include "engine/widgets/form_procedure_window.h"
#include "engine/widgets/form_window.h"

#include <QChildEvent>
#include <QTableView>

namespace koral {

EmbeddedListFollower::EmbeddedListFollower(FormProcedureWindow& window)
    : QObject(&window), m_form(&window.form())
{
    for (size_t i = 0; i < m_form->engine().decl().lists.size(); ++i) {
        QWidget* area = m_form->listArea(int(i));
        if (!area)
            continue;
        area->installEventFilter(this);
        for (QObject* child : area->children())
            follow(child);
    }
}

void EmbeddedListFollower::attach(FormProcedureWindow& window)
{
    if (!window.form().engine().decl().lists.empty())
        new EmbeddedListFollower(window);
}

bool EmbeddedListFollower::eventFilter(QObject* watched, QEvent* event)
{
    // A list window is made when the form first refreshes; it is complete
    // by the time it is polished, before it opens and fills its page.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        follow(static_cast<QChildEvent*>(event)->child());
    return QObject::eventFilter(watched, event);
}

void EmbeddedListFollower::follow(QObject* child)
{
    auto* list = qobject_cast<BrowseWindow*>(child);
    if (!list || m_followed.contains(list))
        return;
    m_followed.insert(list);
    connect(list, &QObject::destroyed, this, [this, list] { m_followed.remove(list); });
    // Whatever changes the rows shown or the highlighted one: the list loads
    // the highlighted row into the buffer (or clears it) in the same step,
    // so the areas are shown once that step is done.
    QTableView* table = list->list()->table();
    const auto later = [this] { showLater(); };
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, later);
    connect(table->model(), &QAbstractItemModel::modelReset, this, later);
    connect(table->model(), &QAbstractItemModel::dataChanged, this, later);
    connect(table->model(), &QAbstractItemModel::rowsInserted, this, later);
    connect(table->model(), &QAbstractItemModel::rowsRemoved, this, later);
}

void EmbeddedListFollower::showLater()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            if (m_form && !m_form->engine().isClosed())
                m_form->redisplay();
        },
        Qt::QueuedConnection);
}

} // namespace koral
