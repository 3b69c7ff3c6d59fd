#include "engine/popup_menu.h"

namespace koral {

PopupMenu PopupMenu::parse(const QString& items)
{
    PopupMenu menu;
    menu.m_text = items;
    if (items.isEmpty())
        return menu;
    QStringList parts = items.split(QLatin1Char('|'));
    // Popup texts are often built as a head ending in "|" and a tail; a text
    // that ends in "|" has no empty item after it.
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (const QString& part : parts) {
        PopupItem item;
        if (part == QLatin1String("-")) {
            item.separator = true;
            menu.m_entries.append(item);
            continue;
        }
        QString text = part;
        // The marks may come in either order: "~+Item" or "+~Item".
        for (int marks = 0; marks < 2 && text.size() > 1; ++marks) {
            const QChar c = text.at(0);
            if (c == QLatin1Char('~') && item.enabled) {
                item.enabled = false;
            } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !item.checkable) {
                item.checkable = true;
                item.checked = c == QLatin1Char('+');
            } else {
                break;
            }
            text.remove(0, 1);
        }
        item.text = text;
        item.number = ++menu.m_count;
        menu.m_entries.append(item);
    }
    return menu;
}

const PopupItem* PopupMenu::item(int number) const
{
    for (const PopupItem& i : m_entries)
        if (!i.separator && i.number == number)
            return &i;
    return nullptr;
}

bool PopupMenu::canChoose(int number) const
{
    const PopupItem* i = item(number);
    return i && i->enabled;
}

} // namespace koral
