#include "engine/widgets/memo_edit.h"

#include <cmath>
#include <QEvent>

namespace koral {

MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    keepBorder();
}

void MemoEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        keepBorder();
}

void MemoEdit::showEvent(QShowEvent* event)
{
    keepBorder();
    QPlainTextEdit::showEvent(event);
}

void MemoEdit::keepBorder()
{
    const qreal ratio = devicePixelRatioF();
    const int gap = ratio != std::floor(ratio) ? 1 : 0;
    if (viewportMargins() != QMargins(gap, gap, gap, gap))
        setViewportMargins(gap, gap, gap, gap);
}

} // namespace koral
