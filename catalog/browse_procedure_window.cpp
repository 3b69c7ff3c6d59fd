#include "catalog/browse_procedure_window.h"

#include "engine/widgets/dialog_units.h"

#include <QPushButton>

namespace koral {

BrowseProcedureWindow::BrowseProcedureWindow(const ProcedureStart& start,
                                             const BrowseProcedure& decl, CountedOpen& opener)
    : BrowseWindow(start, decl.list, opener)
{
    // Beside the record buttons (Select, Insert, Change, Delete), in the same row.
    int x = 4 + 4 * 46;
    for (const BrowseButtonDecl& b : decl.buttons) {
        auto* button = new QPushButton(b.text, this);
        button->setToolTip(b.tip);
        button->setAccessibleName(b.tip);
        DialogUnits::place(button, x, HeightUnits - 34, 44, 14);
        x += 46;
        const auto* action = &b.action;
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (engine().isOpen() && !isWaiting() && *action)
                (*action)(engine());
        });
        m_buttons << button;
    }
}

} // namespace koral
