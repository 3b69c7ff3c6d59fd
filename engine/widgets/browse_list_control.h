#pragma once
// The list control of a browse window: shows exactly the engine's row queue
// (the visible page) in the columns of the list format, with a scroll bar of
// its own whose thumb runs 0 to 100 as the engine sets it. It never models the
// whole file: memory does not grow with the file and every move is one page.
// A coloured column draws each row in its own text and background colours,
// and the highlighted row in its selected text and selected background.

#include "engine/browse_engine.h"
#include "engine/widgets/one_line_delegate.h"

#include <QWidget>

class QScrollBar;
class QTableView;

namespace koral {

class BrowseRowModel;

// A colour value of the lists (red-green-blue byte order, -1 the control's
// own) as a role value: an invalid QVariant for -1.
QVariant colourOf(qint32 value);
// How a list format's column aligns its text in a cell.
Qt::Alignment alignmentOf(ColumnAlignment alignment);

class BrowseListControl : public QWidget, public ListControl
{
    Q_OBJECT
public:
    // Model roles of a row's selected colours (a QColor, or none for the default).
    enum Role
    {
        SelectedTextRole = OneLineDelegate::SelectedTextRole,
        SelectedBackgroundRole = OneLineDelegate::SelectedBackgroundRole,
    };

    explicit BrowseListControl(QWidget* parent = nullptr);
    ~BrowseListControl() override;

    void setColumns(const QList<ListColumn>& columns);
    // The name screen readers give the list: its window's title, without mnemonics.
    void setListName(const QString& title);
    // The engine the control reports to; its events go straight to it.
    void setEngine(BrowseEngine* engine) { m_engine = engine; }

    int visibleRows() const override;
    void showRows(const BrowseQueue& rows) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void setThumb(int thumb) override;
    void setScrollBarVisible(bool visible) override;

    QTableView* table() const { return m_table; }
    QScrollBar* scrollBar() const { return m_bar; }
    int rowCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void barAction(int action);
    BrowseEngine* m_engine = nullptr;
    QTableView* m_table;
    QScrollBar* m_bar;
    BrowseRowModel* m_model;
    int m_thumb = 0;
    int m_columnsWidth = 0; // the columns' widths together, in pixels
    bool m_selecting = false;
};

} // namespace koral
