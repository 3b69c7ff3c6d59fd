#pragma once
// What the browse engine needs from the list control that shows its page:
// the number of rows it can show, the rows themselves, the highlighted row,
// the scroll thumb (0 to 100) and whether the vertical scroll bar shows.

#include "engine/browse_row.h"

namespace koral {

class ListControl
{
public:
    virtual ~ListControl() = default;
    // Rows the control can show at its present size; read before every fill.
    virtual int visibleRows() const = 0;
    // Replaces the rows shown by the queue's rows, in order.
    virtual void showRows(const BrowseQueue& rows) = 0;
    // The highlighted row, 1 to the number of rows; 0 when none.
    virtual int selectedRow() const = 0;
    virtual void selectRow(int row) = 0;
    virtual void setThumb(int thumb) = 0;
    virtual void setScrollBarVisible(bool visible) = 0;
};

} // namespace koral
