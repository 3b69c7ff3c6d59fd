#pragma once
// The frame toolbar's browse buttons reach the active child window through this
// interface. Every list, tree and form window implements it; the frame asks it
// which buttons are enabled and how they are titled, and forwards a press to it.

#include <QString>

#include <functional>
#include <utility>

namespace koral {

// Control numbers of the browse buttons, shared by the frame and every list and form.
enum BrowseButton : int
{
    InsertButton = 2000,
    ChangeButton = 2001,
    DeleteButton = 2002,
    SelectButton = 2003,
    LastPageButton = 2004,
    FirstPageButton = 2005,
    NextPageButton = 2006,
    PriorPageButton = 2007,
    NextRecordButton = 2008,
    PriorRecordButton = 2009,
    LocateButton = 2010,
    PreviousValueButton = 2011,
    HelpButton = 2012,
};

constexpr int FirstBrowseButton = InsertButton;
constexpr int LastBrowseButton = HelpButton;

constexpr bool isBrowseButton(int id)
{
    return id >= FirstBrowseButton && id <= LastBrowseButton;
}

class BrowseTarget
{
public:
    virtual ~BrowseTarget() = default;

    virtual bool isBrowseButtonEnabled(int id) const = 0;
    // The button's title while this window is active; empty keeps the frame's own.
    virtual QString browseButtonText(int id) const { return {}; }
    // A press of the frame's button, delivered as a posted event (never from inside the press).
    virtual void browseButtonPressed(int id) = 0;

    // The window calls this whenever it enables, disables or retitles a button.
    void notifyBrowseButtonsChanged() const
    {
        if (m_browseButtonsListener)
            m_browseButtonsListener();
    }
    // Set by the frame while this window is the active one, cleared when it is not.
    void setBrowseButtonsListener(std::function<void()> listener)
    {
        m_browseButtonsListener = std::move(listener);
    }

private:
    std::function<void()> m_browseButtonsListener;
};

} // namespace koral
