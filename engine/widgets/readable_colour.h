#pragma once
// Coloured text that stays readable: a rule's colour (red for overdue, a
// yellow selection) is kept in its hue but made darker or lighter until it
// stands out from the background it is drawn on by a contrast of at least
// 4.5:1, on a light palette and on a dark one, selected or not.

#include "engine/browse_row.h"

#include <QColor>
#include <QPalette>

namespace koral {

// The contrast of two colours by their relative luminance, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// text as it is when it reads on background; otherwise mixed towards black
// on a light background, towards white on a dark one, until it reads.
QColor readableOn(const QColor& text, const QColor& background, double least = 4.5);

// What a list cell of these colours is drawn in: its background and its
// text, readable on it. Unset colours are the palette's own.
struct CellColours
{
    QColor text;
    QColor background;
};
CellColours cellColours(const BrowseColours& colours, const QPalette& palette, bool selected,
                        QPalette::ColorGroup group = QPalette::Active);

} // namespace koral
