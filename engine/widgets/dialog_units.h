#pragma once
// Dialog units: control positions and sizes given independently of the font.
// One horizontal unit is a quarter of the font's average character width, one
// vertical unit an eighth of its character height.

#include <QFont>
#include <QRect>

class QWidget;

namespace koral {

class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);

    int baseWidth() const { return m_baseWidth; }   // average character width in pixels
    int baseHeight() const { return m_baseHeight; } // character height in pixels

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(const QRect& units) const;

    // Places `control` at a box given in the units of its parent's font. A
    // width or height of 0 leaves that extent to the control (its size hint);
    // a label placed so is marked as sizing its own width, which the resizer
    // then leaves alone.
    static void place(QWidget* control, int x, int y, int width, int height);

    // The property that marks a label sizing its own width.
    static constexpr const char* NaturalWidthProperty = "koralNaturalWidth";

private:
    int m_baseWidth;
    int m_baseHeight;
};

} // namespace koral
