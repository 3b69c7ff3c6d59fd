#include "engine/widgets/status_panels.h"

#include "engine/widgets/dialog_units.h"

#include <QCoreApplication>
#include <QLabel>

namespace koral {

void StatusPanels::place(QWidget* window, int widthUnits, int heightUnits)
{
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(window);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        DialogUnits::place(m_panels[i], i == 0 ? 4 : widthUnits / 2, heightUnits - 16,
                           widthUnits / 2 - 4, 12);
    }
    m_panels[0]->setAccessibleName(QCoreApplication::translate("koral::StatusPanels", "Date"));
    m_panels[1]->setAccessibleName(QCoreApplication::translate("koral::StatusPanels", "Time"));
}

QString StatusPanels::text(int part) const
{
    const QLabel* panel = m_panels[part == 2 ? 1 : 0];
    return panel ? panel->text() : QString();
}

void StatusPanels::setText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

const ToolbarButtonState* toolbarState(const std::vector<ToolbarButtonState>& states, int id)
{
    for (const ToolbarButtonState& s : states)
        if (s.id == id)
            return &s;
    return nullptr;
}

} // namespace koral
