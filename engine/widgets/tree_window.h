#pragma once
// The window of a tree procedure (an MDI child started through the window
// services): the legend, the tree list, the hint prompts, the Insert, Change,
// Delete, Expand All, Contract All and Cancel buttons, and the status bar
// with the date and time rewritten on the window timer. Controls are placed in
// dialog units and rescaled by the window's resizer. While the window is
// active it serves the frame toolbar's browse buttons (toolbar mode 3). The
// levels' update forms are called through the window services and awaited.

#include "engine/tree_engine.h"
#include "engine/widgets/engine_window.h"
#include "engine/widgets/tree_list_control.h"

class QLabel;
class QPushButton;

namespace koral {

class TreeWindow : public EngineWindow, public TreeHost
{
    Q_OBJECT
public:
    enum Control
    {
        TreeControlNumber = 1,
        InsertControl,
        ChangeControl,
        DeleteControl,
        ExpandAllControl,
        ContractAllControl,
        CancelControl,
    };
    static constexpr int WidthUnits = 400;
    static constexpr int HeightUnits = 240;

    TreeWindow(const ProcedureStart& start, const TreeDecl& decl, CountedOpen& opener,
               QWidget* parent = nullptr);
    ~TreeWindow() override;

    TreeEngine& engine() { return m_engine; }
    TreeListControl* tree() { return m_tree; }
    QPushButton* button(const QString& text) const; // by its text without "&"
    QLabel* legend() const { return m_legend; }
    QStringList hintTexts() const;
    QSize sizeHint() const override;

    // TreeHost
    int popup(const QString& items) override;
    void requestClose() override;
    void stateChanged() override;
    QCoro::Task<FormResult> callForm(const QString& procedure, int request) override;
    void activate() override;
    void help() override;

    // BrowseTarget
    bool isBrowseButtonEnabled(int id) const override;
    QString browseButtonText(int id) const override;

protected:
    // EngineWindow
    bool isEngineOpen() const override { return m_engine.isOpen(); }
    void engineOpened() override;
    void engineGainFocus() override { m_engine.gainFocus(); }
    void engineTimerTick() override { m_engine.timerTick(); }
    int closeEngine() override { return m_engine.close(); }

    void handleWindowEvent(WindowEvent event, int control) override;
    void changeEvent(QEvent* event) override;

private:
    void accepted(int control);

    TreeListControl* m_tree;
    TreeEngine m_engine;
    QLabel* m_legend = nullptr;
    QList<QLabel*> m_hints;
    QList<QPushButton*> m_buttons;
};

} // namespace koral
