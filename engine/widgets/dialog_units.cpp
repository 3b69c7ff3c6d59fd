#include "engine/widgets/dialog_units.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace koral {

namespace {

// units * base / divisor, rounded half away from zero.
int scaleUnits(int units, int base, int divisor)
{
    const qint64 product = qint64(units) * base;
    const qint64 half = divisor / 2;
    return int(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

} // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    // A window places all its controls in one font: the last font's units
    // are kept, so that measuring is done once rather than once a control.
    struct Measured
    {
        QFont font;
        int width = 0, height = 0;
    };
    static thread_local Measured last;
    if (last.width == 0 || !(last.font == font)) {
        const QFontMetrics metrics(font);
        // The average width over the letters of the alphabet, rounded.
        static const QString letters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        last = {font, qMax(1, (metrics.horizontalAdvance(letters) + 26) / 52),
                qMax(1, metrics.height())};
    }
    m_baseWidth = last.width;
    m_baseHeight = last.height;
}

int DialogUnits::toPixelsX(int units) const
{
    return scaleUnits(units, m_baseWidth, 4);
}

int DialogUnits::toPixelsY(int units) const
{
    return scaleUnits(units, m_baseHeight, 8);
}

QRect DialogUnits::toPixels(const QRect& units) const
{
    return QRect(toPixelsX(units.x()), toPixelsY(units.y()), toPixelsX(units.width()),
                 toPixelsY(units.height()));
}

void DialogUnits::place(QWidget* control, int x, int y, int width, int height)
{
    const QWidget* parent = control->parentWidget();
    const DialogUnits units(parent ? parent->font() : control->font());
    const QSize hint = control->sizeHint();
    const int w = width > 0 ? units.toPixelsX(width) : hint.width();
    const int h = height > 0 ? units.toPixelsY(height) : hint.height();
    control->setGeometry(units.toPixelsX(x), units.toPixelsY(y), w, h);
    if (qobject_cast<QLabel*>(control)) {
        control->setProperty(NaturalWidthProperty, width <= 0);
    }
}

} // namespace koral
