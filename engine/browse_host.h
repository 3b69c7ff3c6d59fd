#pragma once
// What a browse list asks of the window around it: the popup menu, closing the
// window, posting events to itself, and notices that its buttons, status bar
// or toolbar need redrawing from the engine's state.

#include <QString>

namespace koral {

class BrowseHost
{
public:
    virtual ~BrowseHost() = default;
    // Shows a popup menu of "|"-separated items ("-" a separator, "~" a
    // disabled item) at the mouse; the number of the item chosen, 0 for none.
    virtual int popup(const QString& items) = 0;
    // Close the window once the event being handled is done.
    virtual void requestClose() = 0;
    // Posts the list's new-selection event: the engine hears it, through
    // BrowseEngine::selectionEvent(), after the event it is handling.
    virtual void postNewSelection() = 0;
    // Buttons, locator entry, status bar or toolbar states have changed.
    virtual void stateChanged() = 0;
    // The cursor takes the wait shape while a page refresh reads the file
    // (busy true) and its own again afterwards (busy false); calls pair up.
    virtual void showBusy(bool busy) { (void)busy; }
    // "Get Help": F1 on the window's behalf.
    virtual void help() {}
    // The list has shown its rows and highlighted row anew (after each of its
    // events): what follows the highlighted row follows now.
    virtual void rowShown() {}
};

} // namespace koral
