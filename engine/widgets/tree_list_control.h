#pragma once
// The tree list control of a tree window: shows the tree engine's queue in
// display order, one line a row, with the row's indent, tree lines, an
// expander on nodes that have children, the row's icon ("~edit.ico",
// "~open.ico") and its colours, and the highlighted row in its selected
// colours. It hears of every change as rows in, rows out and changed rows and
// never resets itself, so the scroll position and highlight stay; as the user
// scrolls it asks the engine for the rows coming into view.

#include "engine/tree_engine.h"

#include <QWidget>

class QListView;

namespace koral {

class TreeRowModel;

class TreeListControl : public QWidget, public TreeControl
{
    Q_OBJECT
public:
    explicit TreeListControl(QWidget* parent = nullptr);
    ~TreeListControl() override;

    // The engine the control shows and reports to.
    void setEngine(TreeEngine* engine);
    void setListName(const QString& title);

    // TreeControl
    void aboutToInsertRows(int first, int count) override;
    void rowsInserted(int first, int count) override;
    void aboutToRemoveRows(int first, int count) override;
    void rowsRemoved(int first, int count) override;
    void rowsChanged(int first, int last) override;
    int selectedRow() const override;
    void selectRow(int row) override;

    QListView* view() const { return m_view; }
    int rowCount() const;
    // The row's expander box in the view's viewport, empty where it has none.
    QRect expanderRect(int row) const;
    // The first and last rows painted at present (from 1).
    std::pair<int, int> shownRows() const;
    static constexpr int Indent = 18;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readAhead();
    TreeEngine* m_engine = nullptr;
    QListView* m_view;
    TreeRowModel* m_model;
    bool m_selecting = false;
};

} // namespace koral
