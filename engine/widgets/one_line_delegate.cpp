#include "engine/widgets/one_line_delegate.h"

#include "engine/widgets/readable_colour.h"

#include <QPainter>
#include <QWidget>

namespace koral {

void OneLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    QColor behind = opt.palette.color(group, QPalette::Base);
    if (selected) {
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
        behind = opt.palette.color(group, QPalette::Highlight);
    } else if (opt.backgroundBrush.style() != Qt::NoBrush) {
        painter->fillRect(opt.rect, opt.backgroundBrush);
        behind = opt.backgroundBrush.color();
    } else if (opt.features & QStyleOptionViewItem::Alternate) {
        behind = opt.palette.color(group, QPalette::AlternateBase);
    }
    const int margin = opt.widget ? opt.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin,
                                                                     nullptr, opt.widget) +
                                        1
                                  : 3;
    const QRect text = opt.rect.adjusted(margin, 0, -margin, 0);
    const QString shown = opt.fontMetrics.horizontalAdvance(opt.text) > text.width()
                              ? opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width())
                              : opt.text;
    // A rule's colour keeps its hue but always reads on what is behind it.
    painter->setPen(readableOn(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text), behind));
    painter->drawText(text, int(opt.displayAlignment) | Qt::TextSingleLine, shown);
}

void OneLineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected))
        return;
    const QVariant text = index.data(SelectedTextRole);
    const QVariant background = index.data(SelectedBackgroundRole);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        if (text.isValid())
            option->palette.setColor(g, QPalette::HighlightedText, text.value<QColor>());
        if (background.isValid())
            option->palette.setColor(g, QPalette::Highlight, background.value<QColor>());
    }
}

} // namespace koral
