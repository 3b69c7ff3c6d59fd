#pragma once
// A browse procedure in a child window of the frame: the browse window for the
// procedure's BrowseDecl, which calls its update form through the window
// services, and the further buttons particular to the procedure (the run
// buttons of the browsers and viewers lists).

#include "engine/widgets/browse_window.h"

#include <functional>
#include <QList>
#include <vector>

class QPushButton;

namespace koral {

// A button of a browse window's own; the record buffer holds the highlighted
// row when its action runs.
struct BrowseButtonDecl
{
    QString text;
    QString tip;
    std::function<void(BrowseEngine& list)> action;
};

struct BrowseProcedure
{
    BrowseDecl list; // list.form names the update form Insert, Change and Delete call
    std::vector<BrowseButtonDecl> buttons;
};

class BrowseProcedureWindow : public BrowseWindow
{
    Q_OBJECT
public:
    BrowseProcedureWindow(const ProcedureStart& start, const BrowseProcedure& decl,
                          CountedOpen& opener);

    QPushButton* extraButton(int index) const { return m_buttons.value(index); }

private:
    QList<QPushButton*> m_buttons;
};

} // namespace koral
