#pragma once
// How a list draws a cell: its background and one line of text, cut with an
// ellipsis where it is too long, drawn directly rather than through the
// style's general item drawing (which lays every cell's text out for
// wrapping, icons and check boxes that a list row never has), so that a page
// paints in a fraction of the time. The highlighted row takes the colours of
// the selected-colour roles where a row names them.

#include <QStyledItemDelegate>

namespace koral {

class OneLineDelegate : public QStyledItemDelegate
{
public:
    // Model roles of a row's selected colours (a QColor, or none for the default).
    enum Role
    {
        SelectedTextRole = Qt::UserRole + 1,
        SelectedBackgroundRole,
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace koral
