#pragma once
// A browse procedure in a child window of the frame: the browse list engine's
// window for the procedure's BrowseDecl, the update form it calls through the
// window services, and the further buttons particular to the procedure (the
// run buttons of the browsers and viewers lists). While the window is active
// it serves the frame toolbar's browse buttons.

#include "data/counted_open.h"
#include "engine/browse_engine.h"
#include "engine/browse_target.h"
#include "engine/widgets/window_services.h"

#include <functional>
#include <memory>
#include <QList>
#include <vector>

class QPushButton;

namespace koral {

class BrowseQuestions;
class BrowseWindow;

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
    BrowseDecl list;
    QString form; // the update form Insert, Change and Delete call; empty: none
    std::vector<BrowseButtonDecl> buttons;
};

class BrowseProcedureWindow : public ProcedureWindow, public BrowseTarget, private FormCaller
{
    Q_OBJECT
public:
    BrowseProcedureWindow(const ProcedureStart& start, const BrowseProcedure& decl,
                          CountedOpen& opener);
    ~BrowseProcedureWindow() override;

    const BrowseProcedure& decl() const { return m_decl; }
    BrowseWindow& browse() const { return *m_browse; }
    BrowseEngine& engine() const;
    QPushButton* extraButton(int index) const { return m_buttons.value(index); }

    // BrowseTarget
    bool isBrowseButtonEnabled(int id) const override;
    QString browseButtonText(int id) const override;
    void browseButtonPressed(int id) override;

protected:
    void handleWindowEvent(WindowEvent event, int control) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class Host;
    QCoro::Task<FormResult> callForm(int request) override;
    void releaseFile();

    const BrowseProcedure& m_decl;
    CountedOpen& m_opener;
    std::unique_ptr<BrowseQuestions> m_questions;
    BrowseWindow* m_browse = nullptr;
    QList<QPushButton*> m_buttons;
    KeyedFile* m_file = nullptr; // held open through the counted open
    bool m_started = false;
};

} // namespace koral
