#pragma once
// What a browse list asks of the window around it: questions to the user
// (popup menu, standard messages), closing and bringing the window forward,
// and notices that its buttons, status bar or toolbar need redrawing from the
// engine's state.

#include <QString>

namespace koral {

class BrowseHost
{
public:
    virtual ~BrowseHost() = default;
    // Shows a popup menu of "|"-separated items ("-" a separator, "~" a
    // disabled item) at the mouse; the number of the item chosen, 0 for none.
    virtual int popup(const QString& items) = 0;
    // Standard message 35 (with the file's name) or 36.
    virtual void standardMessage(int number, const QString& argument) = 0;
    virtual void closeWindow() = 0;
    // A second start of this browse: show the open window in front.
    virtual void bringForward() = 0;
    // Buttons, locator entry, status bar or toolbar states have changed.
    virtual void stateChanged() = 0;
    // "Get Help": F1 on the window's behalf.
    virtual void help() {}
};

} // namespace koral
