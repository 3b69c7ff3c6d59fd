#pragma once
// What the procedure windows with a frame toolbar share: the status bar's
// date and time panels along the window's foot, and the look-up of one
// toolbar button in the state an engine reports for the toolbar.

#include "engine/browse_engine.h"

#include <QString>

#include <vector>

class QLabel;
class QWidget;

namespace koral {

class StatusPanels
{
public:
    // Creates the two panels on `window`, placed in dialog units along the
    // foot of a window `widthUnits` wide and `heightUnits` high.
    void place(QWidget* window, int widthUnits, int heightUnits);
    bool isPlaced() const { return m_panels[0] != nullptr; }
    // The date for 1, the time for 2; empty where there are no panels.
    QString text(int part) const;
    // Rewrites both panels with the engine's status texts: the date, then the time.
    template <class Engine> void show(const Engine& engine)
    {
        for (int i = 0; i < 2; ++i)
            if (m_panels[i])
                setText(i, engine.statusText(i + 1));
    }

private:
    void setText(int panel, const QString& text);

    QLabel* m_panels[2] = {nullptr, nullptr};
};

// The state of toolbar button `id` among `states`, or nullptr.
const ToolbarButtonState* toolbarState(const std::vector<ToolbarButtonState>& states, int id);

} // namespace koral
