#include "engine/widgets/readable_colour.h"

#include <cmath>

namespace koral {

namespace {

double luminance(const QColor& c)
{
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor mixed(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// 32-bit red-green-blue byte order: red in the low byte; -1, unset.
QColor colourOr(qint32 value, const QColor& otherwise)
{
    if (value < 0)
        return otherwise;
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& background, double least)
{
    if (contrastRatio(text, background) >= least)
        return text;
    // Against black a background reads better than against white when its
    // luminance is above the point where both contrasts are equal.
    const QColor end = luminance(background) > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 1; step <= 20; ++step) {
        const QColor c = mixed(text, end, step / 20.0);
        if (contrastRatio(c, background) >= least)
            return c;
    }
    return end;
}

CellColours cellColours(const BrowseColours& colours, const QPalette& palette, bool selected,
                        QPalette::ColorGroup group)
{
    CellColours c;
    if (selected) {
        c.background =
            colourOr(colours.selectedBackground, palette.color(group, QPalette::Highlight));
        c.text = colourOr(colours.selectedText, palette.color(group, QPalette::HighlightedText));
    } else {
        c.background = colourOr(colours.background, palette.color(group, QPalette::Base));
        c.text = colourOr(colours.text, palette.color(group, QPalette::Text));
    }
    c.text = readableOn(c.text, c.background);
    return c;
}

} // namespace koral
