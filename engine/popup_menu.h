#pragma once
// Popup menus written as one text: items separated by "|", an item "-" is a
// separator line, "~" before an item disables it, and "+" or "-" before an
// item's text makes it a check item, checked or not:
//
//   "&Insert|~&Change|~&Delete|-|~&Select"
//   "+No Zoom|-|-Page Width|-50%|-75%|-100%|-200%|-300%"
//
// Items are numbered from 1 in the order written; separators take no number.

#include <QList>
#include <QString>

namespace koral {

struct PopupItem
{
    QString text; // as shown, "&" accelerator marks included
    bool separator = false;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    int number = 0; // 1.. for items, 0 for separators
};

class PopupMenu
{
public:
    static PopupMenu parse(const QString& items);

    const QString& text() const { return m_text; }                // as written
    const QList<PopupItem>& entries() const { return m_entries; } // separators included
    int count() const { return m_count; }                         // numbered items
    const PopupItem* item(int number) const;                      // nullptr outside 1..count()
    // True when the user can choose the item: it exists and is enabled.
    bool canChoose(int number) const;

private:
    QString m_text;
    QList<PopupItem> m_entries;
    int m_count = 0;
};

} // namespace koral
