#pragma once
// What the tree engine needs from the control that shows its rows and from the
// window around it. The control shows the engine's queue in display order and
// hears of every change as rows in, rows out and changed rows; it never
// rebuilds itself as a whole, so that its scroll position and highlight stay.

#include "engine/form_caller.h"

#include <qcoro/qcorotask.h>
#include <QString>

namespace koral {

class TreeControl
{
public:
    virtual ~TreeControl() = default;
    // Rows numbered from 1. Each insert and removal is told twice: just before
    // the queue changes (the rows it shows are still the old ones) and just
    // after; a change of rows' looks once, after it.
    virtual void aboutToInsertRows(int first, int count) { (void)first, (void)count; }
    virtual void rowsInserted(int first, int count) = 0;
    virtual void aboutToRemoveRows(int first, int count) { (void)first, (void)count; }
    virtual void rowsRemoved(int first, int count) = 0; // as they were numbered
    virtual void rowsChanged(int first, int last) = 0;
    // The highlighted row, 1 to the number of rows; 0 when none.
    virtual int selectedRow() const = 0;
    virtual void selectRow(int row) = 0;
};

class TreeHost
{
public:
    virtual ~TreeHost() = default;
    // A popup menu of "|"-separated items; the number chosen, 0 for none.
    virtual int popup(const QString& items) = 0;
    // Close the window once the event being handled is done.
    virtual void requestClose() = 0;
    // Buttons, status bar or toolbar states have changed.
    virtual void stateChanged() = 0;
    // Calls a level's update form on the tree's own context and awaits it.
    virtual QCoro::Task<FormResult> callForm(const QString& procedure, int request) = 0;
    // Make the window the active one, restored if iconised, and redisplay it.
    virtual void activate() {}
    // "Get Help": F1 on the window's behalf.
    virtual void help() {}
};

} // namespace koral
